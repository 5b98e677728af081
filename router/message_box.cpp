// Say and its service on the GUI thread.
#include "tolvering/router/message_box.hpp"

#include <string>
#include <utility>

#include "router/dialog_owners.hpp"
#include "router/toolkit_text.hpp"
#include "tolvering/router/gtk_main_router.hpp"
#include "toolkit_extensions/gtk_missed_cast.hpp"

namespace Gtk::Main::Router {
namespace {

// A reference to a constant UTF-8 text with its bounds.
using UTF8_String_Ptr = const std::string*;

// The parameter block of one box. It lives on the requester's stack, and
// the GUI thread reads it only while the requester waits in Request.
struct Say_Data {
  UTF8_String_Ptr Message = nullptr;
  UTF8_String_Ptr Title = nullptr;
  Message_Dialog_Type Dialog_Type = Message_Dialog_Type::Information;
  GtkJustification Justification = GTK_JUSTIFY_LEFT;
  GtkWindow* Parent = nullptr;
};

using Say_Callback = Generic_Callback<Say_Data>;
using Gtk::Missed::Checked_Cast;
using Internal::Dialog_Owner;

struct Kind_Look {
  const char* stock_id;  // null: no icon
  const char* Title;     // used when the caller gives none
};

Kind_Look Look_Of(Message_Dialog_Type kind) {
  switch (kind) {
    case Message_Dialog_Type::Warning:
      return {GTK_STOCK_DIALOG_WARNING, "Warning"};
    case Message_Dialog_Type::Error:
      return {GTK_STOCK_DIALOG_ERROR, "Error"};
    case Message_Dialog_Type::Information:
      return {GTK_STOCK_DIALOG_INFO, "Information"};
    case Message_Dialog_Type::Confirmation:
      return {GTK_STOCK_DIALOG_QUESTION, "Confirmation"};
    case Message_Dialog_Type::Custom:
      break;
  }
  return {nullptr, ""};
}

// Where the box comes up: at the pointer when it belongs to no window on
// the screen yet, left to the window manager when its window is minimised,
// otherwise as the transient of its window.
void Place(GtkWindow* box, GtkWindow* parent_window) {
  GtkWidget* const parent = Checked_Cast<GtkWidget>(parent_window);
  if (parent == nullptr || !gtk_widget_get_realized(parent)) {
    gtk_window_set_position(box, GTK_WIN_POS_MOUSE);
  } else if ((gdk_window_get_state(gtk_widget_get_window(parent)) & GDK_WINDOW_STATE_ICONIFIED) !=
             0) {
    gtk_window_set_position(box, GTK_WIN_POS_NONE);
  }
}

void Pack(GtkBox* box, GtkWidget* child) { gtk_box_pack_start(box, child, TRUE, TRUE, 10); }

// The service: builds, runs and destroys the box, on the GUI thread.
void Say(Say_Data& Data) {
  const Kind_Look look = Look_Of(Data.Dialog_Type);
  // Made with GTK_DIALOG_DESTROY_WITH_PARENT, the box is destroyed behind
  // our back when its parent goes during the run.
  const Dialog_Owner box(gtk_dialog_new_with_buttons(
      Data.Title->c_str(), Data.Parent,
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), nullptr));
  GtkDialog* const dialog = box.Dialog();
  GtkWindow* const window = box.Window();

  GtkWidget* icon = nullptr;
  if (look.stock_id != nullptr) {
    icon = gtk_image_new_from_stock(look.stock_id, GTK_ICON_SIZE_DIALOG);
    if (Data.Title->empty()) gtk_window_set_title(window, look.Title);
  }

  GtkWidget* const row = gtk_hbox_new(FALSE, 0);
  Pack(Checked_Cast<GtkBox>(gtk_dialog_get_content_area(dialog)), row);
  if (icon != nullptr) Pack(Checked_Cast<GtkBox>(row), icon);
  GtkWidget* const label = gtk_label_new(Data.Message->c_str());
  gtk_label_set_selectable(Checked_Cast<GtkLabel>(label), TRUE);
  gtk_label_set_justify(Checked_Cast<GtkLabel>(label), Data.Justification);
  Pack(Checked_Cast<GtkBox>(row), label);

  Place(window, Data.Parent);

  GtkWidget* const ok = gtk_dialog_add_button(dialog, GTK_STOCK_OK, GTK_RESPONSE_OK);
  gtk_widget_grab_default(ok);

  gtk_widget_show_all(box.Widget());
  // OK or closing the box ends the run alike; the caller is told neither.
  static_cast<void>(gtk_dialog_run(dialog));
}

}

void Say(std::string_view Message, std::string_view Title, Message_Dialog_Type Dialog_Type,
         GtkJustification Justification, GtkWindow* Parent) {
  // Our own copies, NUL-terminated and made valid UTF-8 for the toolkit
  // (the label's layout would warn about anything else); they stay
  // untouched on this stack until Request returns, which is after the
  // service has run.
  const std::string message(Internal::Toolkit_Text(Message).View());
  const std::string title(Internal::Toolkit_Text(Title).View());
  Say_Data data;
  data.Message = &message;
  data.Title = &title;
  data.Dialog_Type = Dialog_Type;
  data.Justification = Justification;
  data.Parent = Parent;
  Say_Callback::Request(&Say, data);
}

}
