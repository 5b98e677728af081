// libFuzzer target for the check of the IDE's edit command: any text is
// either refused, with a reason for the user, or turned into exactly one
// command line of the safe form ("Editor.edit ", a file name that is bare
// or in double quotes, a blank, at least one digit, one line feed at the
// end and no other line end anywhere), naming the same file and line as the
// text. A text that is plainly such a line with a printable ASCII name is
// never refused. Every check here is written out rather than shared with
// the code under test.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "router/trace_parsers.hpp"

namespace {

constexpr std::string_view Prefix = "Editor.edit ";

bool All_Digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// What a reader of lines, byte-wise or as UTF-8, may take for a line end
// or a control: C0 controls, DEL, C1 controls (U+0080 .. U+009F) and the
// line and paragraph separators (U+2028, U+2029).
bool Holds_A_Line_End_Or_Control(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    const std::string_view rest = text.substr(i);
    if (rest.size() >= 2 && byte == 0xC2) {
      const auto second = static_cast<unsigned char>(rest[1]);
      if (second >= 0x80 && second <= 0x9F) return true;
    }
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) return true;
  }
  return false;
}

// The file name and the digits of "Editor.edit FILE DIGITS\n", split at
// the last blank; false when the text is not of that form.
bool Split(std::string_view line, std::string_view& file, std::string_view& digits) {
  if (!line.starts_with(Prefix) || !line.ends_with('\n')) return false;
  const std::string_view body = line.substr(Prefix.size(), line.size() - Prefix.size() - 1);
  const std::size_t blank = body.find_last_of(' ');
  if (blank == std::string_view::npos || blank == 0) return false;
  file = body.substr(0, blank);
  digits = body.substr(blank + 1);
  return All_Digits(digits);
}

bool Plain_Ascii_Name(std::string_view file) {
  for (const char c : file) {
    if (c < 0x20 || c > 0x7E || c == '"') return false;
  }
  return true;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto checked = Gtk::Main::Router::Internal::Check_Command(input);

  std::string_view in_file;
  std::string_view in_digits;
  const bool edit_form = Split(input, in_file, in_digits);
  if (!checked.safe) {
    if (checked.text.empty()) std::abort();  // no reason for the user
    if (edit_form && Plain_Ascii_Name(in_file)) std::abort();  // refused a plain line
    return 0;
  }
  if (!edit_form) std::abort();  // accepted what is not an edit command

  const std::string_view out = checked.text;
  // Exactly one line: its only line feed ends it, and nothing else in it
  // can end or split it.
  if (!out.starts_with(Prefix) || !out.ends_with('\n')) std::abort();
  if (Holds_A_Line_End_Or_Control(out.substr(0, out.size() - 1))) std::abort();

  std::string_view out_file;
  std::string_view out_digits;
  if (!Split(out, out_file, out_digits)) std::abort();
  std::string_view name = out_file;
  if (out_file.find_first_of(" ;\"") != std::string_view::npos) {
    // Quoted: one pair of double quotes around a name that needs them.
    if (out_file.size() < 2 || out_file.front() != '"' || out_file.back() != '"') std::abort();
    name = out_file.substr(1, out_file.size() - 2);
    if (name.find('"') != std::string_view::npos) std::abort();
    if (name.find_first_of(" ;") == std::string_view::npos) std::abort();
  }
  if (name.empty()) std::abort();
  // The same file and line as the text asked for.
  if (name != in_file || out_digits != in_digits) std::abort();
  return 0;
}
