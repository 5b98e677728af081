// The worker thread `Counter` of veltrane: its changes of the window, each
// a request that the router runs on the GUI thread.
#include <string>

#include "routed_demo/counter_worker.hpp"
#include "routed_demo/veltrane.hpp"

namespace Veltrane {

namespace Router = Gtk::Main::Router;

namespace {

void Show_Start() { Router::Request(Update_GUI_Button_Start); }

void Show_Count(int count) {
  std::string text = Counter_Demo::Count_Image(count);
  Update_GUI_Label_Callback::Request(Update_GUI_Label, text);
}

// Finished before the message that makes the button sensitive again: the
// Run handler takes a press as a stop exactly while Is_Running is True. The
// message is announced first, so that Quit, released by this Finished,
// still waits for it to be shown.
void Show_End_Of_Run(Counter_Demo::Counter_Monitor& monitor) {
  Internal::Announce_End_Of_Run();
  monitor.Finished();
  try {
    Update_GUI_Button_End_Handler::Send(Update_GUI_Button_End, Null_Record{});
  } catch (...) {
    Internal::Withdraw_End_Of_Run();
    throw;
  }
}

}

// A failed request ends the worker without a report.
void Counter(Counter_Demo::Counter_Monitor& monitor,
             const Counter_Demo::Internal::Count_Settings& settings) noexcept {
  static constexpr Counter_Demo::Internal::Counter_Changes changes{Show_Start, Show_Count,
                                                                   Show_End_Of_Run};
  Counter_Demo::Run_Counter(monitor, settings, changes);
}

}
