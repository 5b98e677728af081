// The text that describes an exception: its name, its message and the call
// stack where it was raised. Any thread.
#pragma once

#include <exception>
#include <string>

namespace Runtime {

// "Exception name: NAME\n", then "Message: MESSAGE\n" when there is a
// message, then "Call stack traceback locations:\n" and the addresses as
// 0x... separated by single blanks, and a line feed. Errors of this library
// give their own name and recorded stack; any other exception gives its
// demangled type name, its what() and no addresses.
std::string Exception_Information(const std::exception_ptr& occurrence);

// The name alone, as the text above gives it.
std::string Exception_Name(const std::exception_ptr& occurrence);

}
