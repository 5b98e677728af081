#include "routed_demo/counter_main_procedure.hpp"

#include <atomic>
#include <exception>
#include <thread>

#include "routed_demo/counter_monitor.hpp"
#include "routed_demo/counter_window.hpp"
#include "tolvering/runtime/named_thread.hpp"

namespace Counter_Demo {

int Run_Main_Procedure(int& Argc, char**& Argv, const Internal::Count_Settings& Settings,
                       const Internal::Program_Steps& Steps) {
  std::exception_ptr failure;
  try {
    // An error up to the start of the worker is not handled here: it gets
    // only the final report.
    Counter_Monitor monitor;
    const Monitor_Binding binding(monitor);
    Global_Window = nullptr;
    std::atomic<bool> worker_ended{false};
    std::thread worker =
        Runtime::Named_Thread("counter", [&monitor, &Settings, &worker_ended, &Steps] {
          Steps.Counter(monitor, Settings);
          worker_ended.store(true);
        });
    try {
      Steps.Run_Program(Argc, Argv);
    } catch (...) {
      failure = std::current_exception();
      Report_Error(failure);
      monitor.Quit();
      Steps.Wait_After_Error([&worker_ended] { return worker_ended.load(); });
    }
    worker.join();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (!failure) return 0;
  Report_Unhandled(failure);
  return 1;
}

}  // namespace Counter_Demo
