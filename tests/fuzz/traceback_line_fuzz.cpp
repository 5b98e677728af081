// libFuzzer target for the trace window's traceback-line parser: for any
// line, a location found lies inside the line, its file name ends with one
// of our source suffixes and is followed by a colon, its line number is the
// run of digits right after that colon, and the file name starts after the
// fourth blank of the line (or at the end, for a line with fewer).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "router/trace_parsers.hpp"

namespace {

// ".cpp" or ".hpp" in any case, written out rather than shared with the
// parser.
bool Ends_With_Source_Suffix(std::string_view file) {
  if (file.size() < 4) return false;
  const std::string_view tail = file.substr(file.size() - 4);
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return tail[0] == '.' && (lower(tail[1]) == 'c' || lower(tail[1]) == 'h') &&
         lower(tail[2]) == 'p' && lower(tail[3]) == 'p';
}

// Where the parse places the file name: past four blanks, each searched
// from the character after the one before.
std::size_t File_Start(std::string_view line) {
  std::size_t at = 0;
  for (int blank = 0; blank < 4; ++blank) {
    const std::size_t found = line.find(' ', at);
    if (found == std::string_view::npos) return line.size();
    at = found + 1;
  }
  return at;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto location = Gtk::Main::Router::Internal::Parse_Traceback_Line(line);
  const std::size_t file_start = File_Start(line);
  const std::size_t colon = line.find(':', file_start);
  const bool qualifies = colon != std::string_view::npos &&
                         Ends_With_Source_Suffix(line.substr(file_start, colon - file_start));
  if (location.has_value() != qualifies) std::abort();
  if (!location) return 0;
  if (location->file.data() != line.data() + file_start) std::abort();
  if (location->file.size() != colon - file_start) std::abort();
  if (location->line.data() != line.data() + colon + 1) std::abort();
  const std::size_t digits_end = location->line.size() + colon + 1;
  if (digits_end > line.size()) std::abort();
  for (char c : location->line) {
    if (c < '0' || c > '9') std::abort();
  }
  if (digits_end < line.size() && line[digits_end] >= '0' && line[digits_end] <= '9') std::abort();
  return 0;
}
