// The worker thread `Counter` of porlisk.
#include <gtk/gtk.h>

#include <string_view>
#include <thread>

#include "locked_demo/porlisk.hpp"
#include "routed_demo/counter_translation.hpp"
#include "routed_demo/counter_window.hpp"

namespace Porlisk {

using Counter_Demo::operator-;
using Internal::Gdk_Lock;
using namespace std::string_view_literals;

namespace {

// Counter_Loop: one run of the count, after the start has been shown.
// Answers whether the worker has seen a quit request and must leave
// Main_Loop. The lock is held only around each change, never during the
// checks of the monitor or the one-second wait.
bool Counter_Loop(Counter_Demo::Counter_Monitor& Monitor,
                  const Counter_Demo::Internal::Count_Settings& Settings) {
  for (int i = Settings.First; i <= Settings.Last; ++i) {
    // Both checks come before the step's change, the quit check first.
    if (Monitor.Check_If_Quit()) return true;
    if (Monitor.Check_If_Stop()) return false;
    {
      const Gdk_Lock lock;
      gtk_label_set_label(Counter_Demo::Checked_Counter_Label(),
                          (-Counter_Demo::Count_Image(i)).c_str());
    }
    std::this_thread::sleep_for(Settings.Step);
  }
  return false;
}

// The end of a run, in one hold of the lock: " Run ", Finished, sensitive.
// No button handler can run in between, so whenever the button reads
// " Run " and is sensitive, Is_Running is False.
void Show_End_Of_Run(Counter_Demo::Counter_Monitor& Monitor) {
  const Gdk_Lock lock;
  GtkButton* button = Counter_Demo::Checked_Run_Button();
  gtk_button_set_label(button, (-" Run "sv).c_str());
  Monitor.Finished();
  gtk_widget_set_sensitive(GTK_WIDGET(button), TRUE);
}

}  // namespace

void Counter(Counter_Demo::Counter_Monitor& Monitor,
             const Counter_Demo::Internal::Count_Settings& Settings) noexcept {
  try {
    for (;;) {  // Main_Loop
      Monitor.Wait_For_Start();
      if (Monitor.Check_If_Quit()) break;
      {
        const Gdk_Lock lock;
        gtk_button_set_label(Counter_Demo::Checked_Run_Button(), (-" Stop "sv).c_str());
      }
      if (Counter_Loop(Monitor, Settings)) break;
      Show_End_Of_Run(Monitor);
    }
    Monitor.Finished();
  } catch (...) {
    // An error ends the worker without a report; the lock has been given up
    // by the unwinding, and Finished keeps Quit from waiting for it.
    try {
      Monitor.Finished();
    } catch (...) {
    }
  }
}

}  // namespace Porlisk
