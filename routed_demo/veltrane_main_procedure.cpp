#include <gtk/gtk.h>

#include <chrono>

#include "routed_demo/counter_main_procedure.hpp"
#include "routed_demo/counter_window.hpp"
#include "routed_demo/veltrane.hpp"

namespace Veltrane {

namespace Router = Gtk::Main::Router;

namespace {

constexpr auto Router_Period = std::chrono::milliseconds(200);
constexpr int GPS_Port = 50000;

void Run_Program(int& argc, char**& argv) {
  gtk_set_locale();
  Counter_Demo::Init_Toolkit(argc, argv);
  Router::Init(Router_Period, GPS_Port);
  Counter_Demo::Init_GUI();
  gtk_main();
  Counter_Demo::Raise_Main_Loop_Failure();
}

}

int Main_Procedure(int& argc, char**& argv,
                   const Counter_Demo::Internal::Count_Settings& settings) {
  // When the main loop has ended through an error, the worker may be
  // waiting in a synchronous request that only the router's timer can
  // serve: joining it at once would wait forever. The main loop runs on
  // until the worker has seen the quit request and ended.
  static constexpr Counter_Demo::Internal::Program_Steps steps{
      Counter, Run_Program, Internal::Serve_Requests_Until, Quit};
  return Counter_Demo::Run_Main_Procedure(argc, argv, settings, steps);
}

}
