// Subprogram names as a symbolic traceback writes them: a pure function of
// text that turns a demangled C++ name into one word without blanks. Any
// thread.
//
// Defines: Subprogram_Name.
#pragma once

#include <string>
#include <string_view>

namespace Runtime {

// The blank-free form of a demangled C++ name as the traceback's NAME uses
// it: the qualified name without parameter list, qualifiers, return type
// and "[clone ...]" suffixes; a blank that remains inside it (template
// arguments, "(anonymous namespace)", "operator new") is dropped next to
// punctuation and becomes an underscore between two words:
//   "int Ns::Twice<int>(int)"                 -> "Ns::Twice<int>"
//   "(anonymous namespace)::Run() const"      -> "(anonymous_namespace)::Run"
//   "std::vector<int, std::allocator<int> >::push_back(int const&)"
//                         -> "std::vector<int,std::allocator<int>>::push_back"
// A name that is not C++ passes through with the same blank rule; an empty
// result is "??". Takes time linear in the length of the text.
std::string Subprogram_Name(std::string_view demangled);

}
