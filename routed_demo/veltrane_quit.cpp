// veltrane's Quit, and the wait on the GUI thread that keeps the router's
// timer serving requests.
#include <glib.h>
#include <gtk/gtk.h>

#include <functional>

#include "routed_demo/counter_window.hpp"
#include "routed_demo/veltrane.hpp"
#include "toolkit_extensions/gtk_missed_cast.hpp"
#include "toolkit_extensions/gtk_missed_owners.hpp"

namespace Veltrane::Internal {
namespace {

namespace Owners = Gtk::Missed::Owners;

// Answers TRUE always, so that its timer stays until its owner removes it.
gboolean Keep_Waking(gpointer) { return TRUE; }

}

// Why a nested main loop. The worker may be inside a synchronous routed
// request when Quit is called (for up to one router period in every step),
// and it reaches its next look at the monitor only once the router's timer,
// which runs on this thread, has served that request. Blocking here in
// Wait_Until_Finished would therefore deadlock. Instead the GUI thread keeps
// iterating the main loop, so the timer goes on serving, and looks at the
// condition between iterations.
//
// Why the window ignores its input meanwhile. The iterations dispatch every
// event, presses of the buttons and close requests included (this runs
// inside the "clicked" handler of the Quit button, and the toolkit's event
// source may recurse). A press on Run would call Start or Stop under a
// quitting worker, a second Quit would nest a second wait; so the handlers
// swallow them while the Ignored_Input lives.
//
// The 10 ms timeout only wakes the loop so that the condition is looked at
// soon after the worker's Finished, which happens on the worker's thread and
// causes no event here; it exists only for the length of the wait.
void Serve_Requests_Until(const std::function<bool()>& done) {
  if (done()) return;
  const Counter_Demo::Ignored_Input ignored;
  const Owners::Timer wake_up = Owners::Add_Timer(10, Keep_Waking, nullptr);
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

}

namespace Veltrane {

void Quit() {
  Counter_Demo::Counter_Monitor& monitor = Counter_Demo::Bound_Counter_Monitor();
  monitor.Quit();
  // Also until the end-of-run message of the last run, if one is under way,
  // has been served: it must reach the window before the window goes, not
  // after.
  Internal::Serve_Requests_Until([&monitor] {
    return !monitor.Check_If_Running() && !Internal::End_Of_Run_Pending();
  });
  gtk_object_destroy(Gtk::Missed::Checked_Cast<GtkObject>(Counter_Demo::Checked_Window()));
  gtk_main_quit();
}

}
