/*
 * Finds the toolkit's windows, dialogs and buttons for tests and answers them as a user or window
 * manager would. Toplevels takes a snapshot of the window list, Shown_Dialogs filters it, and
 * Dismiss_Shown_Dialogs answers what is left; Action_Button searches a widget tree through Below
 * and Collect. Driver hands Dismiss_Shown_Dialogs to its base, so that a stuck dialog can be ended
 * from there.
 */
#include "tests/router/dialog_driver.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>

#include "tolvering/router/gtk_main_router.hpp"
#include "tolvering/runtime/errors.hpp"
#include "toolkit_extensions/gtk_missed_cast.hpp"
#include "toolkit_extensions/gtk_missed_owners.hpp"

namespace Tolvering_Test {
namespace {

// Walks depth first, so a parent stands before its children in found.
void Collect(GtkWidget* root, GType type, std::vector<GtkWidget*>& found) {
  if (G_TYPE_CHECK_INSTANCE_TYPE(root, type)) found.push_back(root);
  if (GTK_IS_CONTAINER(root)) {
    struct Search {
      GType type;
      std::vector<GtkWidget*>* found;
    } search{type, &found};
    // The toolkit takes a plain C callback, which cannot capture; Search carries the type and the
    // result list through the data pointer.
    gtk_container_forall(
        reinterpret_cast<GtkContainer*>(root),
        [](GtkWidget* child, gpointer data) {
          auto* s = static_cast<Search*>(data);
          Collect(child, s->type, *s->found);
        },
        &search);
  }
}

// A normal return and any other exception both count as not refused. Nothing may escape, since an
// exception leaving the second thread's function would terminate the binary.
bool Refused(const std::function<void()>& entry) {
  try {
    entry();
  } catch (const Runtime::Program_Error&) {
    return true;
  } catch (...) {
  }
  return false;
}

}

Before_Init_Refusals Try_Before_Init(const std::function<void()>& entry) {
  Before_Init_Refusals refusals;
  refusals.gui_thread_refused = Refused(entry);
  std::thread other([&] { refusals.other_thread_refused = Refused(entry); });
  // The join must come before refusals is returned: the other thread writes into it by reference.
  other.join();
  refusals.windows_after = Toplevel_Count();
  return refusals;
}

void Init_Router_With_Fatal_Criticals() {
  g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR));
  Gtk::Main::Router::Init(std::chrono::milliseconds(1), 50000);
}

std::vector<GtkWindow*> Toplevels() {
  // The toolkit gives away the list cells but not the windows, so the pointers returned hold no
  // reference and go stale once a window is destroyed.
  Gtk::Missed::Owners::List list(gtk_window_list_toplevels());
  std::vector<GtkWindow*> windows;
  for (GList* cell = list.get(); cell != nullptr; cell = cell->next) {
    windows.push_back(static_cast<GtkWindow*>(cell->data));
  }
  return windows;
}

int Toplevel_Count() { return static_cast<int>(Toplevels().size()); }

GtkWidget* As_Widget(void* object) { return Gtk::Missed::Checked_Cast<GtkWidget>(object); }

std::vector<GtkDialog*> Shown_Dialogs() {
  std::vector<GtkDialog*> dialogs;
  for (GtkWindow* window : Toplevels()) {
    if (GTK_IS_DIALOG(window) && gtk_widget_get_visible(As_Widget(window))) {
      dialogs.push_back(reinterpret_cast<GtkDialog*>(window));
    }
  }
  return dialogs;
}

std::vector<GtkWidget*> Below(void* root, GType type) {
  std::vector<GtkWidget*> found;
  Collect(As_Widget(root), type, found);
  return found;
}

GtkWidget* Action_Button(GtkDialog* dialog, const char* stock_id) {
  for (GtkWidget* button : Below(gtk_dialog_get_action_area(dialog), GTK_TYPE_BUTTON)) {
    // A check button is a GtkButton by inheritance, so the search by type finds it too.
    if (GTK_IS_CHECK_BUTTON(button)) continue;
    const gchar* label = gtk_button_get_label(reinterpret_cast<GtkButton*>(button));
    // For a stock button the toolkit returns the stock id as its label, not the translated text on
    // screen.
    if (label != nullptr && std::string(label) == stock_id) return button;
  }
  return nullptr;
}

void Send_Delete_Event(GtkWidget* window) {
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  // gdk_event_free drops a reference to the event's window, so the event needs one of its own. The
  // widget must be realized, or it has no GdkWindow.
  event->any.window = static_cast<GdkWindow*>(g_object_ref(gtk_widget_get_window(window)));
  event->any.send_event = TRUE;
  gtk_main_do_event(event);
  gdk_event_free(event);
}

void Dismiss_Shown_Dialogs() {
  for (GtkDialog* dialog : Shown_Dialogs()) gtk_dialog_response(dialog, GTK_RESPONSE_DELETE_EVENT);
}

Driver::Driver(std::vector<Step> steps, std::chrono::seconds bound)
    : Step_Driver(std::move(steps), Options{bound, 5, g_timeout_add, Dismiss_Shown_Dialogs}) {}

}
