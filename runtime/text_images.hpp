// The images of machine values that the run-time layer writes into its
// texts: a code address as "0x" and lower-case hexadecimal, and a C++
// name demangled. Internal to the run-time layer. Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace Runtime::Internal {

// Appends "0x" and Value in lower-case hexadecimal without leading zeros.
void Append_Address(std::string& text, std::uint64_t value);

// The demangled form of a mangled C++ name (a symbol or a type's name()),
// or the name unchanged when the demangler does not read it.
std::string Demangled(const char* mangled);

}
