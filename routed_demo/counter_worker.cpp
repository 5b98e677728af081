#include "routed_demo/counter_worker.hpp"

#include <thread>

namespace Counter_Demo {
namespace {

// One run of the count, after the start has been shown. Answers whether the
// worker has seen a quit request and must leave for good.
bool Count(Counter_Monitor& monitor, const Internal::Count_Settings& settings,
           const Internal::Counter_Changes& changes) {
  for (int i = settings.first; i <= settings.last; ++i) {
    // Both checks come before the step's change, the quit check first: a
    // request made during a step takes effect at the top of the next one.
    if (monitor.Check_If_Quit()) return true;
    if (monitor.Check_If_Stop()) return false;
    changes.show_count(i);
    std::this_thread::sleep_for(settings.step);
  }
  return false;
}

}

void Run_Counter(Counter_Monitor& monitor, const Internal::Count_Settings& settings,
                 const Internal::Counter_Changes& changes) noexcept {
  try {
    for (;;) {
      monitor.Wait_For_Start();
      if (monitor.Check_If_Quit()) break;
      changes.show_start();
      if (Count(monitor, settings, changes)) break;
      changes.show_end_of_run(monitor);
    }
    monitor.Finished();
  } catch (...) {
    // An error ends the worker without a report; Finished first, so that
    // no Quit waits for it.
    try {
      monitor.Finished();
    } catch (...) {
    }
  }
}

}
