/*
 * Records where an error was raised. Each error constructor passes its own return address to
 * Error, which takes a backtrace and keeps it from the frame with that address on, so that the
 * stack starts at the raiser and not in the capturing code.
 */
#include "tolvering/runtime/errors.hpp"

#include <execinfo.h>

#include <utility>

namespace Runtime {

namespace {

// A fresh backtrace from the frame that `select_first` picks on.
template <typename Select>
Call_Stack Captured(Select select_first) noexcept {
  // The 16 extra slots make up for frames dropped before first, so that a deep stack can still
  // fill Capacity.
  std::array<void*, Call_Stack::Capacity + 16> raw{};
  const int found = ::backtrace(raw.data(), static_cast<int>(raw.size()));
  const std::size_t first = select_first(raw.data(), static_cast<std::size_t>(found));
  std::array<void*, Call_Stack::Capacity> kept{};
  std::size_t count = 0;
  for (std::size_t i = first; i < static_cast<std::size_t>(found) && count < kept.size(); ++i) {
    kept[count++] = raw[i];
  }
  return Call_Stack::Of(kept, count);
}

}

Call_Stack Call_Stack::Of(const std::array<void*, Capacity>& addresses, std::size_t count) noexcept {
  Call_Stack stack;
  stack.addresses_ = addresses;
  stack.count_ = count;
  return stack;
}

Call_Stack Call_Stack::Here() noexcept { return From(__builtin_return_address(0)); }

Call_Stack Call_Stack::From(const void* return_address) noexcept {
  return Captured([return_address](void* const* raw, std::size_t found) {
    for (std::size_t i = 0; i < found; ++i) {
      if (raw[i] == return_address) return i;
    }
    // With no match the trace is kept from its first frame, the capturing functions included,
    // rather than lost.
    return std::size_t{0};
  });
}

Error::Error(std::string Message, const void* raiser)
    : message_(std::move(Message)), stack_(Call_Stack::From(raiser)) {}

#define TOLVERING_DEFINE_ERROR(Class_Name) \
  Class_Name::Class_Name(std::string Message)                \
      : Error(std::move(Message), __builtin_return_address(0)) {}

TOLVERING_DEFINE_ERROR(Program_Error)
TOLVERING_DEFINE_ERROR(Constraint_Error)
TOLVERING_DEFINE_ERROR(Use_Error)
TOLVERING_DEFINE_ERROR(Dereference_Error)
TOLVERING_DEFINE_ERROR(Socket_Error)

}
