// An Init whose period does not fit: Constraint_Error, the thread recorded
// all the same, and no timer installed, then or by a later Init.
#include <gtest/gtest.h>
#include "tolvering/router/gtk_main_router.hpp"
#include "router/router_state.hpp"
#include "tests/router/timer_spy.hpp"

namespace {

namespace Router = Gtk::Main::Router;
using Tolvering_Test::Timers_Installed;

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

}
