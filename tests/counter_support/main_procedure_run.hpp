// Runs a counter program's main procedure in the test's process with its
// standard output and error captured, and checks the two reports of an
// error injected into its main loop. GUI thread only (the test's main
// thread), one main procedure at a time.
#pragma once

#include <string>

#include "routed_demo/counter_program.hpp"

namespace Tolvering_Test {

using Main_Procedure = int(int& argc, char**& argv,
                           const Counter_Demo::Internal::Count_Settings& settings);

struct Main_Procedure_Run {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// main with the arguments of a program called name and no options.
Main_Procedure_Run Run_Captured(Main_Procedure* main, const char* name,
                                const Counter_Demo::Internal::Count_Settings& settings);

// Both reports of Runtime::Program_Error("injected"): the exception
// information and an empty line on standard output, then the final report
// with the same information on standard error. Fatal failures end only this
// check: callers wrap it in ASSERT_NO_FATAL_FAILURE.
void Expect_Both_Reports_Of_Injected_Error(const Main_Procedure_Run& run);

}
