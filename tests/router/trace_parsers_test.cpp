// The trace window's texts: code addresses in a clipboard text, the source
// location on a traceback line, and the IDE's edit command with its check.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "router/trace_parsers.hpp"
#include "tolvering/runtime/errors.hpp"
#include "tolvering/runtime/symbolic_traceback.hpp"

namespace {

using Gtk::Main::Router::Internal::Code_Address;
namespace Parsers = Gtk::Main::Router::Internal;

// Count_Items sizes the vector and Read_Items then fills every slot, so both passes must agree on
// where the list ends. A count that is too high makes Read_Items throw, and one that is too low
// shows up as a shorter list.
std::vector<Code_Address> Addresses_Of(std::string_view text) {
  std::vector<Code_Address> addresses(Parsers::Count_Items(text));
  Parsers::Read_Items(text, addresses);
  return addresses;
}

// This ties the width to the pointer, not to a number of bits; the rows below with more than
// sixteen digits count on 64.
static_assert(sizeof(Code_Address) == sizeof(void*), "an address is as wide as a pointer");

// An empty list means that the text yields no items, quietly and without an exception.
struct Clipboard_Case {
  const char* text;
  std::vector<Code_Address> addresses;
};

TEST(Trace_Parsers, ClipboardTexts) {
  // Leading blanks are skipped, the prefix must be a lower-case "0x", and digits may have either
  // case. The first thing that is no item ends the list but keeps what came before: "0x10,0x20"
  // stops at the comma and gives 0x10 alone. Each further digit moves the value up four bits, so a
  // 1 followed by sixteen zeros loses its 1 and leaves 0.
  const Clipboard_Case cases[] = {
      {"0x1f 0x2a ", {0x1f, 0x2a}},
      {"   0x10 0x20", {0x10, 0x20}},
      {"0x1F", {0x1f}},  // a digit that is the text's last character counts
      {"0xaBcDeF09", {0xabcdef09}},
      {"0x10,0x20", {0x10}},
      {"0x1 0x2\n0x3", {0x1, 0x2}},
      {"0x1 0x2  \n", {0x1, 0x2}},
      {"0x1\t0x2", {0x1}},  // only character 32 separates
      {"0x1   0x2", {0x1, 0x2}},
      {"0x7f3a0012 0x55d4c0 0x55d4ff", {0x7f3a0012, 0x55d4c0, 0x55d4ff}},
      {"0X10", {}},
      {"0x", {}},
      {"0x 0x1", {}},
      {"0xg1", {}},
      {"0x1 0x", {0x1}},
      {"x10", {}},
      {"", {}},
      {"    ", {}},
      {"Call stack traceback locations:\n0x1 0x2", {}},
      {"00x1", {}},
      {"0x0", {0}},
      {"0x00000000000000000000000000001", {1}},
      // 64-bit addresses: digits beyond sixteen push the leading ones out.
      {"0x123456789abcdef01", {0x23456789abcdef01}},
      {"0xfffffffffffffffff", {0xffffffffffffffff}},
      {"0x10000000000000000", {0}},
  };
  for (const Clipboard_Case& c : cases) {
    EXPECT_EQ(Addresses_Of(c.text), c.addresses) << '"' << c.text << '"';
  }
}

// Get_Item does not skip blanks itself: the pointer must already stand on "0x", which is what Skip
// is for.
TEST(Trace_Parsers, GetItemStopsAfterItsDigitsOrFails) {
  const std::string_view text = "  0x1aZ";
  std::size_t pointer = 0;
  EXPECT_THROW(Parsers::Get_Item(text, pointer), Runtime::Constraint_Error);
  // Set back by hand, because nothing here fixes where a failed call leaves the pointer.
  pointer = 0;
  Parsers::Skip(text, pointer);
  EXPECT_EQ(pointer, 2u);
  EXPECT_EQ(Parsers::Get_Item(text, pointer), 0x1au);
  // The blanks are at 0 and 1, "0x" at 2 and 3, and the digits at 4 and 5, so the pointer rests on
  // the Z at 6, where no new item can start.
  EXPECT_EQ(pointer, 6u);
  EXPECT_THROW(Parsers::Get_Item(text, pointer), Runtime::Constraint_Error);

  const std::string_view end = "0xFF";
  pointer = 0;
  EXPECT_EQ(Parsers::Get_Item(end, pointer), 0xffu);
  EXPECT_EQ(pointer, 4u);
  EXPECT_THROW(Parsers::Get_Item(end, pointer), Runtime::Constraint_Error);
  // Position 9 lies beyond the length of 4, not on it, so a test for equality with the end would
  // not catch it.
  std::size_t past = 9;
  EXPECT_THROW(Parsers::Get_Item(end, past), Runtime::Constraint_Error);
}

TEST(Trace_Parsers, ReadingMoreItemsThanTheTextHoldsFails) {
  // The size of the vector is a demand: two items fit, and the third slot meets "zz". In
  // ClipboardTexts a bad tail merely ends the list, because the count stops there first.
  std::vector<Code_Address> addresses(3);
  EXPECT_THROW(Parsers::Read_Items("0x1 0x2 zz", addresses), Runtime::Constraint_Error);
}

struct Line_Case {
  const char* line;
  // The digits stay text, so a number such as 1234567890123 cannot overflow. An absent location
  // differs from one with empty digits, which still names a file.
  std::optional<std::pair<std::string, std::string>> location;  // file, digits
};

TEST(Trace_Parsers, TracebackLines) {
  using Location = std::pair<std::string, std::string>;
  // Four blanks must precede the file name; without "at" there are only three and the line is
  // refused. The name must end in .cpp or .hpp, in either case, directly before the colon. The
  // digits run up to the first other character, so "42abc" gives 42 and " 42" gives none.
  const Line_Case cases[] = {
      {"0x4011d6 in Counter::Run at /work/main/router/trace.cpp:42",
       Location{"/work/main/router/trace.cpp", "42"}},
      {"0x4011d6 in Counter::Run at /work/main/router/TRACE.CPP:42",
       Location{"/work/main/router/TRACE.CPP", "42"}},
      {"0x1 in f at Trace_Window.Hpp:1234567890123", Location{"Trace_Window.Hpp", "1234567890123"}},
      {"0x1 in f at .cpp:42", Location{".cpp", "42"}},  // the suffix alone qualifies
      {"0x1 in f at .HPP:7", Location{".HPP", "7"}},
      {"0x1 in f at trace.cpp:42abc", Location{"trace.cpp", "42"}},
      // A source file without digits: a location that names no line.
      {"0x1 in f at trace.cpp:", Location{"trace.cpp", ""}},
      {"0x1 in f at trace.cpp: 42", Location{"trace.cpp", ""}},
      {"0x1 in f at trace.cpp:x42", Location{"trace.cpp", ""}},
      {"0x1 in f trace.cpp:42", std::nullopt},  // three blanks
      {"0x1 in f at trace.adb:42", std::nullopt},
      {"0x1 in f at trace.cxx:42", std::nullopt},
      {"0x1 in f at trace.c:42", std::nullopt},
      {"0x1 in f at trace.cpq:42", std::nullopt},
      {"0x1 in f at trace.cpp", std::nullopt},  // no colon
      {"0x1 in f at trace.cpp 42", std::nullopt},
      {"0x1 in f at cpp:42", std::nullopt},  // fewer than four characters
      {"0x1 in ?? at ??:0", std::nullopt},
      {"0x1 in f at ??:0 (/usr/lib/libc.so.6+0x2a)", std::nullopt},
      {"", std::nullopt},
      {"    ", std::nullopt},
      {"Symbolic stack traceback from the clipboard:", std::nullopt},
  };
  for (const Line_Case& c : cases) {
    const auto parsed = Parsers::Parse_Traceback_Line(c.line);
    // This has to be an ASSERT: the lines below dereference c.location whenever parsed holds a
    // value.
    ASSERT_EQ(parsed.has_value(), c.location.has_value()) << '"' << c.line << '"';
    if (parsed) {
      EXPECT_EQ(std::string(parsed->file), c.location->first) << c.line;
      EXPECT_EQ(std::string(parsed->line), c.location->second) << c.line;
    }
  }
}

// Never called; only its address is used. Its code must be longer than one byte for the address
// plus one to lie inside it.
[[gnu::noinline]] int Somewhere(int value) { return value * 3 + 1; }

// The lines that the symbolic traceback writes for our own code name one
// of our source files and a line.
TEST(Trace_Parsers, OurOwnTracebackLinesQualify) {
  // One byte past the entry, like a return address, so that a lookup which steps back by one still
  // lands in this function.
  void* const address = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(&Somewhere) + 1);
  const std::string text = Runtime::Symbolic_Traceback({&address, 1});
  ASSERT_FALSE(text.empty()) << "the executable's debugging information was not found";
  // Without a line feed, find gives npos and substr takes the whole text.
  const std::string line = text.substr(0, text.find('\n'));
  const auto parsed = Parsers::Parse_Traceback_Line(line);
  ASSERT_TRUE(parsed.has_value()) << line;
  // Only the end is compared, since the directories before it depend on where the sources were
  // built.
  EXPECT_TRUE(std::string(parsed->file).ends_with("tests/router/trace_parsers_test.cpp")) << line;
  EXPECT_FALSE(parsed->line.empty()) << line;
}

// ---- The edit command -----------------------------------------------------

TEST(Edit_Command, IsTheBytesOfTheProtocol) {
  EXPECT_EQ(Parsers::Edit_Command("F", "42"), std::string("Editor.edit F 42\n"));
}

struct Command_Case {
  const char* name;
  // A std::string, because the nul case holds a zero byte at which a C string would end.
  std::string line;
  bool safe;
  std::string sent;  // when safe; otherwise the reason shown to the user
};

TEST(Edit_Command, CheckKeepsOneCommandOnOneLine) {
  const std::string edit = "Editor.edit ";
  const std::string not_edit = "it is not an edit command for a file and a line";
  const std::string control = "its file name holds a line end or another control character";
  const std::string quote = "its file name holds a double quote";
  // The last blank divides name from number, so "f.adb  3" has the name "f.adb " with its blank.
  // That is also why a second command counts as a control character: everything up to the last
  // blank, line feed included, is the name. The check must look at whole characters, as C2 85 is
  // refused while C2 A0 passes. The length 9 in the nul case carries the text past its zero byte.
  const std::vector<Command_Case> cases = {
      {"plain file", edit + "/src/f.adb 42\n", true, edit + "/src/f.adb 42\n"},
      {"Windows path", edit + "C:\\src\\f.adb 7\n", true, edit + "C:\\src\\f.adb 7\n"},
      {"UTF-8 name", edit + "/src/\xC3\xA9t\xC3\xA9.adb 1\n", true, edit + "/src/\xC3\xA9t\xC3\xA9.adb 1\n"},
      {"no-break space (not C1)", edit + "a\xC2\xA0.adb 1\n", true, edit + "a\xC2\xA0.adb 1\n"},
      {"blank in name: quoted", edit + "/my src/f.adb 42\n", true, edit + "\"/my src/f.adb\" 42\n"},
      {"semicolon in name: quoted", edit + "/src/a;b.adb 3\n", true, edit + "\"/src/a;b.adb\" 3\n"},
      {"blank at end of name: quoted", edit + "f.adb  3\n", true, edit + "\"f.adb \" 3\n"},
      {"second command after a line feed", edit + "a.adb 1\nEditor.edit b.adb 2\n", false, control},
      {"carriage return", edit + "a\r.adb 1\n", false, control},
      {"tab", edit + "a\t.adb 1\n", false, control},
      {"escape", edit + "a\x1B.adb 1\n", false, control},
      {"nul", edit + std::string("a\0.adb 1\n", 9), false, control},
      {"delete", edit + "a\x7F.adb 1\n", false, control},
      {"next line (C1)", edit + "a\xC2\x85.adb 1\n", false, control},
      {"line separator", edit + "a\xE2\x80\xA8.adb 1\n", false, control},
      {"paragraph separator", edit + "a\xE2\x80\xA9.adb 1\n", false, control},
      {"double quote", edit + "a\".adb 1\n", false, quote},
      {"no digits", edit + "a.adb \n", false, not_edit},
      {"letters in the line number", edit + "a.adb 4a\n", false, not_edit},
      {"no line number", edit + "a.adb\n", false, not_edit},
      {"empty file name", edit + " 1\n", false, not_edit},
      {"no line feed", edit + "a.adb 1", false, not_edit},
      {"another command", "Editor.close a.adb 1\n", false, not_edit},
      {"empty", "", false, not_edit},
  };
  for (const Command_Case& c : cases) {
    const Parsers::Checked_Command checked = Parsers::Check_Command(c.line);
    EXPECT_EQ(checked.safe, c.safe) << c.name;
    // The text is compared for refused commands too, so the reasons above must match to the
    // letter.
    EXPECT_EQ(checked.text, c.sent) << c.name;
  }
}

// The command that the popup builds for our own traceback lines passes
// the check unchanged.
TEST(Edit_Command, TheCommandOfATracebackLinePassesTheCheck) {
  const auto location = Parsers::Parse_Traceback_Line("0x1 in f at /work/main/router/trace.cpp:42");
  ASSERT_TRUE(location.has_value());
  const std::string command = Parsers::Edit_Command(location->file, location->line);
  const Parsers::Checked_Command checked = Parsers::Check_Command(command);
  EXPECT_TRUE(checked.safe);
  // The name has neither blank nor semicolon, so no quotes are added.
  EXPECT_EQ(checked.text, "Editor.edit /work/main/router/trace.cpp 42\n");
}

}
