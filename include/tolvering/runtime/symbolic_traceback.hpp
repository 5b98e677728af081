// Symbolic traceback: turns code addresses of the running process into text
// with one line per address naming the subprogram, the source file and the
// line, read from the process's own executable and libraries. Any thread.
//
// Defines: Symbolic_Traceback, Subprogram_Name.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace Runtime {

// One line per address, in the order given, each ended by a line feed:
//
//   0xADDR in NAME at FILE:LINE
//
// ADDR is the address as given, in lower-case hexadecimal without leading
// zeros; the four fields are separated by exactly one blank each, and NAME
// holds no blank, so that a reader that skips four blanks lands on FILE and
// finds the line number after the first colon that follows it. FILE is the
// source path from the debugging information, completed with the
// compilation directory when relative (as addr2line prints it); LINE is
// decimal.
//
// Every address is read as a return address, which is what a call stack
// holds: the subprogram and line are those of address - 1, the call
// instruction, so a frame names the line of the call and not the one after
// it. (An entry address of a function therefore names the code before it;
// pass entry + 1 to name the function itself.)
//
// NAME is the innermost subprogram at that place, an inlined one included
// (the one the line lies in), as Subprogram_Name writes it: demangled from
// its linkage name or symbol; a function without either (internal linkage,
// inlined) gets its namespaces and classes from the debugging information,
// a closure type there being written {lambda}. addr2line agrees when given
// the file-relative address: address - 1 less the module's load bias.
// When part of the answer is missing:
//   no line information (a library without debugging information):
//     0xADDR in NAME at ??:0 (MODULE+0xOFFSET)
//   with MODULE the mapped file and OFFSET the address less its load bias
//   (`addr2line -e MODULE` of OFFSET - 1 names the call);
//   no symbol either: NAME is ??;
//   an address in no mapped file (heap, stack, nothing): 0xADDR in ?? at ??:0
// These lines keep the form, and since ?? names no source file, nobody
// takes them for a source location.
//
// The text is empty when the program's own executable cannot be found (no
// process map to read, or the executable's file cannot be opened). Each
// call opens its own session on the process's map and its files and
// closes it at the end, so concurrent calls share nothing and need no lock;
// one call resolves all its addresses with that one session.
std::string Symbolic_Traceback(std::span<void* const> Addresses);

// The blank-free form of a demangled C++ name as NAME above uses it: the
// qualified name without parameter list, qualifiers, return type and
// "[clone ...]" suffixes; a blank that remains inside it (template
// arguments, "(anonymous namespace)", "operator new") is dropped next to
// punctuation and becomes an underscore between two words:
//   "int Ns::Twice<int>(int)"                 -> "Ns::Twice<int>"
//   "(anonymous namespace)::Run() const"      -> "(anonymous_namespace)::Run"
//   "std::vector<int, std::allocator<int> >::push_back(int const&)"
//                         -> "std::vector<int,std::allocator<int>>::push_back"
// A name that is not C++ passes through with the same blank rule.
std::string Subprogram_Name(std::string_view Demangled);

}  // namespace Runtime
