// The trace window: its state, the trace service and the window's signal
// handlers.
//
// Everything here runs on the GUI thread: the service is a routed request,
// and the handlers are the toolkit's. That is the only lock the window's
// state needs. No C++ exception leaves a handler: a failure there is
// logged (critical) and the toolkit goes on.
//
// The window:
//   absent   -- a trace is written: built, empty, "Break" active --> shown
//   shown    -- a trace that breaks --> in a break
//   shown    -- quit button, window closed, destroyed otherwise --> absent
//   in a break -- step or run --> shown;  anything else --> absent
// Response GTK_RESPONSE_NONE forgets the window without destroying it.
#include "router/trace_window.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "router/ide_link.hpp"
#include "router/router_state.hpp"
#include "router/toolkit_text.hpp"
#include "tolvering/router/trace.hpp"
#include "router/trace_parsers.hpp"
#include "tolvering/router/gtk_main_router.hpp"
#include "tolvering/runtime/symbolic_traceback.hpp"
#include "tolvering/toolkit_extensions/gdk_color_ihls.hpp"
#include "toolkit_extensions/gtk_missed_cast.hpp"
#include "toolkit_extensions/gtk_missed_owners.hpp"

namespace Gtk::Main::Router::Internal {
namespace {

namespace Owners = Gtk::Missed::Owners;
using Gtk::Missed::Checked_Cast;

constexpr int Tag_Count = 5;

// Everything that the trace window keeps between calls, in one object.
//
// Owned by the GUI thread: only the trace service and the window's signal
// handlers read or write it, and they all run there, so it has no lock.
// It is constant-initialised, before any thread can write a trace.
//
// The widget references are valid only while Trace_Dialog is not null: the
// dialog owns its widgets, and the buffer, its tags included, is owned by
// the view. Forget_Window clears them; Current_Tag and window_generation
// survive the window.
struct Trace_Window_State {
  GtkDialog* Trace_Dialog = nullptr;  // null while there is no window
  GtkTextBuffer* Messages_List = nullptr;
  GtkTextView* View = nullptr;
  GtkToggleButton* Break_Button = nullptr;
  GtkWidget* Step_Button = nullptr;
  GtkWidget* Run_Button = nullptr;
  std::array<GtkTextTag*, Tag_Count> Tags{};  // of this window's buffer, each made on first use
  int Current_Tag = 0;                        // the tag of the next message, 0 to 4
  // Counts the windows built, so that a break can tell whether the window
  // that it ran is still the one in use when its run returns.
  std::uint64_t window_generation = 0;

  void Forget_Window() noexcept {
    Trace_Dialog = nullptr;
    Messages_List = nullptr;
    View = nullptr;
    Break_Button = nullptr;
    Step_Button = nullptr;
    Run_Button = nullptr;
    Tags = {};
  }
};

constinit Trace_Window_State State;

// A text of GLib's, as a view; a null text is the empty one.
std::string_view View_Of(const Owners::Text& text) noexcept {
  return text ? std::string_view(text.get()) : std::string_view();
}

// ---- Background tags ----------------------------------------------------------

GdkColor Tag_Color(int number) {
  namespace IHLS = Gdk::Color::IHLS;
  const IHLS::Gdk_IHLS_Color first{0, 0xF000, 0x1D00};
  return IHLS::To_RGB(IHLS::Val(first, number, Tag_Count), false);
}

GtkTextTag* Tag(int number) {
  GtkTextTag*& tag = State.Tags[static_cast<std::size_t>(number)];
  if (tag == nullptr) {
    const GdkColor color = Tag_Color(number);
    tag = gtk_text_buffer_create_tag(State.Messages_List, nullptr, "background-gdk", &color,
                                     nullptr);
  }
  return tag;
}

// ---- Handlers -------------------------------------------------------------------

// Whatever destroys the window (the quit button, the window manager, the
// toolkit when the main loop of level 1 quits), a window that is gone is
// never used again: the next trace builds a new one.
void On_Destroy(GtkDialog* dialog, gpointer) noexcept {
  if (State.Trace_Dialog == dialog) State.Forget_Window();
}

// breaking_box is the "Break" box of the dialog that responds, which is not
// the current window's once that dialog has been forgotten.
void On_Response(GtkDialog* Dialog, gint Response, gpointer breaking_box) noexcept {
  switch (Response) {
    case GTK_RESPONSE_OK:
      gtk_toggle_button_set_active(Checked_Cast<GtkToggleButton>(breaking_box), TRUE);
      break;
    case GTK_RESPONSE_CANCEL:
      gtk_toggle_button_set_active(Checked_Cast<GtkToggleButton>(breaking_box), FALSE);
      break;
    case GTK_RESPONSE_NONE:
      if (State.Trace_Dialog == Dialog) State.Forget_Window();
      break;
    default:
      if (State.Trace_Dialog == Dialog) State.Forget_Window();
      gtk_widget_destroy(Checked_Cast<GtkWidget>(Dialog));
      break;
  }
}

GtkWidget* Image_Item(const char* label, const char* stock_id) {
  GtkWidget* const item = gtk_image_menu_item_new_with_label(label);
  gtk_image_menu_item_set_image(Checked_Cast<GtkImageMenuItem>(item),
                                gtk_image_new_from_stock(stock_id, GTK_ICON_SIZE_MENU));
  return item;
}

void Paste_Trace() {
  const Owners::Text clipboard(gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_NONE)));
  const std::string_view text = View_Of(clipboard);
  // Counting first sizes the list exactly; the second pass reads the same
  // items and cannot fail.
  const std::size_t count = Count_Items(text);
  if (count == 0) return;
  std::vector<Code_Address> values(count);
  Read_Items(text, values);
  std::vector<void*> addresses;
  addresses.reserve(count);
  for (Code_Address value : values) addresses.push_back(reinterpret_cast<void*>(value));
  Router::Trace("Symbolic stack traceback from the clipboard:\n" +
                    Runtime::Symbolic_Traceback(addresses) + "\n",
                false);
}

void On_Paste_Trace(GtkMenuItem*, gpointer) {
  try {
    Paste_Trace();
  } catch (...) {
    Log_Failure(nullptr, " in Gtk.Main.Router.On_Paste_Trace");
  }
}

}

// Walking to the bounds one cursor position at a time, as the popup once
// did, looks the position up in the line again at every step: time
// quadratic in the line's length, minutes for a line of a megabyte. The
// walk stops at the line's first character and at its line end (or the
// buffer's end), and both are always cursor positions, so one jump to each
// gives the same bounds. forward_to_line_end from a line end would go on to
// the next line's end, where the walk stays put.
Line_Bounds Line_Around(const GtkTextIter& at) noexcept {
  Line_Bounds line{at, at};
  gtk_text_iter_set_line_offset(&line.start, 0);
  if (!gtk_text_iter_ends_line(&line.stop)) gtk_text_iter_forward_to_line_end(&line.stop);
  return line;
}

std::string Line_Under_Pointer(GtkTextView* view, GtkTextBuffer* buffer) {
  gint x = 0;
  gint y = 0;
  gtk_widget_get_pointer(Checked_Cast<GtkWidget>(view), &x, &y);
  gint buffer_x = 0;
  gint buffer_y = 0;
  gtk_text_view_window_to_buffer_coords(view, GTK_TEXT_WINDOW_WIDGET, x, y, &buffer_x, &buffer_y);
  GtkTextIter at;
  gtk_text_view_get_iter_at_location(view, &at, buffer_x, buffer_y);
  const Line_Bounds line = Line_Around(at);
  const Owners::Text text(gtk_text_buffer_get_text(buffer, &line.start, &line.stop, FALSE));
  return std::string(View_Of(text));
}

namespace {

void Populate_Popup(GtkTextView* view_widget, GtkMenu* menu_widget) {
  GtkTextBuffer* const buffer = gtk_text_view_get_buffer(view_widget);
  GtkContainer* const menu = Checked_Cast<GtkContainer>(menu_widget);

  if (gtk_clipboard_wait_is_text_available(gtk_clipboard_get(GDK_NONE))) {
    GtkWidget* const paste = Image_Item("Paste stack traceback", GTK_STOCK_FIND);
    gtk_widget_show_all(paste);
    g_signal_connect(paste, "activate", G_CALLBACK(On_Paste_Trace), nullptr);
    gtk_container_add(menu, paste);
  }

  if (!Is_Initialized()) return;
  const std::string line = Line_Under_Pointer(view_widget, buffer);
  // The item carries its own command line, so that what it sends is the
  // line of this popup whatever another popup parses later; a line that
  // names no source file gives it none.
  bool can_go = false;
  std::string command;
  if (const auto location = Parse_Traceback_Line(line)) {
    command = Edit_Command(location->file, location->line);
    can_go = !location->line.empty();
  }
  GtkWidget* const go_to = Image_Item("Go to the source location", GTK_STOCK_JUMP_TO);
  if (!command.empty()) Set_Go_To_Command(go_to, command);
  gtk_widget_set_sensitive(go_to, can_go ? TRUE : FALSE);
  gtk_widget_show_all(go_to);
  g_signal_connect(go_to, "activate", G_CALLBACK(On_Go_To_Location), nullptr);
  gtk_container_add(menu, go_to);
}

void On_Populate_Popup(GtkTextView* view_widget, GtkWidget* menu, gpointer) {
  try {
    if (!GTK_IS_MENU(menu)) return;
    Populate_Popup(view_widget, Checked_Cast<GtkMenu>(menu));
  } catch (...) {
    Log_Failure(nullptr, " in Gtk.Main.Router.On_Populate_Popup");
  }
}

// ---- Building the window --------------------------------------------------------

void Build_Window() {
  const Owners::Font_Description font(pango_font_description_from_string("monospace 10"));
  GtkWidget* const dialog =
      gtk_dialog_new_with_buttons("Trace", nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, nullptr);
  GtkDialog* const trace_dialog = Checked_Cast<GtkDialog>(dialog);
  State.Trace_Dialog = trace_dialog;
  ++State.window_generation;
  State.Tags = {};

  State.Messages_List = gtk_text_buffer_new(nullptr);
  GtkWidget* const view = gtk_text_view_new_with_buffer(State.Messages_List);
  State.View = Checked_Cast<GtkTextView>(view);
  g_object_unref(State.Messages_List);  // the view holds the only reference now
  gtk_widget_modify_font(view, font.get());
  g_signal_connect(view, "populate-popup", G_CALLBACK(On_Populate_Popup), nullptr);

  GtkWidget* const scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(Checked_Cast<GtkScrolledWindow>(scrolled),
                                 GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_container_add(Checked_Cast<GtkContainer>(scrolled), view);
  gtk_box_pack_start(Checked_Cast<GtkBox>(gtk_dialog_get_content_area(trace_dialog)), scrolled,
                     TRUE, TRUE, 0);

  GtkWidget* const break_box = gtk_check_button_new_with_label("Break");
  State.Break_Button = Checked_Cast<GtkToggleButton>(break_box);
  gtk_toggle_button_set_active(State.Break_Button, TRUE);
  gtk_box_pack_start(Checked_Cast<GtkBox>(gtk_dialog_get_action_area(trace_dialog)), break_box,
                     FALSE, FALSE, 0);

  State.Step_Button = gtk_dialog_add_button(trace_dialog, GTK_STOCK_MEDIA_NEXT, GTK_RESPONSE_OK);
  State.Run_Button =
      gtk_dialog_add_button(trace_dialog, GTK_STOCK_MEDIA_RECORD, GTK_RESPONSE_CANCEL);
  static_cast<void>(gtk_dialog_add_button(trace_dialog, GTK_STOCK_QUIT, GTK_RESPONSE_CLOSE));

  gtk_quit_add_destroy(1, Checked_Cast<GtkObject>(dialog));
  g_signal_connect(dialog, "response", G_CALLBACK(On_Response), break_box);
  g_signal_connect(dialog, "destroy", G_CALLBACK(On_Destroy), nullptr);

  gtk_window_set_default_size(Checked_Cast<GtkWindow>(dialog), 200, 400);
  gtk_widget_show_all(dialog);
}

void Append(const Trace_Request& data) {
  GtkTextBuffer* const buffer = State.Messages_List;
  const gint offset = gtk_text_buffer_get_char_count(buffer);
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buffer, &end);
  // The buffer takes UTF-8 only; a message with invalid bytes is shown
  // with replacement characters rather than dropped.
  const Toolkit_Text text(data.Message);
  gtk_text_buffer_insert(buffer, &end, text.View().data(), static_cast<gint>(text.View().size()));
  gtk_text_buffer_insert(buffer, &end, "\n", 1);

  GtkTextIter start;
  gtk_text_buffer_get_iter_at_offset(buffer, &start, offset);
  gtk_text_view_scroll_to_iter(State.View, &start, 0.25, FALSE, 0.0, 0.0);

  GtkTextTag* const tag = Tag(State.Current_Tag);
  GtkTextIter stop;
  gtk_text_buffer_get_end_iter(buffer, &stop);
  gtk_text_buffer_apply_tag(buffer, tag, &start, &stop);
  State.Current_Tag = (State.Current_Tag + 1) % Tag_Count;
}

// The break: a nested main loop on the GUI thread until the dialog's next
// response. When the trace came through the gateway, the polling timer is
// inside this service and is not dispatched again before the break ends,
// so every other routed request waits for it.
void Hold() {
  GtkDialog* const dialog = State.Trace_Dialog;
  GtkWindow* const window = Checked_Cast<GtkWindow>(dialog);
  const std::uint64_t generation = State.window_generation;
  gtk_widget_set_sensitive(State.Step_Button, TRUE);
  gtk_widget_set_sensitive(State.Run_Button, TRUE);
  gtk_window_set_default(window, State.Step_Button);
  gtk_window_set_modal(window, TRUE);
  const gint response = gtk_dialog_run(dialog);
  // Any other response has destroyed or forgotten the window; so may a
  // handler that ran during the break, and then it is not touched.
  if ((response == GTK_RESPONSE_OK || response == GTK_RESPONSE_CANCEL) &&
      State.Trace_Dialog == dialog && State.window_generation == generation) {
    gtk_window_set_modal(window, FALSE);
    gtk_widget_set_sensitive(State.Step_Button, FALSE);
    gtk_widget_set_sensitive(State.Run_Button, FALSE);
  }
}

}

void Trace(Trace_Request& Data) {
  if (State.Trace_Dialog == nullptr) Build_Window();
  Append(Data);
  if (Data.Break || gtk_toggle_button_get_active(State.Break_Button)) Hold();
}

GtkDialog* Trace_Dialog() noexcept { return State.Trace_Dialog; }

int Current_Tag() noexcept { return State.Current_Tag; }

}
