/*
 * Runs the worker thread beside the program's own main-thread steps and turns the outcome into an
 * exit status. The join comes before the monitor goes out of scope, whether run_program returned
 * or threw.
 */
#include "routed_demo/counter_main_procedure.hpp"

#include <atomic>
#include <exception>
#include <thread>

#include "routed_demo/counter_monitor.hpp"
#include "routed_demo/counter_window.hpp"
#include "tolvering/runtime/named_thread.hpp"

namespace Counter_Demo {

int Run_Main_Procedure(int& argc, char**& argv, const Internal::Count_Settings& settings,
                       const Internal::Program_Steps& steps) {
  std::exception_ptr failure;
  try {
    // An error up to the start of the worker is not handled here: it gets
    // only the final report.
    Counter_Monitor monitor;
    const Program_Binding binding(monitor, steps.quit);
    Global_Window = nullptr;
    std::atomic<bool> worker_ended{false};
    // The lambda holds references to monitor and worker_ended, so both must be declared before the
    // thread and outlive the join.
    std::thread worker =
        Runtime::Named_Thread("counter", [&monitor, &settings, &worker_ended, &steps] {
          steps.counter(monitor, settings);
          worker_ended.store(true);
        });
    try {
      steps.run_program(argc, argv);
    } catch (...) {
      failure = std::current_exception();
      Report_Error(failure);
      // Without this request the join below could block forever on a worker waiting for a start.
      monitor.Quit();
      steps.wait_after_error([&worker_ended] { return worker_ended.load(); });
    }
    worker.join();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (!failure) return 0;
  Report_Unhandled(failure);
  return 1;
}

}
