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
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "router/ide_link.hpp"
#include "router/router_state.hpp"
#include "tolvering/router/trace.hpp"
#include "router/trace_parsers.hpp"
#include "tolvering/runtime/exception_information.hpp"
#include "tolvering/runtime/symbolic_traceback.hpp"
#include "tolvering/toolkit_extensions/gdk_color_ihls.hpp"

namespace Gtk::Main::Router::Internal {
namespace {

constexpr int Tag_Count = 5;

// ---- The window's state: GUI thread only ------------------------------------
//
// The widget references are valid only while Trace_Dialog_Ptr is not null:
// the dialog owns its widgets, and the buffer, its tags included, is owned
// by the view. Current_Tag_Number survives the window.

GtkDialog* Trace_Dialog_Ptr = nullptr;
GtkTextBuffer* Messages_List = nullptr;
GtkTextView* View = nullptr;
GtkToggleButton* Break_Button = nullptr;
GtkWidget* Step_Button = nullptr;
GtkWidget* Run_Button = nullptr;
std::array<GtkTextTag*, Tag_Count> Tags{};
int Current_Tag_Number = 0;
// Counts the windows built, so that a break can tell whether the window
// that it ran is still the one in use when its run returns.
std::uint64_t Window_Generation = 0;

// ---- Small owners of what the toolkit hands us ------------------------------

struct Font_Description {
  PangoFontDescription* const Font;
  explicit Font_Description(const char* Name) : Font(pango_font_description_from_string(Name)) {}
  Font_Description(const Font_Description&) = delete;
  Font_Description& operator=(const Font_Description&) = delete;
  ~Font_Description() { pango_font_description_free(Font); }
};

// A text of GLib's, freed with g_free.
class GLib_Text {
 public:
  explicit GLib_Text(gchar* Text) noexcept : text_(Text) {}
  GLib_Text(const GLib_Text&) = delete;
  GLib_Text& operator=(const GLib_Text&) = delete;
  ~GLib_Text() { g_free(text_); }
  std::string_view View() const noexcept { return text_ == nullptr ? std::string_view() : text_; }

 private:
  gchar* const text_;
};

void Log_Failure(const char* Handler) noexcept {
  try {
    const std::string text = Runtime::Exception_Information(std::current_exception()) +
                             " in Gtk.Main.Router." + Handler;
    g_log(nullptr, G_LOG_LEVEL_CRITICAL, "%s", text.c_str());
  } catch (...) {
    // Out of memory while describing the failure: the record is lost.
  }
}

template <typename Widget>
Widget* As(void* Object) noexcept {
  return static_cast<Widget*>(Object);
}

// ---- Background tags ----------------------------------------------------------

GdkColor Tag_Color(int Tag) {
  namespace IHLS = Gdk::Color::IHLS;
  const IHLS::Gdk_IHLS_Color first{0, 0xF000, 0x1D00};
  return IHLS::To_RGB(IHLS::Val(first, Tag, Tag_Count), false);
}

GtkTextTag* Tag(int Number) {
  GtkTextTag*& tag = Tags[static_cast<std::size_t>(Number)];
  if (tag == nullptr) {
    const GdkColor color = Tag_Color(Number);
    tag = gtk_text_buffer_create_tag(Messages_List, nullptr, "background-gdk", &color, nullptr);
  }
  return tag;
}

// ---- Handlers -------------------------------------------------------------------

void Forget_Window() noexcept {
  Trace_Dialog_Ptr = nullptr;
  Messages_List = nullptr;
  View = nullptr;
  Break_Button = nullptr;
  Step_Button = nullptr;
  Run_Button = nullptr;
  Tags = {};
}

// Whatever destroys the window (the quit button, the window manager, the
// toolkit when the main loop of level 1 quits), a window that is gone is
// never used again: the next trace builds a new one.
void On_Destroy(GtkWidget* Dialog, gpointer) noexcept {
  if (reinterpret_cast<GtkWidget*>(Trace_Dialog_Ptr) == Dialog) Forget_Window();
}

// Breaking_Box is the "Break" box of the dialog that responds, which is not
// the current window's once that dialog has been forgotten.
void On_Response(GtkDialog* Dialog, gint Response, gpointer Breaking_Box) noexcept {
  switch (Response) {
    case GTK_RESPONSE_OK:
      gtk_toggle_button_set_active(As<GtkToggleButton>(Breaking_Box), TRUE);
      break;
    case GTK_RESPONSE_CANCEL:
      gtk_toggle_button_set_active(As<GtkToggleButton>(Breaking_Box), FALSE);
      break;
    case GTK_RESPONSE_NONE:
      if (Trace_Dialog_Ptr == Dialog) Forget_Window();
      break;
    default:
      if (Trace_Dialog_Ptr == Dialog) Forget_Window();
      gtk_widget_destroy(reinterpret_cast<GtkWidget*>(Dialog));
      break;
  }
}

GtkWidget* Image_Item(const char* Label, const char* Stock_Id) {
  GtkWidget* const item = gtk_image_menu_item_new_with_label(Label);
  gtk_image_menu_item_set_image(As<GtkImageMenuItem>(item),
                                gtk_image_new_from_stock(Stock_Id, GTK_ICON_SIZE_MENU));
  return item;
}

void Paste_Trace() {
  const GLib_Text clipboard(gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_NONE)));
  const std::string_view text = clipboard.View();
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
    Log_Failure("On_Paste_Trace");
  }
}

// The whole line of the buffer under the mouse pointer, without its end.
std::string Line_Under_Pointer(GtkTextView* View_Widget, GtkTextBuffer* Buffer) {
  gint x = 0;
  gint y = 0;
  gtk_widget_get_pointer(reinterpret_cast<GtkWidget*>(View_Widget), &x, &y);
  gint buffer_x = 0;
  gint buffer_y = 0;
  gtk_text_view_window_to_buffer_coords(View_Widget, GTK_TEXT_WINDOW_WIDGET, x, y, &buffer_x,
                                        &buffer_y);
  GtkTextIter start;
  gtk_text_view_get_iter_at_location(View_Widget, &start, buffer_x, buffer_y);
  GtkTextIter stop = start;
  bool moved = true;
  while (moved && !gtk_text_iter_starts_line(&start)) {
    moved = gtk_text_iter_backward_cursor_position(&start) != FALSE;
  }
  moved = true;
  while (moved && !gtk_text_iter_ends_line(&stop)) {
    moved = gtk_text_iter_forward_cursor_position(&stop) != FALSE;
  }
  const GLib_Text line(gtk_text_buffer_get_text(Buffer, &start, &stop, FALSE));
  return std::string(line.View());
}

void Populate_Popup(GtkTextView* View_Widget, GtkMenu* Menu) {
  GtkTextBuffer* const buffer = gtk_text_view_get_buffer(View_Widget);
  GtkContainer* const menu = reinterpret_cast<GtkContainer*>(Menu);

  if (gtk_clipboard_wait_is_text_available(gtk_clipboard_get(GDK_NONE))) {
    GtkWidget* const paste = Image_Item("Paste stack traceback", GTK_STOCK_FIND);
    gtk_widget_show_all(paste);
    g_signal_connect(paste, "activate", G_CALLBACK(On_Paste_Trace), nullptr);
    gtk_container_add(menu, paste);
  }

  if (!Is_Initialized()) return;
  const std::string line = Line_Under_Pointer(View_Widget, buffer);
  // The item carries its own command line, so that what it sends is the
  // line of this popup whatever another popup parses later; a line that
  // names no source file gives it none.
  bool can_go = false;
  std::string command;
  if (const auto location = Parse_Traceback_Line(line)) {
    command = Edit_Command(location->File, location->Line);
    can_go = !location->Line.empty();
  }
  GtkWidget* const go_to = Image_Item("Go to the source location", GTK_STOCK_JUMP_TO);
  if (!command.empty()) Set_Go_To_Command(go_to, command);
  gtk_widget_set_sensitive(go_to, can_go ? TRUE : FALSE);
  gtk_widget_show_all(go_to);
  g_signal_connect(go_to, "activate", G_CALLBACK(On_Go_To_Location), nullptr);
  gtk_container_add(menu, go_to);
}

void On_Populate_Popup(GtkTextView* View_Widget, GtkWidget* Menu, gpointer) {
  try {
    if (!GTK_IS_MENU(Menu)) return;
    Populate_Popup(View_Widget, As<GtkMenu>(Menu));
  } catch (...) {
    Log_Failure("On_Populate_Popup");
  }
}

// ---- Building the window --------------------------------------------------------

void Build_Window() {
  const Font_Description font("monospace 10");
  GtkWidget* const dialog =
      gtk_dialog_new_with_buttons("Trace", nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, nullptr);
  Trace_Dialog_Ptr = As<GtkDialog>(dialog);
  ++Window_Generation;
  Tags = {};

  Messages_List = gtk_text_buffer_new(nullptr);
  GtkWidget* const view = gtk_text_view_new_with_buffer(Messages_List);
  View = As<GtkTextView>(view);
  g_object_unref(Messages_List);  // the view holds the only reference now
  gtk_widget_modify_font(view, font.Font);
  g_signal_connect(view, "populate-popup", G_CALLBACK(On_Populate_Popup), nullptr);

  GtkWidget* const scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(As<GtkScrolledWindow>(scrolled), GTK_POLICY_AUTOMATIC,
                                 GTK_POLICY_AUTOMATIC);
  gtk_container_add(As<GtkContainer>(scrolled), view);
  gtk_box_pack_start(As<GtkBox>(gtk_dialog_get_content_area(Trace_Dialog_Ptr)), scrolled, TRUE,
                     TRUE, 0);

  GtkWidget* const break_box = gtk_check_button_new_with_label("Break");
  Break_Button = As<GtkToggleButton>(break_box);
  gtk_toggle_button_set_active(Break_Button, TRUE);
  gtk_box_pack_start(As<GtkBox>(gtk_dialog_get_action_area(Trace_Dialog_Ptr)), break_box, FALSE,
                     FALSE, 0);

  Step_Button = gtk_dialog_add_button(Trace_Dialog_Ptr, GTK_STOCK_MEDIA_NEXT, GTK_RESPONSE_OK);
  Run_Button = gtk_dialog_add_button(Trace_Dialog_Ptr, GTK_STOCK_MEDIA_RECORD, GTK_RESPONSE_CANCEL);
  static_cast<void>(gtk_dialog_add_button(Trace_Dialog_Ptr, GTK_STOCK_QUIT, GTK_RESPONSE_CLOSE));

  gtk_quit_add_destroy(1, As<GtkObject>(dialog));
  g_signal_connect(dialog, "response", G_CALLBACK(On_Response), break_box);
  g_signal_connect(dialog, "destroy", G_CALLBACK(On_Destroy), nullptr);

  gtk_window_set_default_size(As<GtkWindow>(dialog), 200, 400);
  gtk_widget_show_all(dialog);
}

void Append(const Trace_Request& Data) {
  const gint offset = gtk_text_buffer_get_char_count(Messages_List);
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(Messages_List, &end);
  if (g_utf8_validate(Data.Message.data(), static_cast<gssize>(Data.Message.size()), nullptr)) {
    gtk_text_buffer_insert(Messages_List, &end, Data.Message.data(), Data.Length - 1);
  } else {
    // The buffer takes UTF-8 only; a message with invalid bytes is shown
    // with replacement characters rather than dropped.
    const GLib_Text valid(
        g_utf8_make_valid(Data.Message.data(), static_cast<gssize>(Data.Message.size())));
    gtk_text_buffer_insert(Messages_List, &end, valid.View().data(),
                           static_cast<gint>(valid.View().size()));
  }
  gtk_text_buffer_insert(Messages_List, &end, "\n", 1);

  GtkTextIter start;
  gtk_text_buffer_get_iter_at_offset(Messages_List, &start, offset);
  gtk_text_view_scroll_to_iter(View, &start, 0.25, FALSE, 0.0, 0.0);

  GtkTextTag* const tag = Tag(Current_Tag_Number);
  GtkTextIter stop;
  gtk_text_buffer_get_end_iter(Messages_List, &stop);
  gtk_text_buffer_apply_tag(Messages_List, tag, &start, &stop);
  Current_Tag_Number = (Current_Tag_Number + 1) % Tag_Count;
}

// The break: a nested main loop on the GUI thread until the dialog's next
// response. When the trace came through the gateway, the polling timer is
// inside this service and is not dispatched again before the break ends,
// so every other routed request waits for it.
void Hold() {
  GtkDialog* const dialog = Trace_Dialog_Ptr;
  GtkWindow* const window = As<GtkWindow>(dialog);
  const std::uint64_t generation = Window_Generation;
  gtk_widget_set_sensitive(Step_Button, TRUE);
  gtk_widget_set_sensitive(Run_Button, TRUE);
  gtk_window_set_default(window, Step_Button);
  gtk_window_set_modal(window, TRUE);
  const gint response = gtk_dialog_run(dialog);
  // Any other response has destroyed or forgotten the window; so may a
  // handler that ran during the break, and then it is not touched.
  if ((response == GTK_RESPONSE_OK || response == GTK_RESPONSE_CANCEL) &&
      Trace_Dialog_Ptr == dialog && Window_Generation == generation) {
    gtk_window_set_modal(window, FALSE);
    gtk_widget_set_sensitive(Step_Button, FALSE);
    gtk_widget_set_sensitive(Run_Button, FALSE);
  }
}

}  // namespace

void Trace(Trace_Request& Data) {
  if (Trace_Dialog_Ptr == nullptr) Build_Window();
  Append(Data);
  if (Data.Break || gtk_toggle_button_get_active(Break_Button)) Hold();
}

GtkDialog* Trace_Dialog() noexcept { return Trace_Dialog_Ptr; }

int Current_Tag() noexcept { return Current_Tag_Number; }

}  // namespace Gtk::Main::Router::Internal
