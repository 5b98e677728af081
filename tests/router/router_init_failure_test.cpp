// An Init whose period does not fit: Constraint_Error, the thread recorded
// all the same, and no timer installed, then or by a later Init.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>

#include "router/gtk_main_router.hpp"
#include "router/router_state.hpp"

namespace {
std::atomic<int> Timers_Installed{0};
}

extern "C" guint gtk_timeout_add_full(guint32 interval, GtkFunction function,
                                      GtkCallbackMarshal marshal, gpointer data,
                                      GDestroyNotify destroy) {
  using Real = guint (*)(guint32, GtkFunction, GtkCallbackMarshal, gpointer, GDestroyNotify);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "gtk_timeout_add_full"));
  ++Timers_Installed;
  return real(interval, function, marshal, data, destroy);
}

namespace {

namespace Router = Gtk::Main::Router;

bool Ran = false;
void Mark_Ran() { Ran = true; }

TEST(Router_Init_Failure, ABadPeriodRecordsTheThreadButInstallsNoTimer) {
  EXPECT_THROW(Router::Init(std::chrono::microseconds(-500), 4711), Runtime::Constraint_Error);
  EXPECT_TRUE(Router::Internal::Is_GUI_Thread());
  EXPECT_EQ(Router::Internal::GPS_Port(), 4711);
  EXPECT_EQ(Timers_Installed, 0);

  Router::Request(&Mark_Ran);
  EXPECT_TRUE(Ran);

  Router::Init(std::chrono::milliseconds(200), 50000);
  EXPECT_EQ(Timers_Installed, 0);
  EXPECT_EQ(Router::Internal::GPS_Port(), 50000);
}

}  // namespace
