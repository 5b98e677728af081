// The worker thread `Counter` of porlisk: its changes of the window, each in
// one hold of the toolkit's lock. The lock is held only around each change,
// never during the checks of the monitor or the wait between steps.
#include <gtk/gtk.h>

#include <string_view>

#include "locked_demo/porlisk.hpp"
#include "routed_demo/counter_translation.hpp"
#include "routed_demo/counter_window.hpp"
#include "routed_demo/counter_worker.hpp"
#include "toolkit_extensions/gtk_missed_cast.hpp"

namespace Porlisk {

using Counter_Demo::operator-;
using Internal::Gdk_Lock;
using namespace std::string_view_literals;

namespace {

void Show_Start() {
  const Gdk_Lock lock;
  gtk_button_set_label(Counter_Demo::Checked_Run_Button(), (-" Stop "sv).c_str());
}

void Show_Count(int count) {
  const Gdk_Lock lock;
  gtk_label_set_label(Counter_Demo::Checked_Counter_Label(),
                      (-Counter_Demo::Count_Image(count)).c_str());
}

// The end of a run, in one hold of the lock: " Run ", Finished, sensitive.
// No button handler can run in between, so whenever the button reads
// " Run " and is sensitive, Is_Running is False.
void Show_End_Of_Run(Counter_Demo::Counter_Monitor& monitor) {
  const Gdk_Lock lock;
  GtkButton* button = Counter_Demo::Checked_Run_Button();
  gtk_button_set_label(button, (-" Run "sv).c_str());
  monitor.Finished();
  gtk_widget_set_sensitive(Gtk::Missed::Checked_Cast<GtkWidget>(button), TRUE);
}

}

// An error ends the worker with the lock given up by the unwinding.
void Counter(Counter_Demo::Counter_Monitor& monitor,
             const Counter_Demo::Internal::Count_Settings& settings) noexcept {
  static constexpr Counter_Demo::Internal::Counter_Changes changes{Show_Start, Show_Count,
                                                                   Show_End_Of_Run};
  Counter_Demo::Run_Counter(monitor, settings, changes);
}

}
