/*
 * Formats into temporary storage, a stack array or a malloc'd block, and leaves the result in a
 * std::string, so callers have nothing to free.
 */
#include "runtime/text_images.hpp"

#include <cxxabi.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <memory>

namespace Runtime::Internal {

void Append_Address(std::string& text, std::uint64_t value) {
  // Sixteen hexadecimal digits hold any 64-bit value, so to_chars cannot run out of room.
  std::array<char, 16> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16);
  text += "0x";
  text.append(digits.data(), result.ptr);
}

std::string Demangled(const char* mangled) {
  int status = 0;
  // __cxa_demangle answers with malloc'd memory.
  const std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

}
