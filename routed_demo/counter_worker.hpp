// The course of both programs' worker thread `Counter` through the monitor:
// wait for a start, count with the checks of each step, end the run, until
// a quit request; the programs pass in how they change the window.
// The worker's own thread only.
#pragma once

#include "routed_demo/counter_monitor.hpp"
#include "routed_demo/counter_program.hpp"

namespace Counter_Demo {

namespace Internal {

// How a program's worker changes the window. An error raised by one ends
// the worker without a report.
struct Counter_Changes {
  // " Stop " on the Run button: a run has started.
  void (*show_start)();
  void (*show_count)(int count);
  // The end of a run: must call monitor.Finished, in whatever order with
  // its changes the program's Run handler needs.
  void (*show_end_of_run)(Counter_Monitor& monitor);
};

}

// Runs until the worker has seen a quit request, and calls monitor.Finished
// before it ends on every path, errors of changes included.
void Run_Counter(Counter_Monitor& monitor, const Internal::Count_Settings& settings,
                 const Internal::Counter_Changes& changes) noexcept;

}
