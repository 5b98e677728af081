// libFuzzer target for the IDE link's prompt reader: any byte stream, read
// as a run of replies, must end each reply exactly where a plain search
// finds the next prompt, and the reader's matched part must always be the
// longest end of the reply so far that begins the prompt.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "router/prompt_reader.hpp"

namespace {

using Gtk::Main::Router::Internal::GPS_Prompt;
using Gtk::Main::Router::Internal::Prompt_End;
using Gtk::Main::Router::Internal::Prompt_Reader;

// The longest k < 6 such that reply ends with the prompt's first k bytes.
std::size_t Longest_Prompt_Start(std::string_view reply) {
  for (std::size_t k = GPS_Prompt.size() - 1; k > 0; --k) {
    if (reply.ends_with(GPS_Prompt.substr(0, k))) return k;
  }
  return 0;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Prompt_Reader reader;
  std::size_t reply_start = 0;
  std::size_t next_prompt = bytes.find(GPS_Prompt);
  bool first = true;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool ended = reader.Feed(bytes[i]);
    const bool expected = next_prompt != std::string_view::npos && i + 1 == next_prompt + GPS_Prompt.size();
    if (ended != expected) __builtin_trap();
    if (ended) {
      if (first && Prompt_End(bytes) != i + 1) __builtin_trap();
      first = false;
      reply_start = i + 1;
      next_prompt = bytes.find(GPS_Prompt, reply_start);
      if (reader.Matched() != 0) __builtin_trap();
      continue;
    }
    const std::string_view reply = bytes.substr(reply_start, i + 1 - reply_start);
    if (reader.Matched() != Longest_Prompt_Start(reply)) __builtin_trap();
  }
  if (first && Prompt_End(bytes) != std::string_view::npos) __builtin_trap();
  return 0;
}
