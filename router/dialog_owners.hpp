// The owner of a toplevel dialog that the router builds and runs: the
// message box and the IDE link's dialogs. Defines Dialog_Owner.
// GUI thread only.
#pragma once

#include <gtk/gtk.h>

namespace Gtk::Main::Router::Internal {

// Owns a toplevel dialog. The toolkit's own reference goes when the dialog
// is destroyed, which may happen behind our back while it runs (its parent
// goes, someone else destroys it); the extra reference keeps the object
// valid for the owner's final destroy, harmless on a dialog that is
// already destroyed, after which the reference goes.
class Dialog_Owner {
 public:
  explicit Dialog_Owner(GtkWidget* Dialog) noexcept : dialog_(Dialog) { g_object_ref(dialog_); }
  Dialog_Owner(const Dialog_Owner&) = delete;
  Dialog_Owner& operator=(const Dialog_Owner&) = delete;
  ~Dialog_Owner() {
    gtk_widget_destroy(dialog_);
    g_object_unref(dialog_);
  }

  GtkWidget* Widget() const noexcept { return dialog_; }
  GtkDialog* Dialog() const noexcept {
    return G_TYPE_CHECK_INSTANCE_CAST(dialog_, GTK_TYPE_DIALOG, GtkDialog);
  }
  GtkWindow* Window() const noexcept {
    return G_TYPE_CHECK_INSTANCE_CAST(dialog_, GTK_TYPE_WINDOW, GtkWindow);
  }

 private:
  GtkWidget* const dialog_;
};

}  // namespace Gtk::Main::Router::Internal
