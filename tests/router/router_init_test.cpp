// Init: the conversion of the period, the timer it installs, and a second
// Init that changes only the IDE port.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "tolvering/router/gtk_main_router.hpp"
#include "router/router_state.hpp"
#include "router/timer_interval.hpp"
#include "tests/router/timer_spy.hpp"

namespace {

namespace Router = Gtk::Main::Router;
using Tolvering_Test::Last_Timer_Interval;
using Tolvering_Test::Timers_Installed;
using std::chrono::nanoseconds;

struct Period_Case {
  const char* label;
  nanoseconds period;
  bool valid;
  // Compared only when valid is true; the rows that expect an exception carry a 0 that is not
  // read.
  std::uint32_t milliseconds;
};

TEST(Router_Init, PeriodToMilliseconds) {
  // The range counts after rounding: -0.0004 s becomes 0 ms and passes, while -0.0005 s would
  // become -1 and is refused. At the top, floats lie 0.5 s apart: 4294967.0 s gives 4294967000 ms,
  // which fits 32 bits, but 4294967.5 s gives 4294967500, above the limit of 4294967295.
  const Period_Case cases[] = {
      {"0.2 s", nanoseconds(200'000'000), true, 200},
      {"0.0005 s rounds up", nanoseconds(500'000), true, 1},
      {"0.0025 s lies just below 2.5 ms in single precision", nanoseconds(2'500'000), true, 2},
      {"0 s", nanoseconds(0), true, 0},
      {"0.0004 s", nanoseconds(400'000), true, 0},
      {"-0.0004 s", nanoseconds(-400'000), true, 0},
      {"-0.0005 s", nanoseconds(-500'000), false, 0},
      {"4294967.25 s is 4294967.0 in single precision",
       nanoseconds(4'294'967'250'000'000), true, 4'294'967'000u},
      {"4294967.3 s is 4294967.5 in single precision",
       nanoseconds(4'294'967'300'000'000), false, 0},
      {"1 s", nanoseconds(1'000'000'000), true, 1000},
      {"one hour", std::chrono::hours(1), true, 3'600'000},
  };
  for (const Period_Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.valid) {
      EXPECT_EQ(Router::Internal::To_Milliseconds(c.period), c.milliseconds);
    } else {
      EXPECT_THROW(Router::Internal::To_Milliseconds(c.period), Runtime::Constraint_Error);
    }
  }
}

// The single-precision rounding is correct even where a detour through
// double would land on the wrong side: every float near 0.0025 s and near
// 0.2 s, approached from both sides in nanoseconds.
TEST(Router_Init, SinglePrecisionRoundingIsNearest) {
  for (const std::int64_t centre : {2'500'000LL, 200'000'000LL, 1'000LL, 4'294'967'250'000'000LL}) {
    for (std::int64_t ns = centre - 300; ns <= centre + 300; ++ns) {
      const long double exact = static_cast<long double>(ns) / 1e9L;
      const float got = Router::Internal::To_Single_Seconds(nanoseconds(ns));
      const long double error = std::abs(static_cast<long double>(got) - exact);
      // Checking the two adjacent floats is enough, since floats further away have larger errors.
      // The comparison admits equality because of ties: 4294967.25 s lies exactly 0.25 s from both
      // 4294967.0 and 4294967.5.
      for (const float neighbour : {std::nextafter(got, -INFINITY), std::nextafter(got, INFINITY)}) {
        ASSERT_LE(error, std::abs(static_cast<long double>(neighbour) - exact)) << ns;
      }
    }
  }
}

TEST(Router_Init, InstallsOneTimerWithThePeriodAndASecondInitChangesOnlyThePort) {
  // Holds only while no earlier test in this process has called Init; the tests above use just the
  // conversion functions.
  ASSERT_FALSE(Router::Internal::Is_Initialized());
  EXPECT_THROW(Router::Init(std::chrono::milliseconds(200), -1), Runtime::Constraint_Error);
  // A refused port leaves the router uninitialised, so the next Init still counts as the first and
  // installs the timer.
  ASSERT_FALSE(Router::Internal::Is_Initialized());

  Router::Init(std::chrono::milliseconds(200), 50000);
  EXPECT_EQ(Timers_Installed, 1);
  EXPECT_EQ(Last_Timer_Interval, 200u);
  EXPECT_EQ(Router::Internal::GPS_Port(), 50000);
  EXPECT_TRUE(Router::Internal::Is_GUI_Thread());

  // Calling from another thread shows that a later Init does not move the GUI role to its caller.
  // The periods 7 and 9 differ from 200, so a replaced timer would show in the interval.
  std::thread other([] {
    Router::Init(std::chrono::milliseconds(7), 50123);
    EXPECT_FALSE(Router::Internal::Is_GUI_Thread());
  });
  // Joined before the last Init, so that the port expected below is certain to be the one set
  // last.
  other.join();
  Router::Init(std::chrono::milliseconds(9), 2147483647);

  EXPECT_EQ(Timers_Installed, 1);
  EXPECT_EQ(Last_Timer_Interval, 200u);
  EXPECT_EQ(Router::Internal::GPS_Port(), 2147483647);
  EXPECT_TRUE(Router::Internal::Is_GUI_Thread());
}

}
