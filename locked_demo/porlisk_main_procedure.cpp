// The main procedure of porlisk.
#include <gtk/gtk.h>

#include <exception>
#include <thread>

#include "locked_demo/porlisk.hpp"
#include "routed_demo/counter_window.hpp"
#include "runtime/named_thread.hpp"

namespace Porlisk {

namespace {

void Run_Program(int& Argc, char**& Argv) {
  gtk_set_locale();
  Internal::Init_Threads();
  Counter_Demo::Init_Toolkit(Argc, Argv);
  Counter_Demo::Init_GUI();
  {
    // gtk_main gives the lock up while it waits for events and takes it to
    // dispatch them; it returns with the lock held.
    const Internal::Gdk_Lock lock;
    gtk_main();
  }
  Counter_Demo::Raise_Main_Loop_Failure();
}

}  // namespace

int Main_Procedure(int& Argc, char**& Argv,
                   const Counter_Demo::Internal::Count_Settings& Settings) {
  std::exception_ptr failure;
  try {
    // An error up to the start of the worker is not handled here: it gets
    // only the final report.
    Counter_Demo::Counter_Monitor monitor;
    const Counter_Demo::Monitor_Binding binding(monitor);
    Counter_Demo::Global_Window = nullptr;
    std::thread worker = Runtime::Named_Thread(
        "counter", [&monitor, &Settings] { Counter(monitor, Settings); });
    try {
      Run_Program(Argc, Argv);
    } catch (...) {
      // Whatever raised it, the lock is not held here: its scope has been
      // left. A worker that waits for it can finish its step.
      failure = std::current_exception();
      Counter_Demo::Report_Error(failure);
      monitor.Quit();
    }
    worker.join();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (!failure) return 0;
  Counter_Demo::Report_Unhandled(failure);
  return 1;
}

}  // namespace Porlisk
