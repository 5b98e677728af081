#include "tolvering/runtime/exception_information.hpp"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <typeinfo>

#include "tolvering/runtime/errors.hpp"

namespace Runtime {
namespace {

struct Described {
  std::string name;
  std::string message;
  std::span<void* const> addresses;
};

std::string Demangled(const std::type_info* type) {
  if (type == nullptr) return "unknown exception";
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type->name());
}

// The stack lives in the exception object, which `Occurrence` keeps alive
// for as long as the caller holds it.
Described Describe(const std::exception_ptr& Occurrence) {
  if (!Occurrence) return {"no exception", {}, {}};
  try {
    std::rethrow_exception(Occurrence);
  } catch (const Error& error) {
    return {error.Name(), error.Message(), error.Stack().Addresses()};
  } catch (const std::exception& error) {
    return {Demangled(&typeid(error)), error.what(), {}};
  } catch (...) {
    return {Demangled(abi::__cxa_current_exception_type()), {}, {}};
  }
}

}  // namespace

std::string Exception_Name(const std::exception_ptr& Occurrence) {
  return Describe(Occurrence).name;
}

std::string Exception_Information(const std::exception_ptr& Occurrence) {
  const Described described = Describe(Occurrence);
  std::string text = "Exception name: " + described.name + "\n";
  if (!described.message.empty()) {
    text += "Message: " + described.message + "\n";
  }
  text += "Call stack traceback locations:\n";
  bool first = true;
  for (void* address : described.addresses) {
    char image[2 + 16 + 1];
    std::snprintf(image, sizeof image, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
    if (!first) text += ' ';
    text += image;
    first = false;
  }
  text += '\n';
  return text;
}

}  // namespace Runtime
