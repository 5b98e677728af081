/*
 * Starts the worker only once the window is shown, and takes both down in the reverse order.
 */
#include "tests/routed_demo/veltrane_harness.hpp"

#include <gtk/gtk.h>

#include "routed_demo/veltrane.hpp"

namespace Tolvering_Test {

Veltrane_Program::Veltrane_Program(const Counter_Demo::Internal::Count_Settings& settings)
    : Counter_Program_Parts(settings, Veltrane::Quit) {
  Show_Window();
  Start_Worker(Veltrane::Counter);
}

Veltrane_Program::~Veltrane_Program() {
  Monitor().Quit();
  // Joining at once could wait forever: a worker inside a routed request goes on only after this
  // thread has served it.
  Veltrane::Internal::Serve_Requests_Until(
      [this] { return Worker_Ended() && !Veltrane::Internal::End_Of_Run_Pending(); });
  Join_Worker();
  Destroy_Window();
  while (gtk_events_pending()) gtk_main_iteration();
}

bool Veltrane_Program::Run_Main_With(const std::function<void()>& action) {
  return Tolvering_Test::Run_Main_With(action, {g_idle_add, g_timeout_add});
}

}
