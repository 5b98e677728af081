// libFuzzer target for the trace window's clipboard-address parser: for any
// text, the counting pass and the reading pass agree item for item with a
// plain reading of the item grammar, the reading pass never fails on the
// counted items, and one item more than counted fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "router/trace_parsers.hpp"
#include "tolvering/runtime/errors.hpp"

namespace {

namespace Parsers = Gtk::Main::Router::Internal;
using Parsers::Code_Address;

// The items as the grammar reads them: blanks, then "0x" and at least one
// hexadecimal digit, until the first place where no item follows.
std::vector<Code_Address> Plain_Reading(std::string_view text) {
  std::vector<Code_Address> items;
  std::size_t at = 0;
  for (;;) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (text.substr(at, 2) != "0x") return items;
    std::size_t end = at + 2;
    Code_Address value = 0;
    for (; end < text.size(); ++end) {
      const char c = text[end];
      unsigned digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<unsigned>(c - 'a') + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<unsigned>(c - 'A') + 10;
      } else {
        break;
      }
      value = (value << 4) | digit;
    }
    if (end == at + 2) return items;
    items.push_back(value);
    at = end;
  }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<Code_Address> expected = Plain_Reading(text);
  const std::size_t count = Parsers::Count_Items(text);
  if (count != expected.size()) std::abort();

  std::vector<Code_Address> read(count + 1);
  Parsers::Read_Items(text, std::span<Code_Address>(read.data(), count));
  for (std::size_t i = 0; i < count; ++i) {
    if (read[i] != expected[i]) std::abort();
  }
  bool failed = false;
  try {
    Parsers::Read_Items(text, read);
  } catch (const Runtime::Constraint_Error&) {
    failed = true;
  }
  if (!failed) std::abort();
  return 0;
}
