// The main procedure that both counter programs share, around their own
// steps: the worker's body, the run of the program from the toolkit's
// initialisation to the end of gtk_main, what the main thread does for the
// worker after an error, and the program's Quit, which the window's
// handlers call. Main thread only, which becomes the GUI thread.
#pragma once

#include <functional>

#include "routed_demo/counter_program.hpp"
#include "routed_demo/counter_window.hpp"

namespace Counter_Demo {

namespace Internal {

// The body of a program's worker thread "counter".
using Counter_Body = void(Counter_Monitor& monitor, const Count_Settings& settings) noexcept;

struct Program_Steps {
  Counter_Body* counter;
  // From the toolkit's initialisation to the return of gtk_main, the kept
  // failure of a handler raised; on the main thread, the worker running.
  void (*run_program)(int& argc, char**& argv);
  // After an error of run_program, once the worker has been told to quit
  // and before it is joined: whatever the worker needs from the main thread
  // to see the quit request and end; worker_ended answers whether it has.
  void (*wait_after_error)(const std::function<bool()>& worker_ended);
  // Bound for the window's handlers while the main procedure runs.
  Quit_Procedure* quit;
};

}

// The main procedure of both programs: monitor, binding of the monitor and
// steps.quit for the window, the worker thread "counter" and
// steps.run_program; the exit status, 0 after Quit, 1 after an error (both
// reports written).
int Run_Main_Procedure(int& argc, char**& argv, const Internal::Count_Settings& settings,
                       const Internal::Program_Steps& steps);

}
