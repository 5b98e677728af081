#include "tests/router/timer_spy.hpp"

#include <dlfcn.h>
#include <gtk/gtk.h>

namespace Tolvering_Test {

std::atomic<int> Timers_Installed{0};
std::atomic<guint32> Last_Timer_Interval{0};

}

// Defined in the test binary, this takes the place of the toolkit's
// function for our code linked into it; it records the call and passes it
// on to the real one.
extern "C" guint gtk_timeout_add_full(guint32 interval, GtkFunction function,
                                      GtkCallbackMarshal marshal, gpointer data,
                                      GDestroyNotify destroy) {
  using Real = guint (*)(guint32, GtkFunction, GtkCallbackMarshal, gpointer, GDestroyNotify);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "gtk_timeout_add_full"));
  ++Tolvering_Test::Timers_Installed;
  Tolvering_Test::Last_Timer_Interval = interval;
  return real(interval, function, marshal, data, destroy);
}
