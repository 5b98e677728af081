#include "tests/support/main_loop.hpp"

#include <gtk/gtk.h>


namespace Tolvering_Test {

bool Run_Main_Loop_Until(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
  // A short timer of our own makes sure the blocking iteration wakes up
  // even when nothing else is scheduled.
  const guint wake_up = g_timeout_add(1, [](gpointer) -> gboolean { return TRUE; }, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + bound;
  bool done = condition();
  while (!done && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
    done = condition();
  }
  g_source_remove(wake_up);
  return done;
}

}
