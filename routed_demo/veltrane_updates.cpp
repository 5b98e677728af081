// The update procedures that the router runs for the worker, on the GUI
// thread, and the count of end-of-run messages under way.
#include <atomic>
#include <string_view>

#include "routed_demo/counter_translation.hpp"
#include "routed_demo/counter_window.hpp"
#include "routed_demo/veltrane.hpp"
#include "toolkit_extensions/gtk_missed_cast.hpp"

namespace Veltrane {

using Counter_Demo::operator-;
using namespace std::string_view_literals;

namespace Internal {
namespace {

// Announced by the worker, served on the GUI thread.
std::atomic<int> End_Of_Run_Messages{0};

// Never below zero, whoever calls the update procedure.
void Take_One() noexcept {
  int count = End_Of_Run_Messages.load();
  while (count > 0 && !End_Of_Run_Messages.compare_exchange_weak(count, count - 1)) {
  }
}

}

void Announce_End_Of_Run() noexcept { End_Of_Run_Messages.fetch_add(1); }

void Withdraw_End_Of_Run() noexcept { Take_One(); }

bool End_Of_Run_Pending() noexcept { return End_Of_Run_Messages.load() > 0; }

}

void Update_GUI_Button_Start() {
  gtk_button_set_label(Counter_Demo::Checked_Run_Button(), (-" Stop "sv).c_str());
}

void Update_GUI_Label(std::string& Label_Access) {
  gtk_label_set_label(Counter_Demo::Checked_Counter_Label(), (-Label_Access).c_str());
}

void Update_GUI_Button_End(Null_Record&) {
  // Served, whatever comes of it: Quit must not wait for a message that
  // failed.
  Internal::Withdraw_End_Of_Run();
  GtkButton* button = Counter_Demo::Checked_Run_Button();
  gtk_button_set_label(button, (-" Run "sv).c_str());
  gtk_widget_set_sensitive(Gtk::Missed::Checked_Cast<GtkWidget>(button), TRUE);
}

}
