// Recognising the IDE's prompt, "GPS>> ", in the bytes of its replies, one
// byte at a time. Pure, no sockets: any thread, one reader per stream.
//
// Defines GPS_Prompt, Prompt_Reader and Prompt_End.
#pragma once

#include <cstddef>
#include <string_view>

namespace Gtk::Main::Router::Internal {

// Ends every reply of the IDE.
inline constexpr std::string_view GPS_Prompt = "GPS>> ";

// Finds the first occurrence of GPS_Prompt in a byte stream fed to it one
// byte at a time, so that its owner never takes a byte beyond the prompt
// out of the stream. The rule falls back to the start of the prompt on a
// mismatch, or to just past its 'G' when the mismatching byte is a 'G';
// that is exact because 'G' occurs nowhere else in the prompt.
class Prompt_Reader {
 public:
  // Takes the next byte of the stream; answers true when it completes the
  // prompt. The reader then starts afresh for the next reply.
  bool Feed(char byte) noexcept;

  // How many leading bytes of the prompt the bytes so far end with (0 .. 5).
  std::size_t Matched() const noexcept { return index_ - 1; }

 private:
  std::size_t index_ = 1;  // 1-based position in GPS_Prompt of the byte expected next
};

// The number of bytes of `bytes` up to and including the first prompt, or
// npos when no prompt completes within them.
std::size_t Prompt_End(std::string_view bytes) noexcept;

}
