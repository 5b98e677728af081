#include "runtime/errors.hpp"

#include <execinfo.h>

#include <utility>

namespace Runtime {

Call_Stack Call_Stack::Here(int Skip) noexcept {
  // backtrace() lists Here itself first; the caller asked to lose Skip more.
  std::array<void*, Capacity + 8> raw{};
  const int found = ::backtrace(raw.data(), static_cast<int>(raw.size()));
  Call_Stack stack;
  for (int i = 1 + Skip; i < found && stack.count_ < Capacity; ++i) {
    stack.addresses_[stack.count_++] = raw[static_cast<std::size_t>(i)];
  }
  return stack;
}

// Frames left out: Error's constructor and the derived constructor.
Error::Error(std::string Message)
    : message_(std::move(Message)), stack_(Call_Stack::Here(2)) {}

#define TOLVERING_DEFINE_ERROR(Class_Name) \
  Class_Name::Class_Name(std::string Message) : Error(std::move(Message)) {}

TOLVERING_DEFINE_ERROR(Program_Error)
TOLVERING_DEFINE_ERROR(Constraint_Error)
TOLVERING_DEFINE_ERROR(Use_Error)
TOLVERING_DEFINE_ERROR(Dereference_Error)
TOLVERING_DEFINE_ERROR(Socket_Error)

}  // namespace Runtime
