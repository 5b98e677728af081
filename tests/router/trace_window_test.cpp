// The trace window on real widgets: the window as the first trace builds
// it, breaks with step, run and quit, the backgrounds of the messages, a
// new window after a close, writers from other threads during a break,
// the popup menu's two items with the line under the real pointer and the
// real clipboard, and the window's end when the main loop quits. The
// window is driven from a timer that its own modal loop dispatches.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "router/gateway.hpp"
#include "tolvering/router/gtk_main_router.hpp"
#include "router/ide_link.hpp"
#include "tolvering/router/trace.hpp"
#include "router/trace_window.hpp"
#include "tolvering/runtime/errors.hpp"
#include "tolvering/runtime/exception_information.hpp"
#include "tolvering/runtime/symbolic_traceback.hpp"
#include "tests/router/dialog_driver.hpp"
#include "tests/router/fake_ide_server.hpp"
#include "tests/support/main_loop.hpp"
#include "tolvering/toolkit_extensions/gdk_color_ihls.hpp"
#include "toolkit_extensions/gtk_missed_owners.hpp"

namespace {

namespace Router = Gtk::Main::Router;
namespace Internal = Gtk::Main::Router::Internal;
using namespace Tolvering_Test;

// Before Init every thread is refused, the future GUI thread included; the
// environment tries it before it calls Init for the rest of the binary.
Before_Init_Refusals Refusals;
int First_Tag = -1;

class Environment final : public testing::Environment {
 public:
  void SetUp() override {
    Refusals = Try_Before_Init([] { Router::Trace("never shown", true); });
    First_Tag = Internal::Current_Tag();
    Init_Router_With_Fatal_Criticals();
  }
};
const auto* const Registered = testing::AddGlobalTestEnvironment(new Environment);

// ---- Looking at the toolkit's windows ------------------------------------

// The shown windows titled "Trace".
std::vector<GtkDialog*> Trace_Windows() {
  std::vector<GtkDialog*> found;
  for (GtkDialog* dialog : Shown_Dialogs()) {
    const gchar* title = gtk_window_get_title(reinterpret_cast<GtkWindow*>(dialog));
    if (title != nullptr && std::string(title) == "Trace") found.push_back(dialog);
  }
  return found;
}

// The trace window in use, among the windows that the toolkit lists; null
// while the router has none. Only a forgotten window may be shown beside it.
GtkDialog* Window() {
  GtkDialog* const current = Internal::Trace_Dialog();
  const auto windows = Trace_Windows();
  for (GtkDialog* window : windows) {
    if (window == current) return window;
  }
  EXPECT_EQ(current, nullptr) << "the router's window is not shown";
  return nullptr;
}

GtkWidget* Step_Button(GtkDialog* dialog) { return Action_Button(dialog, GTK_STOCK_MEDIA_NEXT); }
GtkWidget* Run_Button(GtkDialog* dialog) { return Action_Button(dialog, GTK_STOCK_MEDIA_RECORD); }
GtkWidget* Quit_Button(GtkDialog* dialog) { return Action_Button(dialog, GTK_STOCK_QUIT); }

GtkToggleButton* Break_Box(GtkDialog* dialog) {
  const auto boxes = Below(gtk_dialog_get_action_area(dialog), GTK_TYPE_CHECK_BUTTON);
  return boxes.size() == 1 ? reinterpret_cast<GtkToggleButton*>(boxes[0]) : nullptr;
}

GtkTextView* View_Of(GtkDialog* dialog) {
  const auto views = Below(gtk_dialog_get_content_area(dialog), GTK_TYPE_TEXT_VIEW);
  return views.size() == 1 ? reinterpret_cast<GtkTextView*>(views[0]) : nullptr;
}

GtkTextBuffer* Buffer_Of(GtkDialog* dialog) { return gtk_text_view_get_buffer(View_Of(dialog)); }

std::string Text_Of(GtkDialog* dialog) {
  GtkTextIter start;
  GtkTextIter end;
  gtk_text_buffer_get_bounds(Buffer_Of(dialog), &start, &end);
  gchar* text = gtk_text_buffer_get_text(Buffer_Of(dialog), &start, &end, TRUE);
  std::string result = text;
  g_free(text);
  return result;
}

bool In_Break(GtkDialog* dialog) {
  return dialog != nullptr && gtk_window_get_modal(reinterpret_cast<GtkWindow*>(dialog)) &&
         gtk_widget_get_sensitive(Step_Button(dialog)) && gtk_widget_get_sensitive(Run_Button(dialog));
}

// ---- Backgrounds ---------------------------------------------------------------

// The colour of tag number k, as the window is meant to make it.
GdkColor Expected_Color(int tag) {
  namespace IHLS = Gdk::Color::IHLS;
  return IHLS::To_RGB(IHLS::Val(IHLS::Gdk_IHLS_Color{0, 0xF000, 0x1D00}, tag, 5), false);
}

bool Same_Color(const GdkColor& a, const GdkColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The tag number whose background the character at offset has: -1 for
// none, -2 for a background that is no tag's, -3 for several.
int Tag_At(GtkTextBuffer* buffer, int offset) {
  GtkTextIter iter;
  gtk_text_buffer_get_iter_at_offset(buffer, &iter, offset);
  GSList* tags = gtk_text_iter_get_tags(&iter);
  int found = -1;
  int backgrounds = 0;
  for (GSList* cell = tags; cell != nullptr; cell = cell->next) {
    gboolean set = FALSE;
    GdkColor* color = nullptr;
    g_object_get(cell->data, "background-set", &set, "background-gdk", &color, nullptr);
    if (set && color != nullptr) {
      ++backgrounds;
      found = -2;
      for (int k = 0; k < 5; ++k) {
        if (Same_Color(*color, Expected_Color(k))) found = k;
      }
    }
    if (color != nullptr) gdk_color_free(color);
  }
  g_slist_free(tags);
  return backgrounds > 1 ? -3 : found;
}

// The tag numbers of every character of the buffer's text from offset on
// for length characters; all the same number, or -4.
int Tag_Of_Range(GtkTextBuffer* buffer, int offset, int length) {
  const int first = Tag_At(buffer, offset);
  for (int i = 1; i < length; ++i) {
    if (Tag_At(buffer, offset + i) != first) return -4;
  }
  return first;
}

// ---- Driving the window ----------------------------------------------------------

using Step_Function = Driver::Step;

void Click(GtkWidget* button_widget) {
  ASSERT_NE(button_widget, nullptr);
  gtk_button_clicked(reinterpret_cast<GtkButton*>(button_widget));
}

// A step that waits for a break whose window shows text last, then clicks
// the button that which picks.
Step_Function When_Breaking_On(std::string text, GtkWidget* (*which)(GtkDialog*)) {
  return [text, which] {
    GtkDialog* window = Window();
    if (!In_Break(window)) return false;
    const std::string shown = Text_Of(window);
    if (shown.size() < text.size() || shown.compare(shown.size() - text.size(), text.size(), text) != 0) {
      return false;
    }
    Click(which(window));
    return true;
  };
}

// A writer on a thread of its own.
class Writer {
 public:
  Writer(std::string message, bool breaks)
      : thread_([this, message = std::move(message), breaks] {
          Router::Trace(message, breaks);
          returned_ = true;
        }) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() {
    if (thread_.joinable()) thread_.join();
  }
  bool Returned() const { return returned_; }
  // Runs the main loop until the writer has returned and joins it.
  bool Finish() {
    const bool returned = Run_Main_Loop_Until([this] { return Returned(); });
    if (returned) thread_.join();
    return returned;
  }

 private:
  std::atomic<bool> returned_{false};
  std::thread thread_;
};

// Ends a break that nobody is meant to answer: a trace that should not
// have held its writer would otherwise hang the binary. Fails the test and
// closes every shown dialog once a break has lasted 20 seconds.
class Watchdog {
 public:
  Watchdog() : source_(g_timeout_add(250, &Watchdog::Tick, this)) {}
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog() { g_source_remove(source_); }

 private:
  static gboolean Tick(gpointer data) {
    auto* self = static_cast<Watchdog*>(data);
    GtkDialog* window = Internal::Trace_Dialog();
    const bool breaking = window != nullptr && gtk_window_get_modal(reinterpret_cast<GtkWindow*>(window));
    const auto now = std::chrono::steady_clock::now();
    if (!breaking) {
      self->since_ = now;
    } else if (now - self->since_ > std::chrono::seconds(20)) {
      ADD_FAILURE() << "a break that nobody answered";
      Dismiss_Shown_Dialogs();
      self->since_ = now;
    }
    return TRUE;
  }

  guint source_;
  std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
};

// Every test starts and ends without a trace window.
class Trace_Window : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Internal::Trace_Dialog(), nullptr);
    watchdog_ = std::make_unique<Watchdog>();
  }
  void TearDown() override {
    Close_Window();
    watchdog_.reset();
  }

  std::unique_ptr<Watchdog> watchdog_;

  static void Close_Window() {
    if (GtkDialog* window = Internal::Trace_Dialog()) Click(Quit_Button(window));
    EXPECT_EQ(Internal::Trace_Dialog(), nullptr);
    EXPECT_TRUE(Trace_Windows().empty());
  }

  // Opens the window with message, and ends its first break with the run
  // button, so that the following messages do not break.
  static void Open_Without_Breaks(const std::string& message) {
    Driver driver({When_Breaking_On(message + "\n", Run_Button)});
    Router::Trace(message, false);
    ASSERT_TRUE(driver.Done());
    ASSERT_NE(Window(), nullptr);
    ASSERT_FALSE(gtk_toggle_button_get_active(Break_Box(Window())));
  }
};

// ---- Before Init ---------------------------------------------------------------

TEST(Trace_Before_Init, EveryThreadIsRefusedAndNoWindowIsBuilt) {
  EXPECT_TRUE(Refusals.gui_thread_refused);
  EXPECT_TRUE(Refusals.other_thread_refused);
  EXPECT_EQ(Refusals.windows_after, 0);
  EXPECT_EQ(First_Tag, 0);
}

// ---- The window and its breaks ---------------------------------------------------

struct Window_Look {
  bool breaking = false;
  bool writer_waiting = false;
  std::string text;
  gint width = 0;
  gint height = 0;
  bool break_active = false;
  bool step_is_default = false;
  bool destroy_with_parent = false;
  GtkWindow* transient_for = nullptr;
  std::vector<std::string> buttons;  // the action area's buttons, in order
  std::vector<gint> responses;
  bool font_is_monospace_10 = false;
  bool scrolling_automatic = false;
  bool editable = false;
};

Window_Look Look_At(GtkDialog* dialog) {
  Window_Look look;
  GtkWindow* window = reinterpret_cast<GtkWindow*>(dialog);
  look.breaking = In_Break(dialog);
  look.text = Text_Of(dialog);
  gtk_window_get_default_size(window, &look.width, &look.height);
  look.break_active = gtk_toggle_button_get_active(Break_Box(dialog)) != FALSE;
  look.step_is_default = gtk_widget_has_default(Step_Button(dialog)) != FALSE;
  look.destroy_with_parent = gtk_window_get_destroy_with_parent(window) != FALSE;
  look.transient_for = gtk_window_get_transient_for(window);
  Gtk::Missed::Owners::List children(
      gtk_container_get_children(reinterpret_cast<GtkContainer*>(gtk_dialog_get_action_area(dialog))));
  for (GList* cell = children.get(); cell != nullptr; cell = cell->next) {
    const gchar* label = gtk_button_get_label(static_cast<GtkButton*>(cell->data));
    look.buttons.emplace_back(label == nullptr ? "?" : label);
    look.responses.push_back(gtk_dialog_get_response_for_widget(dialog, As_Widget(cell->data)));
  }
  GtkRcStyle* style = gtk_widget_get_modifier_style(As_Widget(View_Of(dialog)));
  PangoFontDescription* wanted = pango_font_description_from_string("monospace 10");
  look.font_is_monospace_10 =
      style->font_desc != nullptr && pango_font_description_equal(style->font_desc, wanted);
  pango_font_description_free(wanted);
  const auto scrolled = Below(gtk_dialog_get_content_area(dialog), GTK_TYPE_SCROLLED_WINDOW);
  if (scrolled.size() == 1) {
    GtkPolicyType horizontal = GTK_POLICY_NEVER;
    GtkPolicyType vertical = GTK_POLICY_NEVER;
    gtk_scrolled_window_get_policy(reinterpret_cast<GtkScrolledWindow*>(scrolled[0]), &horizontal,
                                   &vertical);
    look.scrolling_automatic =
        horizontal == GTK_POLICY_AUTOMATIC && vertical == GTK_POLICY_AUTOMATIC;
  }
  look.editable = gtk_text_view_get_editable(View_Of(dialog)) != FALSE;
  return look;
}

TEST_F(Trace_Window, TheFirstTraceBuildsTheWindowAndBreaksStepKeepsBreakingRunStopsIt) {
  Window_Look first;
  {
    // The first trace, with Break false, opens the window and holds.
    Writer writer("first message", false);
    Driver driver({[&] {
      GtkDialog* window = Window();
      if (!In_Break(window)) return false;
      first = Look_At(window);
      first.writer_waiting = !writer.Returned();
      Click(Step_Button(window));
      return true;
    }});
    ASSERT_TRUE(writer.Finish());
  }
  EXPECT_TRUE(first.writer_waiting);
  EXPECT_EQ(first.text, "first message\n");
  EXPECT_EQ(first.width, 200);
  EXPECT_EQ(first.height, 400);
  EXPECT_TRUE(first.break_active);
  EXPECT_TRUE(first.step_is_default);
  EXPECT_TRUE(first.destroy_with_parent);
  EXPECT_EQ(first.transient_for, nullptr);
  // Left to right: the check box, then the buttons packed from the right
  // end in the order step, run, quit.
  EXPECT_EQ(first.buttons, (std::vector<std::string>{"Break", GTK_STOCK_QUIT,
                                                     GTK_STOCK_MEDIA_RECORD, GTK_STOCK_MEDIA_NEXT}));
  EXPECT_EQ(first.responses, (std::vector<gint>{GTK_RESPONSE_NONE, GTK_RESPONSE_CLOSE,
                                                GTK_RESPONSE_CANCEL, GTK_RESPONSE_OK}));
  EXPECT_TRUE(first.font_is_monospace_10);
  EXPECT_TRUE(first.scrolling_automatic);

  // After the step: shown, not modal, buttons insensitive, still breaking.
  GtkDialog* window = Window();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(gtk_window_get_modal(reinterpret_cast<GtkWindow*>(window)));
  EXPECT_FALSE(gtk_widget_get_sensitive(Step_Button(window)));
  EXPECT_FALSE(gtk_widget_get_sensitive(Run_Button(window)));
  EXPECT_TRUE(gtk_toggle_button_get_active(Break_Box(window)));

  {
    // Step keeps breaking: the next message holds its writer; run ends it.
    Writer writer("second", false);
    Driver driver({When_Breaking_On("second\n", Run_Button)});
    ASSERT_TRUE(writer.Finish());
    EXPECT_TRUE(driver.Done());
  }
  EXPECT_FALSE(gtk_toggle_button_get_active(Break_Box(window)));
  EXPECT_FALSE(gtk_window_get_modal(reinterpret_cast<GtkWindow*>(window)));
  EXPECT_FALSE(gtk_widget_get_sensitive(Step_Button(window)));

  {
    // After run, a message with Break false does not hold.
    Writer writer("third", false);
    ASSERT_TRUE(writer.Finish());
    EXPECT_FALSE(In_Break(window));
  }
  {
    // One with Break true still does; the step makes every message break again.
    Writer writer("fourth", true);
    Driver driver({When_Breaking_On("fourth\n", Step_Button)});
    ASSERT_TRUE(writer.Finish());
    EXPECT_TRUE(driver.Done());
  }
  EXPECT_TRUE(gtk_toggle_button_get_active(Break_Box(window)));
  EXPECT_EQ(Window(), window);
  EXPECT_EQ(Text_Of(window), "first message\nsecond\nthird\nfourth\n");
}

TEST_F(Trace_Window, SixMessagesGetTagsZeroToFourThenZeroAgain) {
  const int start = Internal::Current_Tag();
  Open_Without_Breaks("m0");
  // On the GUI thread, outside any routed service: at once.
  for (const char* message : {"m1", "m2\nsecond line\n", "", "m4", "m5"}) Router::Trace(message);
  GtkTextBuffer* buffer = Buffer_Of(Window());
  EXPECT_EQ(Text_Of(Window()), "m0\nm1\nm2\nsecond line\n\n\nm4\nm5\n");
  // Messages with their line feeds: offset and length in characters.
  const std::pair<int, int> messages[] = {{0, 3}, {3, 3}, {6, 16}, {22, 1}, {23, 3}, {26, 3}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Tag_Of_Range(buffer, messages[i].first, messages[i].second), (start + i) % 5)
        << "message " << i;
  }
  EXPECT_EQ(Internal::Current_Tag(), (start + 6) % 5);
  // Five tags at most, the first reused for the sixth message.
  EXPECT_EQ(gtk_text_tag_table_get_size(gtk_text_buffer_get_tag_table(buffer)), 5);
  // The five backgrounds differ from each other.
  for (int a = 0; a < 5; ++a) {
    for (int b = a + 1; b < 5; ++b) EXPECT_FALSE(Same_Color(Expected_Color(a), Expected_Color(b)));
  }
}

// The user closes the window as the window manager lets them.
void Close_By_Window_Manager(GtkDialog* dialog) { Send_Delete_Event(As_Widget(dialog)); }

TEST_F(Trace_Window, ClosingDuringABreakLetsTheWriterGoAndTheNextWindowContinuesTheTags) {
  const int start = Internal::Current_Tag();
  {
    Writer writer("in the old window", false);
    Driver driver({[&] {
      GtkDialog* window = Window();
      if (!In_Break(window)) return false;
      Close_By_Window_Manager(window);
      return true;
    }});
    ASSERT_TRUE(writer.Finish());
  }
  EXPECT_EQ(Internal::Trace_Dialog(), nullptr);
  EXPECT_TRUE(Trace_Windows().empty());

  int tag = -1;
  bool empty_but_new = false;
  {
    Writer writer("in the new window", false);
    Driver driver({[&] {
      GtkDialog* window = Window();
      if (!In_Break(window)) return false;  // "Break" is active again
      empty_but_new = Text_Of(window) == "in the new window\n";
      tag = Tag_Of_Range(Buffer_Of(window), 0, 18);
      Click(Quit_Button(window));
      return true;
    }});
    ASSERT_TRUE(writer.Finish());
  }
  EXPECT_TRUE(empty_but_new);
  EXPECT_EQ(tag, (start + 1) % 5);
  EXPECT_EQ(Internal::Trace_Dialog(), nullptr);
  EXPECT_TRUE(Trace_Windows().empty());
}

// While another thread's trace breaks, the polling timer is inside it: a
// second writer waits in the gateway until the break has ended.
TEST_F(Trace_Window, AnotherThreadsTraceWaitsInTheGatewayDuringABreak) {
  std::unique_ptr<Writer> second;
  bool second_was_queued = false;
  bool second_not_shown = false;
  Writer first("first writer", false);
  Driver driver({
      [&] {
        if (!In_Break(Window())) return false;
        second = std::make_unique<Writer>("second writer", false);
        // The GUI thread is inside the first break; queueing up needs only
        // the gateway.
        second_was_queued = Wait_Until([] { return Router::Gateway().Waiting_Requesters() == 1; });
        return true;
      },
      [&] {
        second_not_shown = Text_Of(Window()) == "first writer\n" && !second->Returned();
        Click(Step_Button(Window()));
        return true;
      },
      When_Breaking_On("second writer\n", Run_Button),
  });
  ASSERT_TRUE(first.Finish());
  ASSERT_TRUE(Run_Main_Loop_Until([&] { return second && second->Returned() && driver.Done(); }));
  EXPECT_TRUE(second_was_queued);
  EXPECT_TRUE(second_not_shown);
  EXPECT_EQ(Text_Of(Window()), "first writer\nsecond writer\n");
}

// A trace on the GUI thread outside the polling timer breaks in its own
// loop, in which the timer goes on serving other threads' traces.
TEST_F(Trace_Window, DuringAGuiThreadBreakOtherThreadsTracesAreServed) {
  Open_Without_Breaks("opened");
  std::unique_ptr<Writer> other;
  bool other_served_during_break = false;
  Driver driver({
      [&] {
        if (!In_Break(Window())) return false;
        other = std::make_unique<Writer>("from another thread", false);
        return true;
      },
      [&] {
        if (!other->Returned()) return false;
        other_served_during_break = In_Break(Window());
        Click(Run_Button(Window()));
        return true;
      },
  });
  Router::Trace("gui thread", true);
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(other_served_during_break);
  EXPECT_EQ(Text_Of(Window()), "opened\ngui thread\nfrom another thread\n");
}

// With "Break" active, a trace on the GUI thread during a break starts a
// second break inside the first; it returns only after the user's answer.
TEST_F(Trace_Window, AGuiThreadTraceDuringABreakBreaksInsideIt) {
  bool inner_returned_after_step = false;
  bool stepped = false;
  Writer outer("outer", false);
  std::unique_ptr<Driver> inner_driver;
  Driver driver({[&] {
    if (!In_Break(Window())) return false;
    inner_driver = std::make_unique<Driver>(std::vector<Step_Function>{[&] {
      if (!In_Break(Window()) || Text_Of(Window()) != "outer\ninner\n") return false;
      stepped = true;
      Click(Step_Button(Window()));
      return true;
    }});
    Router::Trace("inner", false);  // this driver's own tick waits here
    inner_returned_after_step = stepped;
    return true;
  }});
  ASSERT_TRUE(outer.Finish());
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(inner_returned_after_step);
  EXPECT_FALSE(In_Break(Window()));
}

// Answering GTK_RESPONSE_NONE forgets the window without destroying it; the
// next trace builds a new one, and the old window's buttons act on the old
// window alone.
TEST_F(Trace_Window, AForgottenWindowStaysApartFromTheNextOne) {
  GtkDialog* old_window = nullptr;
  {
    Writer writer("old", false);
    Driver driver({[&] {
      if (!In_Break(Window())) return false;
      old_window = Window();
      gtk_dialog_response(old_window, GTK_RESPONSE_NONE);
      return true;
    }});
    ASSERT_TRUE(writer.Finish());
  }
  EXPECT_EQ(Internal::Trace_Dialog(), nullptr);
  ASSERT_EQ(Trace_Windows().size(), 1u);
  g_object_ref(old_window);
  // The forgotten window's step and run still answer; they must not reach
  // the window that is in use now.
  gtk_window_set_modal(reinterpret_cast<GtkWindow*>(old_window), FALSE);

  Open_Without_Breaks("new");
  GtkDialog* new_window = Internal::Trace_Dialog();
  ASSERT_NE(new_window, old_window);
  Click(Step_Button(old_window));
  EXPECT_FALSE(gtk_toggle_button_get_active(Break_Box(new_window)));
  EXPECT_TRUE(gtk_toggle_button_get_active(Break_Box(old_window)));
  Click(Quit_Button(old_window));
  EXPECT_EQ(Internal::Trace_Dialog(), new_window);
  g_object_unref(old_window);
  Router::Trace("still in use");
  EXPECT_EQ(Text_Of(new_window), "new\nstill in use\n");
}

TEST_F(Trace_Window, AnExceptionIsTracedWithItsInformation) {
  Open_Without_Breaks("opened");
  std::exception_ptr error;
  try {
    throw Runtime::Use_Error("the counter is not running");
  } catch (...) {
    error = std::current_exception();
  }
  Router::Trace(error);
  EXPECT_EQ(Text_Of(Window()), "opened\n" + Runtime::Exception_Information(error) + "\n");
  EXPECT_THROW(Router::Trace(std::exception_ptr{}), Runtime::Constraint_Error);
}

// Text that is not UTF-8 is shown with replacement characters, not lost.
TEST_F(Trace_Window, AMessageThatIsNotUtf8IsShownNotDropped) {
  Open_Without_Breaks("opened");
  Router::Trace(std::string_view("bad \xFF byte and a \0 nul", 22));
  EXPECT_EQ(Text_Of(Window()), "opened\nbad \xEF\xBF\xBD byte and a \xEF\xBF\xBD nul\n");
}

// ---- The popup menu --------------------------------------------------------------

// Lets the toolkit lay the window out and draw it.
void Settle() {
  for (int i = 0; i < 3; ++i) {
    gdk_display_sync(gdk_display_get_default());
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  }
}

// Moves the real pointer onto the point of the view's buffer at buffer_x,
// buffer_y; answers whether the view sees it there.
bool Point_At(GtkTextView* view, gint buffer_x, gint buffer_y) {
  gint x = 0;
  gint y = 0;
  gtk_text_view_buffer_to_window_coords(view, GTK_TEXT_WINDOW_WIDGET, buffer_x, buffer_y, &x, &y);
  gint origin_x = 0;
  gint origin_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(As_Widget(view)), &origin_x, &origin_y);
  GdkDisplay* display = gdk_display_get_default();
  gdk_display_warp_pointer(display, gdk_display_get_default_screen(display), origin_x + x,
                           origin_y + y);
  gdk_display_sync(display);
  gint seen_x = -1;
  gint seen_y = -1;
  gtk_widget_get_pointer(As_Widget(view), &seen_x, &seen_y);
  return seen_x == x && seen_y == y;
}

// Moves the real pointer onto the middle of line line_number of the view.
bool Point_At_Line(GtkTextView* view, int line_number) {
  GtkTextIter line;
  gtk_text_buffer_get_iter_at_line(gtk_text_view_get_buffer(view), &line, line_number);
  GdkRectangle place;
  gtk_text_view_get_iter_location(view, &line, &place);
  return Point_At(view, place.x + 3, place.y + place.height / 2);
}

struct Menu_Item_Look {
  std::string label;
  bool sensitive = false;
  std::string stock;
};

// The view's popup as the toolkit asks for it: a menu handed to the
// view's "populate-popup".
struct Popup {
  GtkWidget* menu;
  explicit Popup(GtkTextView* view) : menu(gtk_menu_new()) {
    g_object_ref_sink(menu);
    g_signal_emit_by_name(view, "populate-popup", menu);
  }
  Popup(const Popup&) = delete;
  Popup& operator=(const Popup&) = delete;
  ~Popup() {
    gtk_widget_destroy(menu);
    g_object_unref(menu);
  }

  std::vector<Menu_Item_Look> Items() const {
    std::vector<Menu_Item_Look> items;
    Gtk::Missed::Owners::List children(gtk_container_get_children(reinterpret_cast<GtkContainer*>(menu)));
    for (GList* cell = children.get(); cell != nullptr; cell = cell->next) {
      GtkWidget* item = As_Widget(cell->data);
      Menu_Item_Look look;
      if (GtkWidget* label = gtk_bin_get_child(reinterpret_cast<GtkBin*>(item)); GTK_IS_LABEL(label)) {
        look.label = gtk_label_get_text(reinterpret_cast<GtkLabel*>(label));
      }
      look.sensitive = gtk_widget_get_sensitive(item) != FALSE;
      if (GTK_IS_IMAGE_MENU_ITEM(item)) {
        GtkWidget* image = gtk_image_menu_item_get_image(reinterpret_cast<GtkImageMenuItem*>(item));
        if (GTK_IS_IMAGE(image)) {
          gchar* stock = nullptr;
          GtkIconSize size = GTK_ICON_SIZE_INVALID;
          gtk_image_get_stock(reinterpret_cast<GtkImage*>(image), &stock, &size);
          look.stock = stock == nullptr ? "" : stock;
          if (size != GTK_ICON_SIZE_MENU) look.stock += " (not menu size)";
        }
      }
      items.push_back(look);
    }
    return items;
  }

  GtkMenuItem* Item(const std::string& caption) const {
    Gtk::Missed::Owners::List children(gtk_container_get_children(reinterpret_cast<GtkContainer*>(menu)));
    for (GList* cell = children.get(); cell != nullptr; cell = cell->next) {
      GtkWidget* label = gtk_bin_get_child(static_cast<GtkBin*>(cell->data));
      if (GTK_IS_LABEL(label) && gtk_label_get_text(reinterpret_cast<GtkLabel*>(label)) == caption) {
        return static_cast<GtkMenuItem*>(cell->data);
      }
    }
    return nullptr;
  }
};

GtkClipboard* Clipboard() { return gtk_clipboard_get(GDK_NONE); }

void Set_Clipboard_Text(const std::string& text) {
  gtk_clipboard_set_text(Clipboard(), text.c_str(), static_cast<gint>(text.size()));
}

// Clipboard contents that are not text.
void Set_Clipboard_Without_Text() {
  static const GtkTargetEntry targets[] = {{const_cast<gchar*>("application/x-tolvering-counter"), 0, 0}};
  gtk_clipboard_set_with_data(
      Clipboard(), targets, 1,
      [](GtkClipboard*, GtkSelectionData* data, guint, gpointer) {
        static const guchar bytes[] = {1, 2, 3};
        gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8, bytes, 3);
      },
      [](GtkClipboard*, gpointer) {}, nullptr);
}

[[gnu::noinline]] int Traced_Function(int value) { return value * 7 + 1; }

// A line as the symbolic traceback writes it for a function of this file.
std::string Real_Traceback_Line() {
  void* address = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(&Traced_Function) + 1);
  const std::string text = Runtime::Symbolic_Traceback({&address, 1});
  return text.substr(0, text.find('\n'));
}

std::string File_And_Line_Of(const std::string& line) {
  // "0xADDR in NAME at FILE:LINE" -> "FILE LINE"
  std::string file_and_line = line.substr(line.find(" at ") + 4);
  file_and_line[file_and_line.rfind(':')] = ' ';
  return file_and_line;
}

struct Line_Case {
  const char* name;
  std::string line;
  bool can_go;
  std::string command;  // the go-to item's command line; empty: it carries none
};

TEST_F(Trace_Window, ThePopupOffersTheGoToItemForTheLineUnderThePointer) {
  const std::string real = Real_Traceback_Line();
  ASSERT_NE(real.find("trace_window_test.cpp:"), std::string::npos) << real;
  const Line_Case cases[] = {
      {"real traceback line", real, true, "Editor.edit " + File_And_Line_Of(real) + "\n"},
      {"upper-case suffix", "0x4011d6 in Counter::Run at /src/COUNTER.CPP:42", true,
       "Editor.edit /src/COUNTER.CPP 42\n"},
      {"header suffix", "0x4011d6 in Counter::Run at window.Hpp:7", true,
       "Editor.edit window.Hpp 7\n"},
      {"no digits", "0x4011d6 in Counter::Run at /src/counter.cpp:", false,
       "Editor.edit /src/counter.cpp \n"},
      {"too few blanks", "0x4011d6 in Counter::Run /src/counter.cpp:42", false, ""},
      {"other suffix", "0x4011d6 in Counter::Run at /src/counter.adb:42", false, ""},
      {"no colon", "0x4011d6 in Counter::Run at /src/counter.cpp", false, ""},
      {"empty line", "", false, ""},
  };
  Open_Without_Breaks("Traceback lines:");
  for (const Line_Case& c : cases) Router::Trace(c.line);
  // The second line of a message of several lines is a line like any other.
  Router::Trace("heading\n0x1 in f at second.cpp:12");
  GtkTextView* view = View_Of(Window());
  Settle();
  Set_Clipboard_Text("0x1");

  auto check = [&](const char* name, int line_number, bool can_go, const std::string& command) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Point_At_Line(view, line_number));
    const Popup popup(view);
    const auto items = popup.Items();
    ASSERT_GE(items.size(), 2u);
    const Menu_Item_Look& paste = items[items.size() - 2];
    const Menu_Item_Look& go_to = items.back();
    EXPECT_EQ(paste.label, "Paste stack traceback");
    EXPECT_TRUE(paste.sensitive);
    EXPECT_EQ(paste.stock, GTK_STOCK_FIND);
    EXPECT_EQ(go_to.label, "Go to the source location");
    EXPECT_EQ(go_to.sensitive, can_go);
    EXPECT_EQ(go_to.stock, GTK_STOCK_JUMP_TO);
    EXPECT_EQ(Internal::Go_To_Command(As_Widget(popup.Item("Go to the source location"))), command);
  };
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    check(cases[i].name, i + 1, cases[i].can_go, cases[i].command);
  }
  check("second line of a message", static_cast<int>(std::size(cases)) + 2, true,
        "Editor.edit second.cpp 12\n");
}

// A real right click: the view builds its own menu, our two items follow
// its entries, and the line is the one under the pointer.
TEST_F(Trace_Window, ARightClickOffersTheViewsEntriesThenOurs) {
  Open_Without_Breaks("first line");
  Router::Trace("0x4011d6 in Counter::Run at /src/counter.cpp:42");
  GtkTextView* view = View_Of(Window());
  Settle();
  ASSERT_TRUE(Point_At_Line(view, 1));
  Set_Clipboard_Text("0x1");

  GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
  GdkWindow* text_window = gtk_text_view_get_window(view, GTK_TEXT_WINDOW_TEXT);
  event->button.window = static_cast<GdkWindow*>(g_object_ref(text_window));
  event->button.send_event = TRUE;
  event->button.time = GDK_CURRENT_TIME;
  event->button.button = 3;
  event->button.device = gdk_display_get_core_pointer(gdk_display_get_default());
  gtk_main_do_event(event);
  gdk_event_free(event);

  // The view asks the clipboard what it holds before it builds the menu.
  GtkMenu* menu = nullptr;
  ASSERT_TRUE(Run_Main_Loop_Until([&] {
    // The toolkit's own list: not ours to free.
    for (GList* cell = gtk_menu_get_for_attach_widget(As_Widget(view)); cell != nullptr;
         cell = cell->next) {
      if (gtk_widget_get_visible(As_Widget(cell->data))) menu = static_cast<GtkMenu*>(cell->data);
    }
    return menu != nullptr;
  }));
  std::vector<std::string> labels;
  Gtk::Missed::Owners::List children(gtk_container_get_children(reinterpret_cast<GtkContainer*>(menu)));
  GtkWidget* last = nullptr;
  for (GList* cell = children.get(); cell != nullptr; cell = cell->next) {
    GtkWidget* label = gtk_bin_get_child(static_cast<GtkBin*>(cell->data));
    labels.emplace_back(GTK_IS_LABEL(label) ? gtk_label_get_text(reinterpret_cast<GtkLabel*>(label)) : "");
    last = As_Widget(cell->data);
  }
  gtk_menu_popdown(menu);
  ASSERT_GT(labels.size(), 2u) << "the view's own entries are missing";
  EXPECT_EQ(labels[labels.size() - 2], "Paste stack traceback");
  EXPECT_EQ(labels.back(), "Go to the source location");
  EXPECT_NE(labels[labels.size() - 3], "") << "a separator before our items";
  EXPECT_TRUE(gtk_widget_get_sensitive(last));
  EXPECT_EQ(Internal::Go_To_Command(last), "Editor.edit /src/counter.cpp 42\n");
}

TEST_F(Trace_Window, WithoutTextOnTheClipboardThereIsNoPasteItem) {
  Open_Without_Breaks("0x1 in f at a.cpp:3");
  GtkTextView* view = View_Of(Window());
  Settle();
  ASSERT_TRUE(Point_At_Line(view, 0));
  Set_Clipboard_Without_Text();
  const Popup popup(view);
  const auto items = popup.Items();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.back().label, "Go to the source location");
  EXPECT_TRUE(items.back().sensitive);
  EXPECT_EQ(popup.Item("Paste stack traceback"), nullptr);
}

// ---- The line under the pointer ---------------------------------------------

// The bounds as the popup once found them, walking one cursor position at
// a time: the result that Line_Around must keep. Quadratic in the line's
// length, so for short lines only.
Internal::Line_Bounds Walked_Line(const GtkTextIter& at) {
  Internal::Line_Bounds line{at, at};
  bool moved = true;
  while (moved && !gtk_text_iter_starts_line(&line.start)) {
    moved = gtk_text_iter_backward_cursor_position(&line.start) != FALSE;
  }
  moved = true;
  while (moved && !gtk_text_iter_ends_line(&line.stop)) {
    moved = gtk_text_iter_forward_cursor_position(&line.stop) != FALSE;
  }
  return line;
}

std::pair<int, int> Offsets(const Internal::Line_Bounds& line) {
  return {gtk_text_iter_get_offset(&line.start), gtk_text_iter_get_offset(&line.stop)};
}

std::string Text_Of(const Internal::Line_Bounds& line) {
  gchar* text = gtk_text_iter_get_text(&line.start, &line.stop);
  std::string result = text;
  g_free(text);
  return result;
}

using Buffer_Ref = Gtk::Missed::Owners::Ref<GtkTextBuffer>;

Buffer_Ref Buffer_With(std::string_view text) {
  Buffer_Ref buffer(gtk_text_buffer_new(nullptr));
  gtk_text_buffer_set_text(buffer.get(), text.data(), static_cast<gint>(text.size()));
  return buffer;
}

TEST(Line_Around, GivesTheBoundsOfTheCursorWalkFromEveryPosition) {
  const char* const texts[] = {
      "",
      "one line without a line end",
      "first\nsecond\nlast\n",
      "\n\n\n",
      "crlf\r\nnext\r\n\r\nafter\r\n",
      "cr\rnext\r",
      "paragraph\xE2\x80\xA9separator",                                 // U+2029
      "e\xCC\x81t\xC3\xA9\n\xCC\x81 starts with a combining mark\n",   // U+0301
      "zwj \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB sequence\n",  // woman technologist
      "0x4011d6 in Counter::Run at /src/counter.cpp:42\n0x1 in f at a.cpp:1\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    const Buffer_Ref buffer = Buffer_With(text);
    const int count = gtk_text_buffer_get_char_count(buffer.get());
    for (int offset = 0; offset <= count; ++offset) {
      GtkTextIter at;
      gtk_text_buffer_get_iter_at_offset(buffer.get(), &at, offset);
      EXPECT_EQ(Offsets(Internal::Line_Around(at)), Offsets(Walked_Line(at))) << "from " << offset;
    }
  }
}

// Fault fixed: the popup walked the line one cursor position at a time,
// in time quadratic in its length (41 s for 200 kB); on this line of 8 MB
// the walk would need hours, far beyond the binary's timeout.
TEST(Line_Around, FindsALineOfMegabytes) {
  std::string line;
  while (line.size() < (std::size_t{8} << 20)) line += "0x4011d6 in f at caf\xC3\xA9.cpp:42 ";
  const Buffer_Ref buffer = Buffer_With("first\n" + line + "\nlast\n");
  const int length = static_cast<int>(g_utf8_strlen(line.data(), static_cast<gssize>(line.size())));
  for (const int offset : {6, 6 + length / 2, 6 + length}) {
    SCOPED_TRACE(offset);
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(buffer.get(), &at, offset);
    const Internal::Line_Bounds found = Internal::Line_Around(at);
    EXPECT_EQ(Offsets(found), std::make_pair(6, 6 + length));
    EXPECT_TRUE(Text_Of(found) == line);
  }
}

// The iterator under the pointer, as the popup takes it.
GtkTextIter Iter_Under_Pointer(GtkTextView* view) {
  gint x = 0;
  gint y = 0;
  gtk_widget_get_pointer(As_Widget(view), &x, &y);
  gint buffer_x = 0;
  gint buffer_y = 0;
  gtk_text_view_window_to_buffer_coords(view, GTK_TEXT_WINDOW_WIDGET, x, y, &buffer_x, &buffer_y);
  GtkTextIter at;
  gtk_text_view_get_iter_at_location(view, &at, buffer_x, buffer_y);
  return at;
}

// Where the pointer goes: onto a character of a line, then right of it and
// below it by the given amounts.
struct Pointer_Case {
  const char* name;
  int line;
  int character;
  int pixels_right;
  int lines_below;
  std::string expected;
};

TEST_F(Trace_Window, TheLineUnderThePointerIsItsWholeBufferLine) {
  const std::string long_line =
      "0x4011d6 in Counter::Run at /src/" + std::string(120, 'w') + ".cpp:42";
  Open_Without_Breaks("first line");
  for (const std::string& message : {long_line, std::string(), std::string("short"),
                                     std::string("last line")}) {
    Router::Trace(message);
  }
  GtkTextView* view = View_Of(Window());
  GtkTextBuffer* buffer = Buffer_Of(Window());
  // Lines 0 to 4 as traced, and the empty line 5 after the last line feed.
  const Pointer_Case cases[] = {
      {"first line", 0, 3, 0, 0, "first line"},
      {"start of a long line", 1, 0, 0, 0, long_line},
      {"inside a long line", 1, 100, 0, 0, long_line},
      {"empty line", 2, 0, 0, 0, ""},
      {"past the end of a line", 3, 5, 40, 0, "short"},
      {"last line", 4, 4, 0, 0, "last line"},
      {"below the last line", 5, 0, 0, 3, ""},
  };
  for (const GtkWrapMode wrap : {GTK_WRAP_NONE, GTK_WRAP_CHAR}) {
    SCOPED_TRACE(wrap == GTK_WRAP_NONE ? "unwrapped" : "wrapped");
    gtk_text_view_set_wrap_mode(view, wrap);
    for (const Pointer_Case& c : cases) {
      SCOPED_TRACE(c.name);
      GtkTextIter target;
      gtk_text_buffer_get_iter_at_line_offset(buffer, &target, c.line, c.character);
      gtk_text_view_scroll_to_iter(view, &target, 0.0, FALSE, 0.0, 0.0);
      Settle();
      GdkRectangle place;
      gtk_text_view_get_iter_location(view, &target, &place);
      ASSERT_TRUE(Point_At(view, place.x + 1 + c.pixels_right,
                           place.y + place.height / 2 + c.lines_below * place.height));
      const std::string line = Internal::Line_Under_Pointer(view, buffer);
      EXPECT_EQ(line, c.expected);
      EXPECT_EQ(line, Text_Of(Walked_Line(Iter_Under_Pointer(view))));
    }
  }
  // The wrapped case did point at a continuation of the long line.
  GtkTextIter inside;
  gtk_text_buffer_get_iter_at_line_offset(buffer, &inside, 1, 100);
  gtk_text_view_backward_display_line_start(view, &inside);
  EXPECT_FALSE(gtk_text_iter_starts_line(&inside)) << "the long line was not wrapped";
}

// The heading and lines that a paste writes for addresses.
std::string Pasted(const std::vector<void*>& addresses) {
  return "Symbolic stack traceback from the clipboard:\n" + Runtime::Symbolic_Traceback(addresses) +
         "\n\n";
}

void* Address(std::uintptr_t value) { return reinterpret_cast<void*>(value); }

struct Clipboard_Case {
  const char* text;
  std::vector<void*> addresses;  // none: nothing is written
};

TEST_F(Trace_Window, PastingATracebackReadsTheAddressesFromTheRealClipboard) {
  const Clipboard_Case cases[] = {
      {"0x1f 0x2a ", {Address(0x1f), Address(0x2a)}},
      {"   0x10 0x20", {Address(0x10), Address(0x20)}},
      {"0x1F", {Address(0x1f)}},
      {"0x10,0x20", {Address(0x10)}},
      {"0x1 0x2\n0x3", {Address(0x1), Address(0x2)}},
      {"0x123456789abcdef01", {Address(0x23456789abcdef01)}},
      {"0X10", {}},
      {"0x", {}},
      {"Call stack traceback locations:", {}},
      {"", {}},
  };
  Open_Without_Breaks("opened");
  GtkTextView* view = View_Of(Window());
  for (const Clipboard_Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const std::string before = Text_Of(Window());
    Set_Clipboard_Text(c.text);
    const Popup popup(view);
    GtkMenuItem* paste = popup.Item("Paste stack traceback");
    if (*c.text == '\0') {
      // An empty text may count as no text at all; either way nothing is written.
      if (paste == nullptr) continue;
    }
    ASSERT_NE(paste, nullptr);
    gtk_menu_item_activate(paste);
    const std::string expected = c.addresses.empty() ? before : before + Pasted(c.addresses);
    EXPECT_EQ(Text_Of(Window()), expected);
  }
}

// The addresses of an exception's information, pasted, name this file.
TEST_F(Trace_Window, PastingAnExceptionsLocationsNamesOurSources) {
  std::exception_ptr error;
  try {
    throw Runtime::Use_Error("pasted");
  } catch (...) {
    error = std::current_exception();
  }
  const std::string information = Runtime::Exception_Information(error);
  const std::string marker = "Call stack traceback locations:\n";
  std::string locations = information.substr(information.find(marker) + marker.size());
  locations.pop_back();  // the line feed

  Open_Without_Breaks("opened");
  Set_Clipboard_Text(locations);
  const Popup popup(View_Of(Window()));
  ASSERT_NE(popup.Item("Paste stack traceback"), nullptr);
  gtk_menu_item_activate(popup.Item("Paste stack traceback"));
  const std::string text = Text_Of(Window());
  EXPECT_NE(text.find("Symbolic stack traceback from the clipboard:\n0x"), std::string::npos);
  EXPECT_NE(text.find("trace_window_test.cpp:"), std::string::npos) << text;
}

// With Break active the pasted traceback breaks like any trace on the GUI
// thread, inside the menu item's handler.
TEST_F(Trace_Window, APasteWithBreakActiveBreaks) {
  Open_Without_Breaks("opened");
  gtk_toggle_button_set_active(Break_Box(Window()), TRUE);
  Set_Clipboard_Text("0x1");
  const Popup popup(View_Of(Window()));
  Driver driver({When_Breaking_On(Pasted({Address(0x1)}), Run_Button)});
  gtk_menu_item_activate(popup.Item("Paste stack traceback"));
  EXPECT_TRUE(driver.Done());
}

// Fault fixed: the command went from the popup to the handler through one
// global, so that a later popup changed what an earlier item would send.
TEST_F(Trace_Window, EachGoToItemKeepsTheCommandOfItsOwnLine) {
  Open_Without_Breaks("0x1 in f at first.cpp:1");
  Router::Trace("0x2 in g at second.cpp:2");
  GtkTextView* view = View_Of(Window());
  Settle();
  ASSERT_TRUE(Point_At_Line(view, 0));
  const Popup first(view);
  ASSERT_TRUE(Point_At_Line(view, 1));
  const Popup second(view);
  EXPECT_EQ(Internal::Go_To_Command(As_Widget(first.Item("Go to the source location"))),
            "Editor.edit first.cpp 1\n");
  EXPECT_EQ(Internal::Go_To_Command(As_Widget(second.Item("Go to the source location"))),
            "Editor.edit second.cpp 2\n");
}

// The go-to item, activated, sends the command of the line under the
// pointer to the IDE.
TEST_F(Trace_Window, TheGoToItemSendsTheLinesCommandToTheIde) {
  Fake_Ide_Server server(Fake_Ide_Server::Answer({{"GPS>> "}}));
  Router::Init(std::chrono::milliseconds(1), server.Port());  // stores only the port
  Open_Without_Breaks("0x4011d6 in Counter::Run at /src/counter.cpp:42");
  GtkTextView* view = View_Of(Window());
  Settle();
  ASSERT_TRUE(Point_At_Line(view, 0));
  {
    const Popup popup(view);
    GtkMenuItem* go_to = popup.Item("Go to the source location");
    ASSERT_NE(go_to, nullptr);
    gtk_menu_item_activate(go_to);
  }
  EXPECT_TRUE(Wait_Until([&] { return !server.Received(0).empty(); }));
  EXPECT_EQ(server.Received(0), "Editor.edit /src/counter.cpp 42\n");
  Internal::Reset_Link();
  Router::Init(std::chrono::milliseconds(1), 50000);
}

// ---- The end of the main loop -------------------------------------------------

// When the main loop of level 1 quits, the toolkit destroys the window; a
// later trace does not touch the destroyed window and builds a new one.
TEST_F(Trace_Window, AfterTheMainLoopQuitsATraceBuildsANewWindow) {
  Open_Without_Breaks("before the main loop quits");
  GtkDialog* old_window = Internal::Trace_Dialog();
  g_timeout_add(
      1, [](gpointer) -> gboolean {
        gtk_main_quit();
        return FALSE;
      },
      nullptr);
  gtk_main();
  EXPECT_TRUE(Trace_Windows().empty()) << "the window was not destroyed with the main loop";
  EXPECT_EQ(Internal::Trace_Dialog(), nullptr);

  bool new_window = false;
  Driver driver({[&] {
    if (!In_Break(Window())) return false;
    new_window = Text_Of(Window()) == "after it\n";
    Click(Run_Button(Window()));
    return true;
  }});
  Router::Trace("after it");
  EXPECT_TRUE(new_window);
  EXPECT_NE(Internal::Trace_Dialog(), nullptr);
  static_cast<void>(old_window);
}

}
