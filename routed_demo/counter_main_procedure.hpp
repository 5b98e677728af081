// The main procedure that both counter programs share, around their own
// steps: the worker's body, the run of the program from the toolkit's
// initialisation to the end of gtk_main, and what the main thread does for
// the worker after an error. Main thread only, which becomes the GUI thread.
#pragma once

#include <functional>

#include "routed_demo/counter_program.hpp"

namespace Counter_Demo {

class Counter_Monitor;

namespace Internal {

// The body of a program's worker thread "counter".
using Counter_Body = void(Counter_Monitor& Monitor, const Count_Settings& Settings) noexcept;

// The program-specific steps of a main procedure.
struct Program_Steps {
  Counter_Body* Counter;
  // From the toolkit's initialisation to the return of gtk_main, the kept
  // failure of a handler raised; on the main thread, the worker running.
  void (*Run_Program)(int& Argc, char**& Argv);
  // After an error of Run_Program, once the worker has been told to quit
  // and before it is joined: whatever the worker needs from the main thread
  // to see the quit request and end; Worker_Ended answers whether it has.
  void (*Wait_After_Error)(const std::function<bool()>& Worker_Ended);
};

}  // namespace Internal

// The main procedure of both programs: monitor, window binding, the worker
// thread "counter" and Steps.Run_Program; the exit status, 0 after Quit, 1
// after an error (both reports written).
int Run_Main_Procedure(int& Argc, char**& Argv, const Internal::Count_Settings& Settings,
                       const Internal::Program_Steps& Steps);

}  // namespace Counter_Demo
