// The owner of a toplevel dialog that the router builds and runs: the
// message box and the IDE link's dialogs. Defines Dialog_Owner.
// GUI thread only.
#pragma once

#include <gtk/gtk.h>

#include "toolkit_extensions/gtk_missed_cast.hpp"
#include "toolkit_extensions/gtk_missed_owners.hpp"

namespace Gtk::Main::Router::Internal {

// Owns a toplevel dialog, and so does more than free it: it destroys it.
// The toolkit's own reference goes when the dialog is destroyed, which may
// happen behind our back while it runs (its parent goes, someone else
// destroys it); the extra reference keeps the object valid for the owner's
// final destroy, harmless on a dialog that is already destroyed, after
// which the reference goes.
class Dialog_Owner {
 public:
  explicit Dialog_Owner(GtkWidget* dialog) noexcept
      : reference_(Gtk::Missed::Checked_Cast<GtkWidget>(g_object_ref(dialog))) {}
  Dialog_Owner(const Dialog_Owner&) = delete;
  Dialog_Owner& operator=(const Dialog_Owner&) = delete;
  // The destroy comes first; the reference goes after it, with reference_.
  ~Dialog_Owner() { gtk_widget_destroy(reference_.get()); }

  GtkWidget* Widget() const noexcept { return reference_.get(); }
  GtkDialog* Dialog() const noexcept { return Gtk::Missed::Checked_Cast<GtkDialog>(Widget()); }
  GtkWindow* Window() const noexcept { return Gtk::Missed::Checked_Cast<GtkWindow>(Widget()); }

 private:
  const Gtk::Missed::Owners::Ref<GtkWidget> reference_;
};

}
