// The main procedure of veltrane.
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

#include "routed_demo/counter_window.hpp"
#include "routed_demo/veltrane.hpp"
#include "runtime/named_thread.hpp"

namespace Veltrane {

namespace Router = Gtk::Main::Router;

namespace {

constexpr auto Router_Period = std::chrono::milliseconds(200);
constexpr int GPS_Port = 50000;

void Run_Program(int& Argc, char**& Argv) {
  gtk_set_locale();
  Counter_Demo::Init_Toolkit(Argc, Argv);
  Router::Init(Router_Period, GPS_Port);
  Counter_Demo::Init_GUI();
  gtk_main();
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
    std::atomic<bool> worker_ended{false};
    std::thread worker = Runtime::Named_Thread("counter", [&monitor, &Settings, &worker_ended] {
      Counter(monitor, Settings);
      worker_ended.store(true);
    });
    try {
      Run_Program(Argc, Argv);
    } catch (...) {
      failure = std::current_exception();
      Counter_Demo::Report_Error(failure);
      monitor.Quit();
      // When the main loop has ended through an error, the worker may be
      // waiting in a synchronous request that only the router's timer can
      // serve: joining now would wait forever. The main loop runs on until
      // the worker has seen the quit request and ended.
      Internal::Serve_Requests_Until([&worker_ended] { return worker_ended.load(); });
    }
    worker.join();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (!failure) return 0;
  Counter_Demo::Report_Unhandled(failure);
  return 1;
}

}  // namespace Veltrane
