// libFuzzer target for the subprogram-name rule of the symbolic traceback:
// for any text, the name is not empty and holds no blank, and it is the
// text with characters left out, where an underscore may stand for a run of
// blanks between two word characters (or it is "??", the name of nothing).
// Its cost must stay linear in the text: libFuzzer's -timeout catches a
// blow-up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tolvering/runtime/subprogram_name.hpp"

namespace {

// Whether name can be read off text from left to right, each character of
// name matching a later character of text, an underscore also matching a
// blank. Written out rather than shared with the rule.
bool Is_Drawn_From(std::string_view name, std::string_view text) {
  std::size_t at = 0;
  for (const char c : name) {
    while (at < text.size() && text[at] != c && !(c == '_' && text[at] == ' ')) ++at;
    if (at == text.size()) return false;
    ++at;
  }
  return true;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string name = Runtime::Subprogram_Name(text);
  if (name.empty()) std::abort();
  if (name.find(' ') != std::string::npos) std::abort();
  if (name != "??" && !Is_Drawn_From(name, text)) std::abort();
  return 0;
}
