// The clipboard-address and traceback-line parsers, and the edit command.
#include "router/trace_parsers.hpp"

#include <utility>

#include "tolvering/runtime/errors.hpp"

namespace Gtk::Main::Router::Internal {
namespace {

// The value of a hexadecimal digit, or -1 for any other character.
int Hex_Value(char character) noexcept {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  return -1;
}

char Lower(char character) noexcept {
  return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

bool Ends_With_Ignoring_Case(std::string_view text, std::string_view suffix) noexcept {
  if (text.size() < suffix.size()) return false;
  const std::string_view tail = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (Lower(tail[i]) != suffix[i]) return false;
  }
  return true;
}

// The suffixes of our own sources, in lower case: a point and three
// letters, differing only in the last one.
constexpr std::string_view Source_Suffixes[] = {".cpp", ".hpp"};

bool Is_Source_File(std::string_view file) noexcept {
  if (file.size() < 4) return false;
  for (std::string_view suffix : Source_Suffixes) {
    if (Ends_With_Ignoring_Case(file, suffix)) return true;
  }
  return false;
}

constexpr std::string_view Edit_Prefix = "Editor.edit ";

bool Is_Digit(char character) noexcept { return character >= '0' && character <= '9'; }

// Whether the UTF-8 text at file[at] is a character that a reader of lines
// may take as the end of one: C0 and C1 controls, DEL, and the Unicode line
// and paragraph separators.
bool Breaks_Lines(std::string_view file, std::size_t at) noexcept {
  const auto byte = static_cast<unsigned char>(file[at]);
  if (byte < 0x20 || byte == 0x7F) return true;
  const auto next = [&](std::size_t k) {
    return at + k < file.size() ? static_cast<unsigned char>(file[at + k]) : 0u;
  };
  if (byte == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) return true;
  return byte == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9);
}

Checked_Command Refused(std::string reason) { return {false, std::move(reason)}; }

}

void Skip(std::string_view Text, std::size_t& Pointer) noexcept {
  while (Pointer < Text.size() && Text[Pointer] == ' ') ++Pointer;
}

Code_Address Get_Item(std::string_view Text, std::size_t& Pointer) {
  if (Pointer > Text.size() || Text.size() - Pointer < 2 || Text[Pointer] != '0' ||
      Text[Pointer + 1] != 'x') {
    throw Runtime::Constraint_Error("no code address at this place");
  }
  Pointer += 2;
  const std::size_t first_digit = Pointer;
  // Unsigned arithmetic: digits beyond the width push the leading ones out.
  Code_Address value = 0;
  while (Pointer < Text.size()) {
    const int digit = Hex_Value(Text[Pointer]);
    if (digit < 0) break;
    value = value * 16 + static_cast<Code_Address>(digit);
    ++Pointer;
  }
  if (Pointer == first_digit) throw Runtime::Constraint_Error("no digit after 0x");
  return value;
}

std::size_t Count_Items(std::string_view text) {
  std::size_t pointer = 0;
  std::size_t count = 0;
  try {
    while (pointer < text.size()) {
      Skip(text, pointer);
      static_cast<void>(Get_Item(text, pointer));
      ++count;
    }
  } catch (const Runtime::Constraint_Error&) {
    // The first place without an item ends the list.
  }
  return count;
}

void Read_Items(std::string_view text, std::span<Code_Address> addresses) {
  std::size_t pointer = 0;
  for (Code_Address& address : addresses) {
    Skip(text, pointer);
    address = Get_Item(text, pointer);
  }
}

std::optional<Source_Location> Parse_Traceback_Line(std::string_view line) noexcept {
  std::size_t pointer = 0;
  // Stops on Delimiter or at the end.
  const auto forward = [&](char Delimiter) {
    while (pointer < line.size() && line[pointer] != Delimiter) ++pointer;
  };
  // Past the address, "in", the subprogram's name and "at".
  for (int blank = 0; blank < 4; ++blank) {
    forward(' ');
    if (pointer < line.size()) ++pointer;
  }
  const std::size_t file_start = pointer;
  forward(':');
  if (pointer >= line.size()) return std::nullopt;  // no colon after the name
  const std::string_view file = line.substr(file_start, pointer - file_start);
  if (!Is_Source_File(file)) return std::nullopt;
  const std::size_t digits_start = pointer + 1;
  std::size_t digits_stop = digits_start;
  while (digits_stop < line.size() && line[digits_stop] >= '0' && line[digits_stop] <= '9') {
    ++digits_stop;
  }
  return Source_Location{file, line.substr(digits_start, digits_stop - digits_start)};
}

std::string Edit_Command(std::string_view file, std::string_view line) {
  std::string text;
  text.reserve(Edit_Prefix.size() + file.size() + line.size() + 2);
  text.append(Edit_Prefix).append(file).append(1, ' ').append(line).append(1, '\n');
  return text;
}

Checked_Command Check_Command(std::string_view line) {
  const char* const not_edit = "it is not an edit command for a file and a line";
  if (!line.starts_with(Edit_Prefix) || !line.ends_with('\n')) return Refused(not_edit);
  const std::string_view body = line.substr(Edit_Prefix.size(), line.size() - Edit_Prefix.size() - 1);
  const std::size_t blank = body.rfind(' ');
  if (blank == std::string_view::npos || blank == 0) return Refused(not_edit);
  const std::string_view file = body.substr(0, blank);
  const std::string_view digits = body.substr(blank + 1);
  if (digits.empty()) return Refused(not_edit);
  for (const char c : digits) {
    if (!Is_Digit(c)) return Refused(not_edit);
  }
  bool must_quote = false;
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (Breaks_Lines(file, i)) {
      return Refused("its file name holds a line end or another control character");
    }
    if (file[i] == '"') return Refused("its file name holds a double quote");
    if (file[i] == ' ' || file[i] == ';') must_quote = true;
  }
  if (!must_quote) return {true, std::string(line)};
  std::string quoted(1, '"');
  quoted.append(file).push_back('"');
  return {true, Edit_Command(quoted, digits)};
}

}
