// Symbolic traceback: turns code addresses of the running process into text
// with one line per address naming the subprogram, the source file and the
// line, read from the process's own executable and libraries. Any thread.
//
// Defines: Symbolic_Traceback (and, from subprogram_name.hpp,
// Subprogram_Name).
#pragma once

#include <span>
#include <string>

#include "tolvering/runtime/subprogram_name.hpp"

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
//   with MODULE the loaded file and OFFSET the address less its load bias
//   (`addr2line -e MODULE` of OFFSET - 1 names the call);
//   no symbol either: NAME is ??;
//   an address in no loaded executable, library or vDSO (heap, stack, a
//   mapped data file, nothing): 0xADDR in ?? at ??:0
// These lines keep the form, and since ?? names no source file, nobody
// takes them for a source location.
//
// The text is empty when the program's own executable cannot be found (no
// process map to read, or the executable's file cannot be opened).
//
// What the answer needs is read once and kept for the life of the process:
// the process map, and for each module when an address first falls in it
// its symbols and the address ranges of its compilation units, and for each
// unit when an address first falls in it a sorted index of its
// subprograms (inlined ones included) and of its line table. A later call
// on the same code costs only the look-ups. Libraries loaded or unloaded
// since the last call (dlopen, dlclose) are noticed by the dynamic linker's
// counters and the map is read again; the indexes of modules still loaded
// are kept. Concurrent calls are safe: the first reader of a module or unit
// builds its index under an exclusive lock, and calls that find everything
// built resolve their addresses at the same time under a shared one.
// Debugging information is looked for only in local files (the module
// itself, its build-id and debug-link files), never over the network,
// whatever the debuginfod variables of the environment say: the trace
// window calls this on the GUI thread.
std::string Symbolic_Traceback(std::span<void* const> addresses);

}
