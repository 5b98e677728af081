// The error classes of the library and the call stack that each of them
// records where it is raised. Any thread may raise and catch them.
//
// Defines: Call_Stack, Error (the common root) and the five errors
// Program_Error, Constraint_Error, Use_Error, Dereference_Error, Socket_Error.
#pragma once

#include <array>
#include <cstddef>
#include <exception>
#include <span>
#include <string>

namespace Runtime {

// The return addresses of the active calls, innermost first, captured
// without touching the heap.
class Call_Stack {
 public:
  static constexpr std::size_t Capacity = 64;

  // The stack of Here's caller, innermost first.
  [[gnu::noinline]] static Call_Stack Here() noexcept;

  // The same stack from the frame that returns to `return_address` on:
  // the frames of the capturing code are left out, however the compiler
  // arranged them. The whole stack when that frame is not found.
  [[gnu::noinline]] static Call_Stack From(const void* return_address) noexcept;

  std::span<void* const> Addresses() const noexcept {
    return {addresses_.data(), count_};
  }

  static Call_Stack Of(const std::array<void*, Capacity>& addresses, std::size_t count) noexcept;

 private:
  std::array<void*, Capacity> addresses_{};
  std::size_t count_ = 0;
};

// Root of the library's errors: a name, an optional message and the call
// stack of the code that raised it.
class Error : public std::exception {
 public:
  const char* what() const noexcept override { return message_.c_str(); }
  virtual const char* Name() const noexcept = 0;
  const std::string& Message() const noexcept { return message_; }
  const Call_Stack& Stack() const noexcept { return stack_; }

 protected:
  // Records the stack from the code that constructs the derived error on;
  // `raiser` is the derived constructor's return address.
  Error(std::string Message, const void* raiser);

 private:
  std::string message_;
  Call_Stack stack_;
};

#define TOLVERING_DECLARE_ERROR(Class_Name)                              \
  class Class_Name : public Error {                                     \
   public:                                                              \
    /* Out of line, so that its return address is in the raiser. */     \
    [[gnu::noinline]] explicit Class_Name(std::string Message = {});    \
    const char* Name() const noexcept override { return #Class_Name; }  \
  }

// A routed request made before the router was initialised, and the like.
TOLVERING_DECLARE_ERROR(Program_Error);
// A violated range or index, a missing object, a value that is not finite.
TOLVERING_DECLARE_ERROR(Constraint_Error);
// An operation used on an argument it is not meant for.
TOLVERING_DECLARE_ERROR(Use_Error);
// The toolkit answered null where a value was required.
TOLVERING_DECLARE_ERROR(Dereference_Error);
// A failure of the TCP link.
TOLVERING_DECLARE_ERROR(Socket_Error);

#undef TOLVERING_DECLARE_ERROR

}
