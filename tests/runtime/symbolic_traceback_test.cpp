// The symbolic traceback: names, files and lines checked against addr2line
// for addresses of this (position-independent) test binary, the fallback
// lines, the form the trace window parses, the missing executable, callers
// on several threads, a library loaded later and the debuginfod servers
// that must never be asked.
#include "tolvering/runtime/symbolic_traceback.hpp"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <link.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tolvering/runtime/errors.hpp"

// ---------------------------------------------------------------------------
// Code whose addresses the tests resolve. Every call below is followed by a
// volatile write so that it stays a call (no tail call) and its line is the
// one that Call_Lines records on the same line.

namespace Traceback_Test {

volatile int Sink = 0;
int Call_Lines[3] = {};  // line of the call in Level_Three, Two, One

[[gnu::noinline]] Runtime::Call_Stack Level_Three() {
  Runtime::Call_Stack stack = Runtime::Call_Stack::Here(); Call_Lines[0] = __LINE__;
  Sink = Sink + 1;
  return stack;
}

[[gnu::noinline]] Runtime::Call_Stack Level_Two() {
  Runtime::Call_Stack stack = Level_Three(); Call_Lines[1] = __LINE__;
  Sink = Sink + 2;
  return stack;
}

[[gnu::noinline]] Runtime::Call_Stack Level_One() {
  Runtime::Call_Stack stack = Level_Two(); Call_Lines[2] = __LINE__;
  Sink = Sink + 3;
  return stack;
}

template <typename T>
[[gnu::noinline]] T Twice(T value) {
  Sink = Sink + 4;
  return value + value;
}

}

namespace {

[[gnu::noinline]] int Local_Function(int value) {
  Traceback_Test::Sink = value * 3;
  return Traceback_Test::Sink;
}

int Inlined_Call_Line = 0;  // line of the call in Inlined_Capture

// Internal linkage: the debugging information has no linkage name for it.
[[gnu::always_inline]] inline Runtime::Call_Stack Inlined_Capture() {
  Runtime::Call_Stack stack = Runtime::Call_Stack::Here(); Inlined_Call_Line = __LINE__;
  Traceback_Test::Sink = Traceback_Test::Sink + 5;
  return stack;
}

[[gnu::noinline]] Runtime::Call_Stack Calls_Inlined() {
  Runtime::Call_Stack stack = Inlined_Capture();
  Traceback_Test::Sink = Traceback_Test::Sink + 6;
  return stack;
}

#if defined(__x86_64__)
// A function without debugging information. The linker puts its section
// right after this file's code, so the nearest compilation unit below it is
// this file's, whose line table does not cover it.
extern "C" void Traceback_Test_Without_Debug_Info();
asm(".pushsection .text.traceback_test_without_debug_info,\"ax\",@progbits\n"
    ".type Traceback_Test_Without_Debug_Info,@function\n"
    "Traceback_Test_Without_Debug_Info:\n"
    "  nop\n"
    "  ret\n"
    ".size Traceback_Test_Without_Debug_Info,.-Traceback_Test_Without_Debug_Info\n"
    ".popsection\n");
#endif

void* Entry_Plus_One(auto* function) {
  // The facility reads every address as a return address (it looks up the
  // byte before); one past the entry stands for a return to the entry.
  return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(function) + 1);
}

std::string Hex(std::uintptr_t value) {
  char digits[24] = {};
  const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
  return "0x" + std::string(digits, end);
}

std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "last line without a line feed: " << text.substr(start);
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// One traceback line read the way the trace window reads it: four times up
// to a blank and past it, then the file name up to the colon, then digits.
struct Parsed_Line {
  std::string address, in, name, at, file, line, rest;
};

std::optional<Parsed_Line> Parse(std::string_view line) {
  std::string fields[4];
  std::size_t pointer = 0;
  for (std::string& field : fields) {
    const std::size_t blank = line.find(' ', pointer);
    if (blank == std::string_view::npos) return std::nullopt;
    field = line.substr(pointer, blank - pointer);
    pointer = blank + 1;
  }
  const std::size_t colon = line.find(':', pointer);
  if (colon == std::string_view::npos) return std::nullopt;
  std::size_t digits_end = colon + 1;
  while (digits_end < line.size() && line[digits_end] >= '0' && line[digits_end] <= '9') {
    ++digits_end;
  }
  return Parsed_Line{fields[0], fields[1], fields[2], fields[3],
                     std::string(line.substr(pointer, colon - pointer)),
                     std::string(line.substr(colon + 1, digits_end - colon - 1)),
                     std::string(line.substr(digits_end))};
}

// Every line the facility writes must keep the trace window's form.
Parsed_Line Parse_Checked(const std::string& line, std::uintptr_t address) {
  const std::optional<Parsed_Line> parsed = Parse(line);
  if (!parsed) {
    ADD_FAILURE() << "not in the trace window's form: " << line;
    return {};
  }
  EXPECT_EQ(parsed->address, Hex(address)) << line;
  EXPECT_EQ(parsed->in, "in") << line;
  EXPECT_EQ(parsed->at, "at") << line;
  EXPECT_FALSE(parsed->name.empty()) << line;
  EXPECT_FALSE(parsed->line.empty()) << line;
  return *parsed;
}

std::uintptr_t Value_Of(void* address) {
  return reinterpret_cast<std::uintptr_t>(address);
}

// The executable's load bias and the address ranges of its segments.
struct Executable_Image {
  std::uintptr_t bias = 0;
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> segments;
  bool Holds(std::uintptr_t address) const {
    for (const auto& [Low, High] : segments) {
      if (address >= Low && address < High) return true;
    }
    return false;
  }
};

Executable_Image Executable() {
  Executable_Image image;
  // The first object that the dynamic linker lists is the program itself.
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto& found = *static_cast<Executable_Image*>(data);
        found.bias = info->dlpi_addr;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& header = info->dlpi_phdr[i];
          if (header.p_type == PT_LOAD) {
            const std::uintptr_t low = info->dlpi_addr + header.p_vaddr;
            found.segments.emplace_back(low, low + header.p_memsz);
          }
        }
        return 1;
      },
      &image);
  return image;
}

struct Pipe_Closer {
  void operator()(FILE* pipe) const noexcept { pclose(pipe); }
};

std::string Output_Of(const std::string& command) {
  const std::unique_ptr<FILE, Pipe_Closer> pipe{popen(command.c_str(), "r")};
  if (!pipe) return {};
  std::string output;
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
    output.append(buffer, count);
  }
  return output;
}

struct Addr2line_Answer {
  std::string function, file, line;
};

// `addr2line -f -C` on file-relative addresses of this executable: the
// function, then "FILE:LINE" with an optional " (discriminator N)"; an
// unknown line is "?", which the facility writes as 0.
std::vector<Addr2line_Answer> Ask_Addr2line(const std::vector<std::uintptr_t>& offsets) {
  std::string command = "addr2line -f -C -e '" +
                        std::filesystem::read_symlink("/proc/self/exe").string() + "'";
  for (const std::uintptr_t offset : offsets) command += " " + Hex(offset);
  const std::vector<std::string> lines = Lines_Of(Output_Of(command));
  std::vector<Addr2line_Answer> answers;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    std::string location = lines[i + 1];
    location = location.substr(0, location.find(" (discriminator"));
    const std::size_t colon = location.rfind(':');
    Addr2line_Answer answer{lines[i], location.substr(0, colon), location.substr(colon + 1)};
    if (answer.line == "?") answer.line = "0";
    answers.push_back(answer);
  }
  return answers;
}

// Checks each address of the executable against addr2line at the byte that
// the facility looks up; returns how many were compared.
std::size_t Expect_Agreement_With_Addr2line(const std::vector<void*>& addresses) {
  const Executable_Image image = Executable();
  const std::vector<std::string> lines = Lines_Of(Runtime::Symbolic_Traceback(addresses));
  EXPECT_EQ(lines.size(), addresses.size());
  if (lines.size() != addresses.size()) return 0;
  std::vector<std::uintptr_t> offsets;
  std::vector<Parsed_Line> ours;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    const std::uintptr_t value = Value_Of(addresses[i]);
    const Parsed_Line parsed = Parse_Checked(lines[i], value);
    if (!image.Holds(value - 1)) continue;
    offsets.push_back(value - 1 - image.bias);
    ours.push_back(parsed);
  }
  const std::vector<Addr2line_Answer> theirs = Ask_Addr2line(offsets);
  EXPECT_EQ(theirs.size(), ours.size()) << "addr2line did not answer every address";
  for (std::size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
    SCOPED_TRACE("file-relative address " + Hex(offsets[i]));
    EXPECT_EQ(ours[i].name, Runtime::Subprogram_Name(theirs[i].function))
        << "addr2line: " << theirs[i].function;
    EXPECT_EQ(ours[i].file, theirs[i].file);
    EXPECT_EQ(ours[i].line, theirs[i].line);
  }
  return ours.size();
}

std::vector<void*> Stack_Addresses(const Runtime::Call_Stack& stack) {
  return {stack.Addresses().begin(), stack.Addresses().end()};
}

std::string This_File_Name() {
  return std::filesystem::path(__FILE__).filename().string();
}

// ---------------------------------------------------------------------------

TEST(Symbolic_Traceback, TheTestBinaryIsPositionIndependent) {
  // The comparisons below only prove the load bias handled when there is one.
  EXPECT_NE(Executable().bias, 0u);
}

TEST(Symbolic_Traceback, CallStackFramesNameTheCallingFunctionFileAndLine) {
  const Runtime::Call_Stack stack = Traceback_Test::Level_One();
  const std::vector<void*> addresses = Stack_Addresses(stack);
  ASSERT_GE(addresses.size(), 4u);
  const std::vector<std::string> lines = Lines_Of(Runtime::Symbolic_Traceback(addresses));
  ASSERT_EQ(lines.size(), addresses.size());

  const char* const names[] = {"Traceback_Test::Level_Three", "Traceback_Test::Level_Two",
                               "Traceback_Test::Level_One"};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(lines[i]);
    const Parsed_Line parsed = Parse_Checked(lines[i], Value_Of(addresses[i]));
    EXPECT_EQ(parsed.name, names[i]);
    EXPECT_TRUE(parsed.file.starts_with('/'));
    EXPECT_EQ(std::filesystem::path(parsed.file).filename().string(), This_File_Name());
    // The line of the call, not the one after it.
    EXPECT_EQ(parsed.line, std::to_string(Traceback_Test::Call_Lines[i]));
    EXPECT_EQ(parsed.rest, "");
  }
  EXPECT_EQ(Parse_Checked(lines[3], Value_Of(addresses[3])).name,
            "(anonymous_namespace)::"
            "Symbolic_Traceback_CallStackFramesNameTheCallingFunctionFileAndLine_Test::TestBody");
}

TEST(Symbolic_Traceback, AnInlinedFunctionIsNamedByItsOwnQualifiedName) {
  // The return address lies in Calls_Inlined's code, on a line of the
  // inlined function; the name must be that function's, like the line.
  // (addr2line names the enclosing symbol here, so it is not asked.)
  const Runtime::Call_Stack stack = Calls_Inlined();
  ASSERT_GE(stack.Addresses().size(), 2u);
  const std::vector<std::string> lines =
      Lines_Of(Runtime::Symbolic_Traceback(stack.Addresses().first(2)));
  ASSERT_EQ(lines.size(), 2u);
  const Parsed_Line inlined = Parse_Checked(lines[0], Value_Of(stack.Addresses()[0]));
  EXPECT_EQ(inlined.name, "(anonymous_namespace)::Inlined_Capture");
  EXPECT_EQ(inlined.line, std::to_string(Inlined_Call_Line));
  const Parsed_Line caller = Parse_Checked(lines[1], Value_Of(stack.Addresses()[1]));
  EXPECT_EQ(caller.name,
            "(anonymous_namespace)::"
            "Symbolic_Traceback_AnInlinedFunctionIsNamedByItsOwnQualifiedName_Test::TestBody");
}

TEST(Symbolic_Traceback, AgreesWithAddr2lineOnEveryFrameOfTheExecutable) {
  // Our frames, a lambda's and the test framework's, down to main and
  // _start (which has no line information).
  const auto through_lambda = []() __attribute__((noinline)) {
    Runtime::Call_Stack stack = Traceback_Test::Level_One();
    Traceback_Test::Sink = Traceback_Test::Sink + 7;
    return stack;
  };
  const std::vector<void*> addresses = Stack_Addresses(through_lambda());
  EXPECT_GE(Expect_Agreement_With_Addr2line(addresses), 7u);
  // The lambda is named as the demangler names it: GCC's closure type is
  // "{lambda()#1}", clang's "$_N".
  const std::vector<std::string> lines = Lines_Of(Runtime::Symbolic_Traceback(addresses));
  ASSERT_GE(lines.size(), 4u);
  const std::string lambda = Parse_Checked(lines[3], Value_Of(addresses[3])).name;
  EXPECT_TRUE(lambda.ends_with("_Test::TestBody()::{lambda()#1}::operator()") ||
              (lambda.find("_Test::TestBody()::$_") != std::string::npos &&
               lambda.ends_with("::operator()")))
      << lines[3];
}

TEST(Symbolic_Traceback, AgreesWithAddr2lineOnFunctionEntries) {
  const std::vector<void*> addresses = {Entry_Plus_One(&Traceback_Test::Level_One),
                                        Entry_Plus_One(&Traceback_Test::Twice<int>),
                                        Entry_Plus_One(&Traceback_Test::Twice<double>),
                                        Entry_Plus_One(&Local_Function)};
  EXPECT_EQ(Expect_Agreement_With_Addr2line(addresses), addresses.size());
  const char* const names[] = {"Traceback_Test::Level_One", "Traceback_Test::Twice<int>",
                               "Traceback_Test::Twice<double>",
                               "(anonymous_namespace)::Local_Function"};
  const std::vector<std::string> lines = Lines_Of(Runtime::Symbolic_Traceback(addresses));
  ASSERT_EQ(lines.size(), addresses.size());
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    const Parsed_Line parsed = Parse_Checked(lines[i], Value_Of(addresses[i]));
    EXPECT_EQ(parsed.name, names[i]);
    EXPECT_EQ(std::filesystem::path(parsed.file).filename().string(), This_File_Name());
  }
}

TEST(Symbolic_Traceback, CodeWithoutDebuggingInformationGetsNoNeighboursLine) {
#if defined(__x86_64__)
  void* const address = Entry_Plus_One(&Traceback_Test_Without_Debug_Info);
  // addr2line knows no line either (it names the object's file from the
  // symbol table, with line "?").
  const std::vector<Addr2line_Answer> theirs =
      Ask_Addr2line({Value_Of(address) - 1 - Executable().bias});
  ASSERT_EQ(theirs.size(), 1u);
  EXPECT_EQ(theirs[0].function, "Traceback_Test_Without_Debug_Info");
  EXPECT_EQ(theirs[0].line, "0");
  const std::vector<std::string> lines =
      Lines_Of(Runtime::Symbolic_Traceback(std::span(&address, 1)));
  ASSERT_EQ(lines.size(), 1u);
  const Parsed_Line parsed = Parse_Checked(lines[0], Value_Of(address));
  EXPECT_EQ(parsed.name, "Traceback_Test_Without_Debug_Info");
  EXPECT_EQ(parsed.file, "??");
  EXPECT_EQ(parsed.line, "0");
  // The module part names this executable and the file-relative address.
  EXPECT_EQ(parsed.rest, " (" + std::filesystem::read_symlink("/proc/self/exe").string() +
                             "+" + Hex(Value_Of(address) - Executable().bias) + ")");
#else
  GTEST_SKIP() << "the function without debugging information is written for x86-64";
#endif
}

TEST(Symbolic_Traceback, AddressesInNoModuleKeepTheAddressAndTheLineForm) {
  int on_the_stack = 0;
  const auto on_the_heap = std::make_unique<int>(0);
  void* const addresses[] = {nullptr, reinterpret_cast<void*>(0x10), &on_the_stack,
                             on_the_heap.get()};
  const std::vector<std::string> lines = Lines_Of(Runtime::Symbolic_Traceback(addresses));
  ASSERT_EQ(lines.size(), std::size(addresses));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i], Hex(Value_Of(addresses[i])) + " in ?? at ??:0");
    Parse_Checked(lines[i], Value_Of(addresses[i]));
  }
}

TEST(Symbolic_Traceback, ALibraryWithoutLineInformationGivesItsFileAndOffset) {
  void* const address = Entry_Plus_One(&std::terminate);
  Dl_info library{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&std::terminate), &library), 0);
  const std::string text = Runtime::Symbolic_Traceback(std::span(&address, 1));
  const std::vector<std::string> lines = Lines_Of(text);
  ASSERT_EQ(lines.size(), 1u);
  const Parsed_Line parsed = Parse_Checked(lines[0], Value_Of(address));
  if (parsed.file != "??") GTEST_SKIP() << "the C++ library has debugging information here";
  EXPECT_EQ(parsed.name, "std::terminate");
  EXPECT_EQ(parsed.line, "0");
  // " (FILE+0xOFFSET)" with the offset that addr2line takes for that file.
  const std::string offset =
      Hex(Value_Of(address) - reinterpret_cast<std::uintptr_t>(library.dli_fbase));
  ASSERT_TRUE(parsed.rest.starts_with(" (") && parsed.rest.ends_with("+" + offset + ")"))
      << parsed.rest;
  const std::string module = parsed.rest.substr(2, parsed.rest.size() - 4 - offset.size());
  EXPECT_TRUE(std::filesystem::equivalent(module, library.dli_fname)) << module;
}

TEST(Symbolic_Traceback, ManyAddressesInOneCallGiveOneLineEachInOrder) {
  const std::vector<void*> stack = Stack_Addresses(Traceback_Test::Level_One());
  std::vector<void*> addresses;
  for (int round = 0; round < 200; ++round) {
    addresses.insert(addresses.end(), stack.begin(), stack.end());
    addresses.push_back(Entry_Plus_One(&Traceback_Test::Twice<int>));
    addresses.push_back(reinterpret_cast<void*>(0x10));
  }
  const std::vector<std::string> lines = Lines_Of(Runtime::Symbolic_Traceback(addresses));
  ASSERT_EQ(lines.size(), addresses.size());
  std::vector<std::string> one_by_one;
  for (std::size_t i = 0; i < stack.size() + 2; ++i) {
    one_by_one.push_back(Lines_Of(Runtime::Symbolic_Traceback(std::span(&addresses[i], 1)))
                             .at(0));
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i], one_by_one[i % one_by_one.size()]) << "line " << i;
  }
}

TEST(Symbolic_Traceback, NoAddressesGiveAnEmptyText) {
  EXPECT_EQ(Runtime::Symbolic_Traceback({}), "");
}

TEST(Symbolic_Traceback, ThreadsMayCallItAtTheSameTime) {
  const std::vector<void*> addresses = Stack_Addresses(Traceback_Test::Level_One());
  const std::string expected = Runtime::Symbolic_Traceback(addresses);
  ASSERT_FALSE(expected.empty());
  std::string results[4];
  std::vector<std::thread> threads;
  for (std::string& result : results) {
    threads.emplace_back([&result, &addresses] {
      for (int round = 0; round < 5 && result.empty(); ++round) {
        result = Runtime::Symbolic_Traceback(addresses);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& result : results) EXPECT_EQ(result, expected);
}

// ---------------------------------------------------------------------------
// A library loaded with dlopen after the first traceback.

struct Library_Closer {
  void operator()(void* handle) const noexcept { dlclose(handle); }
};
using Library = std::unique_ptr<void, Library_Closer>;

struct Plugin {
  Library library;
  int (*function)(int) = nullptr;
  int line = 0;
};

Plugin Load_Plugin() {
  Plugin plugin;
  plugin.library.reset(dlopen(TOLVERING_TRACEBACK_PLUGIN, RTLD_NOW | RTLD_LOCAL));
  if (!plugin.library) {
    ADD_FAILURE() << "dlopen: " << dlerror();
    return plugin;
  }
  plugin.function = reinterpret_cast<int (*)(int)>(
      dlsym(plugin.library.get(), "Traceback_Plugin_Function"));
  const auto* const line =
      static_cast<const int*>(dlsym(plugin.library.get(), "Traceback_Plugin_Function_Line"));
  EXPECT_NE(plugin.function, nullptr);
  EXPECT_NE(line, nullptr);
  if (line != nullptr) plugin.line = *line;
  return plugin;
}

void Expect_Plugin_Line(const std::string& line, void* address, int expected_line) {
  const Parsed_Line parsed = Parse_Checked(line, Value_Of(address));
  EXPECT_EQ(parsed.name, "Traceback_Plugin_Function") << line;
  EXPECT_EQ(std::filesystem::path(parsed.file).filename().string(),
            "symbolic_traceback_plugin.cpp")
      << line;
  EXPECT_EQ(parsed.line, std::to_string(expected_line)) << line;
}

// The traceback of the loaded plugin's function entry alone names it, its
// file and its line. Answers that address.
void* Expect_Plugin_Found(const Plugin& plugin) {
  EXPECT_NE(plugin.function, nullptr);
  if (plugin.function == nullptr) return nullptr;
  void* const address = Entry_Plus_One(plugin.function);
  const std::vector<std::string> lines =
      Lines_Of(Runtime::Symbolic_Traceback(std::span(&address, 1)));
  EXPECT_EQ(lines.size(), 1u);
  if (lines.size() == 1) Expect_Plugin_Line(lines[0], address, plugin.line);
  return address;
}

TEST(Symbolic_Traceback, ALibraryLoadedAfterTheFirstCallIsFoundAndForgottenWhenUnloaded) {
  // The traceback keeps what it read of the process map; it must notice
  // the library that came after.
  ASSERT_FALSE(Runtime::Symbolic_Traceback(Stack_Addresses(Traceback_Test::Level_One())).empty());
  Plugin plugin = Load_Plugin();
  void* const address = Expect_Plugin_Found(plugin);
  ASSERT_FALSE(HasFailure());

  plugin.library.reset();
  Dl_info still_there{};
  if (dladdr(address, &still_there) != 0) GTEST_SKIP() << "the library stayed mapped";
  EXPECT_EQ(Runtime::Symbolic_Traceback(std::span(&address, 1)),
            Hex(Value_Of(address)) + " in ?? at ??:0\n");
}

TEST(Symbolic_Traceback, ThreadsThatMeetANewLibraryTogetherGetTheSameText) {
  // All of them find the map out of date at once: one reads it and builds
  // the new library's index, the others wait for it or read beside it.
  const std::vector<void*> stack = Stack_Addresses(Traceback_Test::Level_One());
  ASSERT_FALSE(Runtime::Symbolic_Traceback(stack).empty());
  Plugin plugin = Load_Plugin();
  ASSERT_NE(plugin.function, nullptr);
  std::vector<void*> addresses = stack;
  addresses.push_back(Entry_Plus_One(plugin.function));

  constexpr int thread_count = 8;
  std::latch start(thread_count);
  std::vector<std::string> results(thread_count);
  std::vector<std::thread> threads;
  for (std::string& result : results) {
    threads.emplace_back([&start, &result, &addresses] {
      start.arrive_and_wait();
      result = Runtime::Symbolic_Traceback(addresses);
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::string expected = Runtime::Symbolic_Traceback(addresses);
  const std::vector<std::string> lines = Lines_Of(expected);
  ASSERT_EQ(lines.size(), addresses.size());
  Expect_Plugin_Line(lines.back(), addresses.back(), plugin.line);
  for (const std::string& result : results) EXPECT_EQ(result, expected);
}

TEST(Symbolic_Traceback, ReadersGoOnWhileALibraryComesAndGoes) {
  const std::vector<void*> stack = Stack_Addresses(Traceback_Test::Level_One());
  const std::string expected = Runtime::Symbolic_Traceback(stack);
  ASSERT_FALSE(expected.empty());
  constexpr int reader_count = 4;
  constexpr int rounds = 20;
  std::latch start(reader_count + 1);
  std::vector<std::vector<std::string>> seen(reader_count);
  std::vector<std::thread> readers;
  for (std::vector<std::string>& mine : seen) {
    readers.emplace_back([&start, &mine, &stack] {
      start.arrive_and_wait();
      for (int round = 0; round < rounds; ++round) mine.push_back(Runtime::Symbolic_Traceback(stack));
    });
  }
  start.arrive_and_wait();
  for (int round = 0; round < rounds; ++round) {
    Plugin plugin = Load_Plugin();
    Expect_Plugin_Found(plugin);
  }
  for (std::thread& reader : readers) reader.join();
  for (const std::vector<std::string>& mine : seen) {
    ASSERT_EQ(mine.size(), static_cast<std::size_t>(rounds));
    for (const std::string& text : mine) EXPECT_EQ(text, expected);
  }
}

// ---------------------------------------------------------------------------
// Fault fixed: libdw's standard look-up of separate debugging information
// asked the debuginfod servers named by DEBUGINFOD_URLS about every library
// without local debugging information, while the GUI thread waited.

constexpr const char* Debuginfod_Child_Variable = "TOLVERING_TRACEBACK_DEBUGINFOD_CHILD";

class Listening_Socket {
 public:
  Listening_Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  Listening_Socket(const Listening_Socket&) = delete;
  Listening_Socket& operator=(const Listening_Socket&) = delete;
  ~Listening_Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Listens on the loopback address at a port of the system's choice;
  // 0 when it cannot.
  int Listen() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_, 64) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return 0;
    }
    return ntohs(address.sin_port);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

TEST(Symbolic_Traceback, NeverAsksADebuginfodServer) {
  if (std::getenv(Debuginfod_Child_Variable) != nullptr) {
    // Libraries without local debugging information (unless their debug
    // packages are installed) and this executable.
    std::vector<void*> addresses = {Entry_Plus_One(&std::terminate), Entry_Plus_One(&::write),
                                    Entry_Plus_One(&::dladdr)};
    for (void* const frame : Stack_Addresses(Traceback_Test::Level_One())) {
      addresses.push_back(frame);
    }
    const std::vector<std::string> lines = Lines_Of(Runtime::Symbolic_Traceback(addresses));
    EXPECT_EQ(lines.size(), addresses.size());
    if (lines.size() == addresses.size()) std::printf("child: traceback written\n");
    return;
  }
  Listening_Socket server;
  const int port = server.Listen();
  ASSERT_NE(port, 0) << "cannot listen on the loopback address";
  std::atomic<bool> stop{false};
  std::atomic<int> connections{0};
  std::thread acceptor([&server, &stop, &connections] {
    while (!stop.load()) {
      pollfd ready{server.get(), POLLIN, 0};
      if (::poll(&ready, 1, 20) <= 0) continue;
      const int connection = ::accept4(server.get(), nullptr, nullptr, SOCK_CLOEXEC);
      if (connection >= 0) {
        connections.fetch_add(1);
        ::close(connection);
      }
    }
  });
  // A cache of its own, so that no earlier answer spares the client the
  // question.
  const std::filesystem::path cache =
      std::filesystem::temp_directory_path() /
      ("symbolic_traceback_debuginfod." + std::to_string(::getpid()));
  std::filesystem::create_directories(cache);
  const std::string output = Output_Of(
      std::string(Debuginfod_Child_Variable) + "=1 DEBUGINFOD_URLS=http://127.0.0.1:" +
      std::to_string(port) + "/ DEBUGINFOD_CACHE_PATH='" + cache.string() +
      "' DEBUGINFOD_TIMEOUT=5 '" + std::filesystem::read_symlink("/proc/self/exe").string() +
      "' --gtest_filter=Symbolic_Traceback.NeverAsksADebuginfodServer 2>&1");
  stop = true;
  acceptor.join();
  std::filesystem::remove_all(cache);
  EXPECT_NE(output.find("child: traceback written"), std::string::npos) << output;
  EXPECT_EQ(connections.load(), 0);
}

// The child's part of the test below: it runs as a copy of this binary that
// has deleted its own file.
constexpr const char* Child_Variable = "TOLVERING_TRACEBACK_DELETED_SELF";

TEST(Symbolic_Traceback, TheTextIsEmptyWhenTheExecutableCannotBeFound) {
  if (std::getenv(Child_Variable) != nullptr) {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    ASSERT_EQ(::unlink(self.c_str()), 0);
    const std::string text =
        Runtime::Symbolic_Traceback(Stack_Addresses(Traceback_Test::Level_One()));
    EXPECT_EQ(text, "");
    if (text.empty()) std::printf("child: empty traceback\n");
    return;
  }
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() /
      ("symbolic_traceback_test." + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  const std::filesystem::path copy = directory / "copy";
  std::filesystem::copy_file(std::filesystem::read_symlink("/proc/self/exe"), copy);
  const std::string output =
      Output_Of(std::string(Child_Variable) + "=1 '" + copy.string() +
                "' --gtest_filter=Symbolic_Traceback.TheTextIsEmptyWhenTheExecutableCannotBeFound"
                " 2>&1");
  EXPECT_NE(output.find("child: empty traceback"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(copy));
  std::filesystem::remove_all(directory);
}

// ---------------------------------------------------------------------------

struct Name_Case {
  const char* demangled;
  const char* expected;
};

TEST(Subprogram_Name, DropsParametersQualifiersAndReturnTypeAndKeepsNoBlank) {
  const Name_Case cases[] = {
      {"main", "main"},
      {"Traceback_Test::Level_One()", "Traceback_Test::Level_One"},
      {"int Traceback_Test::Twice<int>(int)", "Traceback_Test::Twice<int>"},
      {"std::pair<int, int> Ns::Make<int>(int)", "Ns::Make<int>"},
      {"(anonymous namespace)::Run() const", "(anonymous_namespace)::Run"},
      {"std::vector<int, std::allocator<int> >::push_back(int const&)",
       "std::vector<int,std::allocator<int>>::push_back"},
      {"Box<(Kind)1>::Get() volatile &&", "Box<(Kind)1>::Get"},
      {"Foo::name[abi:cxx11]() const", "Foo::name[abi:cxx11]"},
      // Operators: their symbols are not brackets, their words are kept.
      {"Foo::operator()() const", "Foo::operator()"},
      {"Foo::operator<(Foo const&) const", "Foo::operator<"},
      {"Foo::operator<<(int)", "Foo::operator<<"},
      {"Foo::operator->() const", "Foo::operator->"},
      {"Foo::operator[](unsigned long)", "Foo::operator[]"},
      {"operator new(unsigned long)", "operator_new"},
      {"operator delete[](void*)", "operator_delete[]"},
      {"Foo::operator bool() const", "Foo::operator_bool"},
      {"Foo::operator unsigned int() const", "Foo::operator_unsigned_int"},
      // A lambda: the enclosing function's "()" is part of the name.
      {"Ns::Run()::{lambda(int)#1}::operator()(int) const",
       "Ns::Run()::{lambda(int)#1}::operator()"},
      // Compiler clones of one function.
      {"foo() [clone .cold]", "foo"},
      {"Foo::bar(int) const [clone .constprop.0] [clone .isra.0]", "Foo::bar"},
      // Names without a parameter list stay whole.
      {"Ns::Run()::Counter", "Ns::Run()::Counter"},
      {"(anonymous namespace)::Table", "(anonymous_namespace)::Table"},
      {"??", "??"},
      {"", "??"},
  };
  for (const Name_Case& name_case : cases) {
    EXPECT_EQ(Runtime::Subprogram_Name(name_case.demangled), name_case.expected) << name_case.demangled;
  }
}

}
