// Test support: records the timers that code in the test binary installs
// with gtk_timeout_add_full, which timer_spy.cpp stands in for.
#pragma once

#include <glib.h>

#include <atomic>

namespace Tolvering_Test {

extern std::atomic<int> Timers_Installed;
extern std::atomic<guint32> Last_Timer_Interval;

}
