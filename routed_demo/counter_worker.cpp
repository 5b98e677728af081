#include "routed_demo/counter_worker.hpp"

#include <thread>

namespace Counter_Demo {
namespace {

// One run of the count, after the start has been shown. Answers whether the
// worker has seen a quit request and must leave for good.
bool Count(Counter_Monitor& Monitor, const Internal::Count_Settings& Settings,
           const Internal::Counter_Changes& Changes) {
  for (int i = Settings.First; i <= Settings.Last; ++i) {
    // Both checks come before the step's change, the quit check first: a
    // request made during a step takes effect at the top of the next one.
    if (Monitor.Check_If_Quit()) return true;
    if (Monitor.Check_If_Stop()) return false;
    Changes.Show_Count(i);
    std::this_thread::sleep_for(Settings.Step);
  }
  return false;
}

}  // namespace

void Run_Counter(Counter_Monitor& Monitor, const Internal::Count_Settings& Settings,
                 const Internal::Counter_Changes& Changes) noexcept {
  try {
    for (;;) {  // Main_Loop
      Monitor.Wait_For_Start();
      if (Monitor.Check_If_Quit()) break;
      Changes.Show_Start();
      if (Count(Monitor, Settings, Changes)) break;
      Changes.Show_End_Of_Run(Monitor);
    }
    Monitor.Finished();
  } catch (...) {
    // An error ends the worker without a report; Finished first, so that
    // no Quit waits for it.
    try {
      Monitor.Finished();
    } catch (...) {
    }
  }
}

}  // namespace Counter_Demo
