/*
 * Turns a held exception into its name or a printable report. Both go through Describe, which
 * rethrows the exception to learn its type. Only an Error brings a call stack; for others the
 * traceback heading is followed by an empty line.
 */
#include "tolvering/runtime/exception_information.hpp"

#include <cxxabi.h>

#include <cstdint>
#include <span>
#include <typeinfo>

#include "runtime/text_images.hpp"
#include "tolvering/runtime/errors.hpp"

namespace Runtime {
namespace {

struct Described {
  std::string name;
  std::string message;
  std::span<void* const> addresses;
};

std::string Type_Name(const std::type_info* type) {
  // The C++ runtime gives no type for a foreign exception, one that C++ code did not throw.
  if (type == nullptr) return "unknown exception";
  return Internal::Demangled(type->name());
}

// The stack lives in the exception object, which `occurrence` keeps alive
// for as long as the caller holds it.
Described Describe(const std::exception_ptr& occurrence) {
  if (!occurrence) return {"no exception", {}, {}};
  try {
    std::rethrow_exception(occurrence);
  } catch (const Error& error) {
    return {error.Name(), error.Message(), error.Stack().Addresses()};
  } catch (const std::exception& error) {
    return {Type_Name(&typeid(error)), error.what(), {}};
  } catch (...) {
    // Inside the handler the runtime still knows the type of an object outside std::exception,
    // such as a thrown int, which has no message to read.
    return {Type_Name(abi::__cxa_current_exception_type()), {}, {}};
  }
}

}

std::string Exception_Name(const std::exception_ptr& occurrence) {
  return Describe(occurrence).name;
}

std::string Exception_Information(const std::exception_ptr& occurrence) {
  const Described described = Describe(occurrence);
  std::string text = "Exception name: " + described.name + "\n";
  if (!described.message.empty()) {
    text += "Message: " + described.message + "\n";
  }
  text += "Call stack traceback locations:\n";
  bool first = true;
  for (void* address : described.addresses) {
    if (!first) text += ' ';
    Internal::Append_Address(text, reinterpret_cast<std::uintptr_t>(address));
    first = false;
  }
  text += '\n';
  return text;
}

}
