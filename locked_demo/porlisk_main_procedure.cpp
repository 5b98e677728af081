#include <gtk/gtk.h>

#include <functional>

#include "locked_demo/porlisk.hpp"
#include "routed_demo/counter_main_procedure.hpp"
#include "routed_demo/counter_window.hpp"

namespace Porlisk {

namespace {

void Run_Program(int& argc, char**& argv) {
  gtk_set_locale();
  Internal::Init_Threads();
  Counter_Demo::Init_Toolkit(argc, argv);
  Counter_Demo::Init_GUI();
  {
    // gtk_main gives the lock up while it waits for events and takes it to
    // dispatch them; it returns with the lock held.
    const Internal::Gdk_Lock lock;
    gtk_main();
  }
  Counter_Demo::Raise_Main_Loop_Failure();
}

// Whatever made Run_Program fail, the lock is not held after it: its scope
// has been left. A worker that waits for the lock can finish its step and
// see the quit request without help from the main thread.
void Nothing_To_Serve(const std::function<bool()>&) {}

}

int Main_Procedure(int& argc, char**& argv,
                   const Counter_Demo::Internal::Count_Settings& settings) {
  static constexpr Counter_Demo::Internal::Program_Steps steps{Counter, Run_Program,
                                                               Nothing_To_Serve, Quit};
  return Counter_Demo::Run_Main_Procedure(argc, argv, settings, steps);
}

}
