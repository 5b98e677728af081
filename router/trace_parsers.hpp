// The texts that the trace window's popup reads and writes: the code
// addresses of a clipboard text ("Paste stack traceback"), the source
// location of a traceback line ("Go to the source location") and the IDE's
// edit command for that location, with the check that makes it fit for the
// wire. Pure functions over text, without the toolkit; any thread.
// Internal to the router (and its tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Gtk::Main::Router::Internal {

// ---- Clipboard addresses --------------------------------------------------
//
// Items separated by blanks (character 32 only, also before the first):
// "0x" and one or more hexadecimal digits of either case, read modulo
// 2 to the power of the address width. The items end at the end of the text
// or where, after the blanks, no item follows; the rest is ignored.

using Code_Address = std::uintptr_t;

// Moves Pointer over the blanks at it.
void Skip(std::string_view Text, std::size_t& Pointer) noexcept;

// Reads the item at Pointer and leaves Pointer on the first character after
// its digits. Raises Runtime::Constraint_Error, with Pointer unspecified,
// when no item starts at Pointer.
Code_Address Get_Item(std::string_view Text, std::size_t& Pointer);

// The number of items of text.
std::size_t Count_Items(std::string_view text);

// Reads the first addresses.size() items of text into addresses; text must
// hold at least that many (Count_Items), else Runtime::Constraint_Error.
void Read_Items(std::string_view text, std::span<Code_Address> addresses);

// ---- Traceback line ---------------------------------------------------------
//
//   0xADDR in NAME at FILE:LINE
//
// The parse counts four blanks, then takes the file name up to the next
// colon; it applies to any line.

// What a line names. file and line are views into the parsed line.
struct Source_Location {
  std::string_view file;
  std::string_view line;  // the decimal digits after the colon; may be empty
};

// The file name is one of ours when it has at least four characters, ends
// with ".cpp" or ".hpp" in any case, and a colon follows it; then the
// location, whose line holds the digits that follow the colon (none when
// none do). Otherwise nothing.
std::optional<Source_Location> Parse_Traceback_Line(std::string_view line) noexcept;

// ---- The IDE's edit command ---------------------------------------------------
//
// The text of a traceback line may come from any thread's trace or from the
// clipboard, so the command built from it is checked before it goes out.

// "Editor.edit ", file, a blank, line and a line feed: the IDE's command
// that opens file at the line whose decimal digits are line.
std::string Edit_Command(std::string_view file, std::string_view line);

// A command line made fit for the wire, or why it cannot be.
struct Checked_Command {
  bool safe = false;
  std::string text;  // safe: the line to send; otherwise the reason, for the user
};

// Checks that line is one edit command (Edit_Command of a file name and at
// least one digit) that nothing in the file name can end early or split.
// A file name holding a blank or a semicolon is sent in double quotes; one
// holding a double quote, a control character or a Unicode line or
// paragraph separator is refused, as is anything that is not such a line.
// Linear in the length of line.
Checked_Command Check_Command(std::string_view line);

}
