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
  Runtime::Call_Stack Stack = Runtime::Call_Stack::Here(); Call_Lines[0] = __LINE__;
  Sink = Sink + 1;
  return Stack;
}

[[gnu::noinline]] Runtime::Call_Stack Level_Two() {
  Runtime::Call_Stack Stack = Level_Three(); Call_Lines[1] = __LINE__;
  Sink = Sink + 2;
  return Stack;
}

[[gnu::noinline]] Runtime::Call_Stack Level_One() {
  Runtime::Call_Stack Stack = Level_Two(); Call_Lines[2] = __LINE__;
  Sink = Sink + 3;
  return Stack;
}

template <typename T>
[[gnu::noinline]] T Twice(T Value) {
  Sink = Sink + 4;
  return Value + Value;
}

}  // namespace Traceback_Test

namespace {

[[gnu::noinline]] int Local_Function(int Value) {
  Traceback_Test::Sink = Value * 3;
  return Traceback_Test::Sink;
}

int Inlined_Call_Line = 0;  // line of the call in Inlined_Capture

// Internal linkage: the debugging information has no linkage name for it.
[[gnu::always_inline]] inline Runtime::Call_Stack Inlined_Capture() {
  Runtime::Call_Stack Stack = Runtime::Call_Stack::Here(); Inlined_Call_Line = __LINE__;
  Traceback_Test::Sink = Traceback_Test::Sink + 5;
  return Stack;
}

[[gnu::noinline]] Runtime::Call_Stack Calls_Inlined() {
  Runtime::Call_Stack Stack = Inlined_Capture();
  Traceback_Test::Sink = Traceback_Test::Sink + 6;
  return Stack;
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

void* Entry_Plus_One(auto* Function) {
  // The facility reads every address as a return address (it looks up the
  // byte before); one past the entry stands for a return to the entry.
  return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(Function) + 1);
}

std::string Hex(std::uintptr_t Value) {
  char Digits[24] = {};
  const auto End = std::to_chars(Digits, Digits + sizeof Digits, Value, 16).ptr;
  return "0x" + std::string(Digits, End);
}

std::vector<std::string> Lines_Of(const std::string& Text) {
  std::vector<std::string> Lines;
  std::size_t Start = 0;
  while (Start < Text.size()) {
    const std::size_t End = Text.find('\n', Start);
    if (End == std::string::npos) {
      ADD_FAILURE() << "last line without a line feed: " << Text.substr(Start);
      Lines.push_back(Text.substr(Start));
      break;
    }
    Lines.push_back(Text.substr(Start, End - Start));
    Start = End + 1;
  }
  return Lines;
}

// One traceback line read the way the trace window reads it: four times up
// to a blank and past it, then the file name up to the colon, then digits.
struct Parsed_Line {
  std::string Address, In, Name, At, File, Line, Rest;
};

std::optional<Parsed_Line> Parse(std::string_view Line) {
  std::string Fields[4];
  std::size_t Pointer = 0;
  for (std::string& Field : Fields) {
    const std::size_t Blank = Line.find(' ', Pointer);
    if (Blank == std::string_view::npos) return std::nullopt;
    Field = Line.substr(Pointer, Blank - Pointer);
    Pointer = Blank + 1;
  }
  const std::size_t Colon = Line.find(':', Pointer);
  if (Colon == std::string_view::npos) return std::nullopt;
  std::size_t Digits_End = Colon + 1;
  while (Digits_End < Line.size() && Line[Digits_End] >= '0' && Line[Digits_End] <= '9') {
    ++Digits_End;
  }
  return Parsed_Line{Fields[0], Fields[1], Fields[2], Fields[3],
                     std::string(Line.substr(Pointer, Colon - Pointer)),
                     std::string(Line.substr(Colon + 1, Digits_End - Colon - 1)),
                     std::string(Line.substr(Digits_End))};
}

// Every line the facility writes must keep the trace window's form.
Parsed_Line Parse_Checked(const std::string& Line, std::uintptr_t Address) {
  const std::optional<Parsed_Line> Parsed = Parse(Line);
  if (!Parsed) {
    ADD_FAILURE() << "not in the trace window's form: " << Line;
    return {};
  }
  EXPECT_EQ(Parsed->Address, Hex(Address)) << Line;
  EXPECT_EQ(Parsed->In, "in") << Line;
  EXPECT_EQ(Parsed->At, "at") << Line;
  EXPECT_FALSE(Parsed->Name.empty()) << Line;
  EXPECT_FALSE(Parsed->Line.empty()) << Line;
  return *Parsed;
}

std::uintptr_t Value_Of(void* Address) {
  return reinterpret_cast<std::uintptr_t>(Address);
}

// The executable's load bias and the address ranges of its segments.
struct Executable_Image {
  std::uintptr_t Bias = 0;
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> Segments;
  bool Holds(std::uintptr_t Address) const {
    for (const auto& [Low, High] : Segments) {
      if (Address >= Low && Address < High) return true;
    }
    return false;
  }
};

Executable_Image Executable() {
  Executable_Image Image;
  // The first object that the dynamic linker lists is the program itself.
  dl_iterate_phdr(
      [](dl_phdr_info* Info, std::size_t, void* Data) {
        auto& Found = *static_cast<Executable_Image*>(Data);
        Found.Bias = Info->dlpi_addr;
        for (int I = 0; I < Info->dlpi_phnum; ++I) {
          const ElfW(Phdr)& Header = Info->dlpi_phdr[I];
          if (Header.p_type == PT_LOAD) {
            const std::uintptr_t Low = Info->dlpi_addr + Header.p_vaddr;
            Found.Segments.emplace_back(Low, Low + Header.p_memsz);
          }
        }
        return 1;
      },
      &Image);
  return Image;
}

struct Pipe_Closer {
  void operator()(FILE* Pipe) const noexcept { pclose(Pipe); }
};

std::string Output_Of(const std::string& Command) {
  const std::unique_ptr<FILE, Pipe_Closer> Pipe{popen(Command.c_str(), "r")};
  if (!Pipe) return {};
  std::string Output;
  char Buffer[4096];
  std::size_t Count = 0;
  while ((Count = std::fread(Buffer, 1, sizeof Buffer, Pipe.get())) > 0) {
    Output.append(Buffer, Count);
  }
  return Output;
}

struct Addr2line_Answer {
  std::string Function, File, Line;
};

// `addr2line -f -C` on file-relative addresses of this executable: the
// function, then "FILE:LINE" with an optional " (discriminator N)"; an
// unknown line is "?", which the facility writes as 0.
std::vector<Addr2line_Answer> Ask_Addr2line(const std::vector<std::uintptr_t>& Offsets) {
  std::string Command = "addr2line -f -C -e '" +
                        std::filesystem::read_symlink("/proc/self/exe").string() + "'";
  for (const std::uintptr_t Offset : Offsets) Command += " " + Hex(Offset);
  const std::vector<std::string> Lines = Lines_Of(Output_Of(Command));
  std::vector<Addr2line_Answer> Answers;
  for (std::size_t I = 0; I + 1 < Lines.size(); I += 2) {
    std::string Location = Lines[I + 1];
    Location = Location.substr(0, Location.find(" (discriminator"));
    const std::size_t Colon = Location.rfind(':');
    Addr2line_Answer Answer{Lines[I], Location.substr(0, Colon), Location.substr(Colon + 1)};
    if (Answer.Line == "?") Answer.Line = "0";
    Answers.push_back(Answer);
  }
  return Answers;
}

// Checks each address of the executable against addr2line at the byte that
// the facility looks up; returns how many were compared.
std::size_t Expect_Agreement_With_Addr2line(const std::vector<void*>& Addresses) {
  const Executable_Image Image = Executable();
  const std::vector<std::string> Lines = Lines_Of(Runtime::Symbolic_Traceback(Addresses));
  EXPECT_EQ(Lines.size(), Addresses.size());
  if (Lines.size() != Addresses.size()) return 0;
  std::vector<std::uintptr_t> Offsets;
  std::vector<Parsed_Line> Ours;
  for (std::size_t I = 0; I < Addresses.size(); ++I) {
    const std::uintptr_t Value = Value_Of(Addresses[I]);
    const Parsed_Line Parsed = Parse_Checked(Lines[I], Value);
    if (!Image.Holds(Value - 1)) continue;
    Offsets.push_back(Value - 1 - Image.Bias);
    Ours.push_back(Parsed);
  }
  const std::vector<Addr2line_Answer> Theirs = Ask_Addr2line(Offsets);
  EXPECT_EQ(Theirs.size(), Ours.size()) << "addr2line did not answer every address";
  for (std::size_t I = 0; I < Ours.size() && I < Theirs.size(); ++I) {
    SCOPED_TRACE("file-relative address " + Hex(Offsets[I]));
    EXPECT_EQ(Ours[I].Name, Runtime::Subprogram_Name(Theirs[I].Function))
        << "addr2line: " << Theirs[I].Function;
    EXPECT_EQ(Ours[I].File, Theirs[I].File);
    EXPECT_EQ(Ours[I].Line, Theirs[I].Line);
  }
  return Ours.size();
}

std::vector<void*> Stack_Addresses(const Runtime::Call_Stack& Stack) {
  return {Stack.Addresses().begin(), Stack.Addresses().end()};
}

std::string This_File_Name() {
  return std::filesystem::path(__FILE__).filename().string();
}

// ---------------------------------------------------------------------------

TEST(Symbolic_Traceback, TheTestBinaryIsPositionIndependent) {
  // The comparisons below only prove the load bias handled when there is one.
  EXPECT_NE(Executable().Bias, 0u);
}

TEST(Symbolic_Traceback, CallStackFramesNameTheCallingFunctionFileAndLine) {
  const Runtime::Call_Stack Stack = Traceback_Test::Level_One();
  const std::vector<void*> Addresses = Stack_Addresses(Stack);
  ASSERT_GE(Addresses.size(), 4u);
  const std::vector<std::string> Lines = Lines_Of(Runtime::Symbolic_Traceback(Addresses));
  ASSERT_EQ(Lines.size(), Addresses.size());

  const char* const Names[] = {"Traceback_Test::Level_Three", "Traceback_Test::Level_Two",
                               "Traceback_Test::Level_One"};
  for (std::size_t I = 0; I < 3; ++I) {
    SCOPED_TRACE(Lines[I]);
    const Parsed_Line Parsed = Parse_Checked(Lines[I], Value_Of(Addresses[I]));
    EXPECT_EQ(Parsed.Name, Names[I]);
    EXPECT_TRUE(Parsed.File.starts_with('/'));
    EXPECT_EQ(std::filesystem::path(Parsed.File).filename().string(), This_File_Name());
    // The line of the call, not the one after it.
    EXPECT_EQ(Parsed.Line, std::to_string(Traceback_Test::Call_Lines[I]));
    EXPECT_EQ(Parsed.Rest, "");
  }
  EXPECT_EQ(Parse_Checked(Lines[3], Value_Of(Addresses[3])).Name,
            "(anonymous_namespace)::"
            "Symbolic_Traceback_CallStackFramesNameTheCallingFunctionFileAndLine_Test::TestBody");
}

TEST(Symbolic_Traceback, AnInlinedFunctionIsNamedByItsOwnQualifiedName) {
  // The return address lies in Calls_Inlined's code, on a line of the
  // inlined function; the name must be that function's, like the line.
  // (addr2line names the enclosing symbol here, so it is not asked.)
  const Runtime::Call_Stack Stack = Calls_Inlined();
  ASSERT_GE(Stack.Addresses().size(), 2u);
  const std::vector<std::string> Lines =
      Lines_Of(Runtime::Symbolic_Traceback(Stack.Addresses().first(2)));
  ASSERT_EQ(Lines.size(), 2u);
  const Parsed_Line Inlined = Parse_Checked(Lines[0], Value_Of(Stack.Addresses()[0]));
  EXPECT_EQ(Inlined.Name, "(anonymous_namespace)::Inlined_Capture");
  EXPECT_EQ(Inlined.Line, std::to_string(Inlined_Call_Line));
  const Parsed_Line Caller = Parse_Checked(Lines[1], Value_Of(Stack.Addresses()[1]));
  EXPECT_EQ(Caller.Name,
            "(anonymous_namespace)::"
            "Symbolic_Traceback_AnInlinedFunctionIsNamedByItsOwnQualifiedName_Test::TestBody");
}

TEST(Symbolic_Traceback, AgreesWithAddr2lineOnEveryFrameOfTheExecutable) {
  // Our frames, a lambda's and the test framework's, down to main and
  // _start (which has no line information).
  const auto Through_Lambda = []() __attribute__((noinline)) {
    Runtime::Call_Stack Stack = Traceback_Test::Level_One();
    Traceback_Test::Sink = Traceback_Test::Sink + 7;
    return Stack;
  };
  const std::vector<void*> Addresses = Stack_Addresses(Through_Lambda());
  EXPECT_GE(Expect_Agreement_With_Addr2line(Addresses), 7u);
  // The lambda is named as the demangler names it: GCC's closure type is
  // "{lambda()#1}", clang's "$_N".
  const std::vector<std::string> Lines = Lines_Of(Runtime::Symbolic_Traceback(Addresses));
  ASSERT_GE(Lines.size(), 4u);
  const std::string Lambda = Parse_Checked(Lines[3], Value_Of(Addresses[3])).Name;
  EXPECT_TRUE(Lambda.ends_with("_Test::TestBody()::{lambda()#1}::operator()") ||
              (Lambda.find("_Test::TestBody()::$_") != std::string::npos &&
               Lambda.ends_with("::operator()")))
      << Lines[3];
}

TEST(Symbolic_Traceback, AgreesWithAddr2lineOnFunctionEntries) {
  const std::vector<void*> Addresses = {Entry_Plus_One(&Traceback_Test::Level_One),
                                        Entry_Plus_One(&Traceback_Test::Twice<int>),
                                        Entry_Plus_One(&Traceback_Test::Twice<double>),
                                        Entry_Plus_One(&Local_Function)};
  EXPECT_EQ(Expect_Agreement_With_Addr2line(Addresses), Addresses.size());
  const char* const Names[] = {"Traceback_Test::Level_One", "Traceback_Test::Twice<int>",
                               "Traceback_Test::Twice<double>",
                               "(anonymous_namespace)::Local_Function"};
  const std::vector<std::string> Lines = Lines_Of(Runtime::Symbolic_Traceback(Addresses));
  ASSERT_EQ(Lines.size(), Addresses.size());
  for (std::size_t I = 0; I < Addresses.size(); ++I) {
    const Parsed_Line Parsed = Parse_Checked(Lines[I], Value_Of(Addresses[I]));
    EXPECT_EQ(Parsed.Name, Names[I]);
    EXPECT_EQ(std::filesystem::path(Parsed.File).filename().string(), This_File_Name());
  }
}

TEST(Symbolic_Traceback, CodeWithoutDebuggingInformationGetsNoNeighboursLine) {
#if defined(__x86_64__)
  void* const Address = Entry_Plus_One(&Traceback_Test_Without_Debug_Info);
  // addr2line knows no line either (it names the object's file from the
  // symbol table, with line "?").
  const std::vector<Addr2line_Answer> Theirs =
      Ask_Addr2line({Value_Of(Address) - 1 - Executable().Bias});
  ASSERT_EQ(Theirs.size(), 1u);
  EXPECT_EQ(Theirs[0].Function, "Traceback_Test_Without_Debug_Info");
  EXPECT_EQ(Theirs[0].Line, "0");
  const std::vector<std::string> Lines =
      Lines_Of(Runtime::Symbolic_Traceback(std::span(&Address, 1)));
  ASSERT_EQ(Lines.size(), 1u);
  const Parsed_Line Parsed = Parse_Checked(Lines[0], Value_Of(Address));
  EXPECT_EQ(Parsed.Name, "Traceback_Test_Without_Debug_Info");
  EXPECT_EQ(Parsed.File, "??");
  EXPECT_EQ(Parsed.Line, "0");
  // The module part names this executable and the file-relative address.
  EXPECT_EQ(Parsed.Rest, " (" + std::filesystem::read_symlink("/proc/self/exe").string() +
                             "+" + Hex(Value_Of(Address) - Executable().Bias) + ")");
#else
  GTEST_SKIP() << "the function without debugging information is written for x86-64";
#endif
}

TEST(Symbolic_Traceback, AddressesInNoModuleKeepTheAddressAndTheLineForm) {
  int On_The_Stack = 0;
  const auto On_The_Heap = std::make_unique<int>(0);
  void* const Addresses[] = {nullptr, reinterpret_cast<void*>(0x10), &On_The_Stack,
                             On_The_Heap.get()};
  const std::vector<std::string> Lines = Lines_Of(Runtime::Symbolic_Traceback(Addresses));
  ASSERT_EQ(Lines.size(), std::size(Addresses));
  for (std::size_t I = 0; I < Lines.size(); ++I) {
    EXPECT_EQ(Lines[I], Hex(Value_Of(Addresses[I])) + " in ?? at ??:0");
    Parse_Checked(Lines[I], Value_Of(Addresses[I]));
  }
}

TEST(Symbolic_Traceback, ALibraryWithoutLineInformationGivesItsFileAndOffset) {
  void* const Address = Entry_Plus_One(&std::terminate);
  Dl_info Library{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&std::terminate), &Library), 0);
  const std::string Text = Runtime::Symbolic_Traceback(std::span(&Address, 1));
  const std::vector<std::string> Lines = Lines_Of(Text);
  ASSERT_EQ(Lines.size(), 1u);
  const Parsed_Line Parsed = Parse_Checked(Lines[0], Value_Of(Address));
  if (Parsed.File != "??") GTEST_SKIP() << "the C++ library has debugging information here";
  EXPECT_EQ(Parsed.Name, "std::terminate");
  EXPECT_EQ(Parsed.Line, "0");
  // " (FILE+0xOFFSET)" with the offset that addr2line takes for that file.
  const std::string Offset =
      Hex(Value_Of(Address) - reinterpret_cast<std::uintptr_t>(Library.dli_fbase));
  ASSERT_TRUE(Parsed.Rest.starts_with(" (") && Parsed.Rest.ends_with("+" + Offset + ")"))
      << Parsed.Rest;
  const std::string Module = Parsed.Rest.substr(2, Parsed.Rest.size() - 4 - Offset.size());
  EXPECT_TRUE(std::filesystem::equivalent(Module, Library.dli_fname)) << Module;
}

TEST(Symbolic_Traceback, ManyAddressesInOneCallGiveOneLineEachInOrder) {
  const std::vector<void*> Stack = Stack_Addresses(Traceback_Test::Level_One());
  std::vector<void*> Addresses;
  for (int Round = 0; Round < 200; ++Round) {
    Addresses.insert(Addresses.end(), Stack.begin(), Stack.end());
    Addresses.push_back(Entry_Plus_One(&Traceback_Test::Twice<int>));
    Addresses.push_back(reinterpret_cast<void*>(0x10));
  }
  const std::vector<std::string> Lines = Lines_Of(Runtime::Symbolic_Traceback(Addresses));
  ASSERT_EQ(Lines.size(), Addresses.size());
  std::vector<std::string> One_By_One;
  for (std::size_t I = 0; I < Stack.size() + 2; ++I) {
    One_By_One.push_back(Lines_Of(Runtime::Symbolic_Traceback(std::span(&Addresses[I], 1)))
                             .at(0));
  }
  for (std::size_t I = 0; I < Lines.size(); ++I) {
    ASSERT_EQ(Lines[I], One_By_One[I % One_By_One.size()]) << "line " << I;
  }
}

TEST(Symbolic_Traceback, NoAddressesGiveAnEmptyText) {
  EXPECT_EQ(Runtime::Symbolic_Traceback({}), "");
}

TEST(Symbolic_Traceback, ThreadsMayCallItAtTheSameTime) {
  const std::vector<void*> Addresses = Stack_Addresses(Traceback_Test::Level_One());
  const std::string Expected = Runtime::Symbolic_Traceback(Addresses);
  ASSERT_FALSE(Expected.empty());
  std::string Results[4];
  std::vector<std::thread> Threads;
  for (std::string& Result : Results) {
    Threads.emplace_back([&Result, &Addresses] {
      for (int Round = 0; Round < 5 && Result.empty(); ++Round) {
        Result = Runtime::Symbolic_Traceback(Addresses);
      }
    });
  }
  for (std::thread& Thread : Threads) Thread.join();
  for (const std::string& Result : Results) EXPECT_EQ(Result, Expected);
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
  EXPECT_EQ(parsed.Name, "Traceback_Plugin_Function") << line;
  EXPECT_EQ(std::filesystem::path(parsed.File).filename().string(),
            "symbolic_traceback_plugin.cpp")
      << line;
  EXPECT_EQ(parsed.Line, std::to_string(expected_line)) << line;
}

TEST(Symbolic_Traceback, ALibraryLoadedAfterTheFirstCallIsFoundAndForgottenWhenUnloaded) {
  // The traceback keeps what it read of the process map; it must notice
  // the library that came after.
  ASSERT_FALSE(Runtime::Symbolic_Traceback(Stack_Addresses(Traceback_Test::Level_One())).empty());
  Plugin plugin = Load_Plugin();
  ASSERT_NE(plugin.function, nullptr);
  void* const address = Entry_Plus_One(plugin.function);
  const std::vector<std::string> loaded =
      Lines_Of(Runtime::Symbolic_Traceback(std::span(&address, 1)));
  ASSERT_EQ(loaded.size(), 1u);
  Expect_Plugin_Line(loaded[0], address, plugin.line);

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
    ASSERT_NE(plugin.function, nullptr);
    void* const address = Entry_Plus_One(plugin.function);
    const std::vector<std::string> lines =
        Lines_Of(Runtime::Symbolic_Traceback(std::span(&address, 1)));
    ASSERT_EQ(lines.size(), 1u);
    Expect_Plugin_Line(lines[0], address, plugin.line);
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
    const std::filesystem::path Self = std::filesystem::read_symlink("/proc/self/exe");
    ASSERT_EQ(::unlink(Self.c_str()), 0);
    const std::string Text =
        Runtime::Symbolic_Traceback(Stack_Addresses(Traceback_Test::Level_One()));
    EXPECT_EQ(Text, "");
    if (Text.empty()) std::printf("child: empty traceback\n");
    return;
  }
  const std::filesystem::path Directory =
      std::filesystem::temp_directory_path() /
      ("symbolic_traceback_test." + std::to_string(::getpid()));
  std::filesystem::create_directories(Directory);
  const std::filesystem::path Copy = Directory / "copy";
  std::filesystem::copy_file(std::filesystem::read_symlink("/proc/self/exe"), Copy);
  const std::string Output =
      Output_Of(std::string(Child_Variable) + "=1 '" + Copy.string() +
                "' --gtest_filter=Symbolic_Traceback.TheTextIsEmptyWhenTheExecutableCannotBeFound"
                " 2>&1");
  EXPECT_NE(Output.find("child: empty traceback"), std::string::npos) << Output;
  EXPECT_FALSE(std::filesystem::exists(Copy));
  std::filesystem::remove_all(Directory);
}

// ---------------------------------------------------------------------------

struct Name_Case {
  const char* Demangled;
  const char* Expected;
};

TEST(Subprogram_Name, DropsParametersQualifiersAndReturnTypeAndKeepsNoBlank) {
  const Name_Case Cases[] = {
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
  for (const Name_Case& Case : Cases) {
    EXPECT_EQ(Runtime::Subprogram_Name(Case.Demangled), Case.Expected) << Case.Demangled;
  }
}

}  // namespace
