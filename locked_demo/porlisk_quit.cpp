#include <gtk/gtk.h>

#include "locked_demo/porlisk.hpp"
#include "routed_demo/counter_window.hpp"
#include "toolkit_extensions/gtk_missed_cast.hpp"

namespace Porlisk {

// Called on the GUI thread with the toolkit's lock held, as every handler.
// The lock is given up for the wait: a worker that waits for it to make its
// change must get it, or it never reaches its next look at the monitor.
// Taking it again also waits for the worker's end-of-run section, whose
// Finished comes before the button is made sensitive within the same hold.
void Quit() {
  Counter_Demo::Counter_Monitor& monitor = Counter_Demo::Bound_Counter_Monitor();
  monitor.Quit();
  {
    const Internal::Released_Gdk_Lock unlocked;
    monitor.Wait_Until_Finished();
  }
  gtk_object_destroy(Gtk::Missed::Checked_Cast<GtkObject>(Counter_Demo::Checked_Window()));
  gtk_main_quit();
}

}
