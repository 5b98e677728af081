/*
 * Matches the prompt bytewise from one saved position; Prompt_End runs a fresh reader over a whole
 * text.
 */
#include "router/prompt_reader.hpp"

namespace Gtk::Main::Router::Internal {

bool Prompt_Reader::Feed(char byte) noexcept {
  if (byte == GPS_Prompt[index_ - 1]) {
    if (index_ == GPS_Prompt.size()) {
      index_ = 1;
      return true;
    }
    ++index_;
  } else if (index_ > 1) {
    // In "GPS>GPS>> " the second 'G' sets 2, so the prompt still completes.
    index_ = byte == GPS_Prompt[0] ? 2 : 1;
  }
  return false;
}

std::size_t Prompt_End(std::string_view bytes) noexcept {
  Prompt_Reader reader;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (reader.Feed(bytes[i])) return i + 1;
  }
  return std::string_view::npos;
}

}
