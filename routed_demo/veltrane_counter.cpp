// The worker thread `Counter` of veltrane.
#include <string>
#include <thread>

#include "routed_demo/veltrane.hpp"

namespace Veltrane {

namespace Router = Gtk::Main::Router;

namespace {

// One run of the count, after the start has been shown. Answers whether the
// worker has seen a quit request and must leave for good.
bool Count(Counter_Demo::Counter_Monitor& Monitor,
           const Counter_Demo::Internal::Count_Settings& Settings) {
  for (int i = Settings.First; i <= Settings.Last; ++i) {
    // Both checks come before the step's change, the quit check first: a
    // request made during a step takes effect at the top of the next one.
    if (Monitor.Check_If_Quit()) return true;
    if (Monitor.Check_If_Stop()) return false;
    std::string text = Counter_Demo::Count_Image(i);
    Update_GUI_Label_Callback::Request(Update_GUI_Label, text);
    std::this_thread::sleep_for(Settings.Step);
  }
  return false;
}

}  // namespace

void Counter(Counter_Demo::Counter_Monitor& Monitor,
             const Counter_Demo::Internal::Count_Settings& Settings) noexcept {
  try {
    for (;;) {
      Monitor.Wait_For_Start();
      if (Monitor.Check_If_Quit()) break;
      Router::Request(Update_GUI_Button_Start);
      if (Count(Monitor, Settings)) break;
      // Finished before the message that makes the button sensitive again:
      // the Run handler takes a press as a stop exactly while Is_Running is
      // True. The message is announced first, so that Quit, released by
      // this Finished, still waits for it to be shown.
      Internal::Announce_End_Of_Run();
      Monitor.Finished();
      try {
        Update_GUI_Button_End_Handler::Send(Update_GUI_Button_End, Null_Record{});
      } catch (...) {
        Internal::Withdraw_End_Of_Run();
        throw;
      }
    }
    Monitor.Finished();
  } catch (...) {
    // A failed request ends the worker without a report; Finished first, so
    // that no Quit waits for it.
    try {
      Monitor.Finished();
    } catch (...) {
    }
  }
}

}  // namespace Veltrane
