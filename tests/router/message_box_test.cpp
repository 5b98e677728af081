// The message box on real widgets: title and icon by kind, the label and
// the OK button, placement by the parent's state, boxes from other threads
// and from the GUI thread, one box after the other. The boxes are driven
// from a timer that their own modal loop dispatches.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "router/gateway.hpp"
#include "tolvering/router/gtk_main_router.hpp"
#include "tolvering/router/message_box.hpp"
#include "tests/router/dialog_driver.hpp"
#include "tests/support/main_loop.hpp"

namespace {

namespace Router = Gtk::Main::Router;
using Router::Message_Dialog_Type;
using namespace Tolvering_Test;

// Before Init every thread is refused, the future GUI thread included; the
// environment tries it before it calls Init for the rest of the binary.
Before_Init_Refusals Refusals;

class Environment final : public testing::Environment {
 public:
  void SetUp() override {
    Refusals = Try_Before_Init(
        [] { Router::Say("never shown", "", Message_Dialog_Type::Warning, GTK_JUSTIFY_LEFT, nullptr); });
    Init_Router_With_Fatal_Criticals();
  }
};
const auto* const Registered = testing::AddGlobalTestEnvironment(new Environment);

// ---- Looking at the box ----------------------------------------------------

// The widgets of the box's message row: the content box without the
// action area, which the toolkit keeps inside it.
std::vector<GtkWidget*> In_Message(GtkDialog* box, GType type) {
  std::vector<GtkWidget*> found;
  GtkWidget* const actions = gtk_dialog_get_action_area(box);
  for (GtkWidget* widget : Below(gtk_dialog_get_content_area(box), type)) {
    if (widget != actions && !gtk_widget_is_ancestor(widget, actions)) found.push_back(widget);
  }
  return found;
}

// What a box shows, read off its widgets.
struct Box_Look {
  std::string title;
  std::string icon;  // stock id, empty without an icon
  GtkIconSize icon_size = GTK_ICON_SIZE_INVALID;
  std::string message;
  bool selectable = false;
  GtkJustification justification = GTK_JUSTIFY_FILL;
  bool modal = false;
  bool destroy_with_parent = false;
  GtkWindowPosition position = GTK_WIN_POS_CENTER_ALWAYS;
  GtkWindow* transient_for = nullptr;
  int buttons = 0;
  bool ok_is_default = false;
};

GtkWidget* Ok_Button(GtkDialog* box) { return Action_Button(box, GTK_STOCK_OK); }

Box_Look Look_At(GtkDialog* box) {
  Box_Look look;
  GtkWindow* const window = reinterpret_cast<GtkWindow*>(box);
  const gchar* title = gtk_window_get_title(window);
  look.title = title == nullptr ? "" : title;
  for (GtkWidget* image : In_Message(box, GTK_TYPE_IMAGE)) {
    gchar* stock = nullptr;
    gtk_image_get_stock(reinterpret_cast<GtkImage*>(image), &stock, &look.icon_size);
    look.icon = stock == nullptr ? "?" : stock;
  }
  const auto labels = In_Message(box, GTK_TYPE_LABEL);
  if (labels.size() == 1) {
    GtkLabel* label = reinterpret_cast<GtkLabel*>(labels[0]);
    look.message = gtk_label_get_text(label);
    look.selectable = gtk_label_get_selectable(label) != FALSE;
    look.justification = gtk_label_get_justify(label);
  }
  look.modal = gtk_window_get_modal(window) != FALSE;
  look.destroy_with_parent = gtk_window_get_destroy_with_parent(window) != FALSE;
  g_object_get(window, "window-position", &look.position, nullptr);
  look.transient_for = gtk_window_get_transient_for(window);
  look.buttons = static_cast<int>(Below(gtk_dialog_get_action_area(box), GTK_TYPE_BUTTON).size());
  GtkWidget* ok = Ok_Button(box);
  look.ok_is_default = ok != nullptr && gtk_widget_has_default(ok);
  return look;
}

// ---- Driving the boxes ----------------------------------------------------

// The one shown box, or null while there is none (or more than one).
GtkDialog* The_Box() {
  const auto dialogs = Shown_Dialogs();
  return dialogs.size() == 1 ? dialogs[0] : nullptr;
}

// A step that waits for the box (the one with message, when given),
// records what it shows and presses OK.
Driver::Step Press_Ok(Box_Look& seen, std::string message = {}) {
  return [&seen, message] {
    GtkDialog* box = The_Box();
    if (box == nullptr) return false;
    const Box_Look look = Look_At(box);
    if (!message.empty() && look.message != message) return false;
    seen = look;
    GtkWidget* ok = Ok_Button(box);
    EXPECT_NE(ok, nullptr);
    if (ok != nullptr) gtk_button_clicked(reinterpret_cast<GtkButton*>(ok));
    return true;
  };
}

// say on a thread of its own, waited for on the GUI thread's main loop.
void Say_From_Another_Thread(const std::function<void()>& say, std::vector<Driver::Step> steps) {
  Driver driver(std::move(steps));
  std::atomic<bool> returned{false};
  std::thread writer([&] {
    say();
    returned = true;
  });
  EXPECT_TRUE(Run_Main_Loop_Until([&] { return returned && driver.Done(); }));
  writer.join();
}

// ---- The tests --------------------------------------------------------------

TEST(Message_Box, BeforeInitEveryThreadIsRefusedAndNoBoxIsMade) {
  EXPECT_TRUE(Refusals.gui_thread_refused);
  EXPECT_TRUE(Refusals.other_thread_refused);
  EXPECT_EQ(Refusals.windows_after, 0);
}

struct Kind_Case {
  Message_Dialog_Type kind;
  const char* title;
  const char* shown_title;
  const char* icon;
};

TEST(Message_Box, TheKindGivesTheIconAndTheTitleWhenNoneIsGiven) {
  const Kind_Case cases[] = {
      {Message_Dialog_Type::Warning, "", "Warning", GTK_STOCK_DIALOG_WARNING},
      {Message_Dialog_Type::Error, "", "Error", GTK_STOCK_DIALOG_ERROR},
      {Message_Dialog_Type::Information, "", "Information", GTK_STOCK_DIALOG_INFO},
      {Message_Dialog_Type::Confirmation, "", "Confirmation", GTK_STOCK_DIALOG_QUESTION},
      {Message_Dialog_Type::Custom, "", "", ""},
      {Message_Dialog_Type::Warning, "Zähler", "Zähler", GTK_STOCK_DIALOG_WARNING},
      {Message_Dialog_Type::Error, " Error ", " Error ", GTK_STOCK_DIALOG_ERROR},
      {Message_Dialog_Type::Information, "Info", "Info", GTK_STOCK_DIALOG_INFO},
      {Message_Dialog_Type::Confirmation, "Sure?", "Sure?", GTK_STOCK_DIALOG_QUESTION},
      {Message_Dialog_Type::Custom, "Custom title", "Custom title", ""},
  };
  for (const Kind_Case& c : cases) {
    SCOPED_TRACE(std::string("title \"") + c.title + "\" kind " +
                 std::to_string(static_cast<int>(c.kind)));
    Box_Look seen;
    Say_From_Another_Thread(
        [&] { Router::Say("The counter stopped.", c.title, c.kind, GTK_JUSTIFY_LEFT, nullptr); },
        {Press_Ok(seen)});
    EXPECT_EQ(seen.title, c.shown_title);
    EXPECT_EQ(seen.icon, c.icon);
    if (*c.icon != '\0') {
      EXPECT_EQ(seen.icon_size, GTK_ICON_SIZE_DIALOG);
    }
    EXPECT_EQ(seen.message, "The counter stopped.");
    EXPECT_TRUE(seen.selectable);
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(seen.destroy_with_parent);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_TRUE(seen.ok_is_default);
    EXPECT_EQ(seen.position, GTK_WIN_POS_MOUSE);
    EXPECT_EQ(seen.transient_for, nullptr);
    EXPECT_TRUE(Shown_Dialogs().empty()) << "the box was not destroyed";
  }
}

// Say on the GUI thread, outside any routed service, runs its box at once
// and returns only once it has been dismissed; meanwhile the polling timer
// serves another thread's request.
TEST(Message_Box, OnTheGuiThreadTheBoxRunsAtOnceAndOtherThreadsAreServedMeanwhile) {
  struct Mark {
    static void Set(std::atomic<bool>& flag) { flag = true; }
  };
  std::atomic<bool> served{false};
  bool dismissed = false;
  std::thread requester;
  Box_Look seen;
  const auto press = Press_Ok(seen);
  std::string copied;
  Driver driver({
      [&] {
        if (The_Box() == nullptr) return false;
        requester = std::thread(
            [&] { Router::Generic_Callback<std::atomic<bool>>::Request(&Mark::Set, served); });
        return true;
      },
      [&] { return served.load(); },
      [&] {
        // The user selects the whole message and copies it.
        const auto labels = In_Message(The_Box(), GTK_TYPE_LABEL);
        EXPECT_EQ(labels.size(), 1u);
        gtk_label_select_region(reinterpret_cast<GtkLabel*>(labels[0]), 0, -1);
        g_signal_emit_by_name(labels[0], "copy-clipboard");
        gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_NONE));
        copied = text == nullptr ? "" : text;
        g_free(text);
        return true;
      },
      [&] { return dismissed = press(); },
  });
  Router::Say("first line\nthe second, longer line\nthird", "", Message_Dialog_Type::Information,
              GTK_JUSTIFY_RIGHT, nullptr);
  EXPECT_TRUE(dismissed) << "Say returned before its box was dismissed";
  EXPECT_TRUE(driver.Done());
  requester.join();
  EXPECT_TRUE(served);
  EXPECT_EQ(seen.message, "first line\nthe second, longer line\nthird");
  EXPECT_EQ(seen.justification, GTK_JUSTIFY_RIGHT);
  EXPECT_TRUE(seen.selectable);
  EXPECT_EQ(copied, "first line\nthe second, longer line\nthird");
  EXPECT_TRUE(Shown_Dialogs().empty());
}

TEST(Message_Box, EachJustificationReachesTheLabel) {
  for (GtkJustification justification :
       {GTK_JUSTIFY_LEFT, GTK_JUSTIFY_RIGHT, GTK_JUSTIFY_CENTER, GTK_JUSTIFY_FILL}) {
    Box_Look seen;
    Driver driver({Press_Ok(seen)});
    Router::Say("a\nbb", "J", Message_Dialog_Type::Custom, justification, nullptr);
    EXPECT_EQ(seen.justification, justification);
  }
}

// Two threads' boxes: the second is asked for while the first is shown,
// and waits in the gateway until the first has been dismissed.
TEST(Message_Box, TwoThreadsBoxesAreShownOneAfterTheOther) {
  Box_Look first;
  Box_Look second;
  std::atomic<bool> first_returned{false};
  std::atomic<bool> second_returned{false};
  std::thread first_writer;
  std::thread second_writer;
  const auto press_first = Press_Ok(first, "first");
  const auto press_second = Press_Ok(second, "second");
  Driver driver({
      [&] {
        if (The_Box() == nullptr) return false;
        second_writer = std::thread([&] {
          Router::Say("second", "", Message_Dialog_Type::Error, GTK_JUSTIFY_LEFT, nullptr);
          second_returned = true;
        });
        // The GUI thread is inside the first box; the second requester
        // only needs the gateway to queue up.
        EXPECT_TRUE(Wait_Until([] { return Router::Gateway().Waiting_Requesters() == 1; }));
        return true;
      },
      [&] {
        EXPECT_EQ(Shown_Dialogs().size(), 1u) << "the second box came while the first was shown";
        return press_first();
      },
      press_second,
  });
  first_writer = std::thread([&] {
    Router::Say("first", "", Message_Dialog_Type::Warning, GTK_JUSTIFY_LEFT, nullptr);
    first_returned = true;
  });
  EXPECT_TRUE(Run_Main_Loop_Until([&] { return first_returned && second_returned; }));
  first_writer.join();
  second_writer.join();
  EXPECT_EQ(first.message, "first");
  EXPECT_EQ(first.title, "Warning");
  EXPECT_EQ(second.message, "second");
  EXPECT_EQ(second.title, "Error");
}

// Every warning and critical logged, of any domain, while one lives. GLib
// takes one log writer per process, so the first Logged_Warnings installs
// it for the rest of the binary; it hands every message on to GLib's own
// writer. Any thread may log.
class Logged_Warnings {
 public:
  Logged_Warnings() {
    static std::once_flag installed;
    std::call_once(installed, [] { g_log_set_writer_func(&Write, nullptr, nullptr); });
    const std::lock_guard<std::mutex> hold(lock_);
    active_ = this;
  }
  Logged_Warnings(const Logged_Warnings&) = delete;
  Logged_Warnings& operator=(const Logged_Warnings&) = delete;
  ~Logged_Warnings() {
    const std::lock_guard<std::mutex> hold(lock_);
    active_ = nullptr;
  }

  std::vector<std::string> Messages() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return messages_;
  }

 private:
  static GLogWriterOutput Write(GLogLevelFlags level, const GLogField* fields, gsize count,
                                gpointer data) {
    if ((level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL)) != 0) {
      std::string domain;
      std::string message;
      for (gsize i = 0; i < count; ++i) {
        const std::string_view key = fields[i].key;
        if (fields[i].length >= 0) continue;  // not a NUL-terminated text
        if (key == "GLIB_DOMAIN") domain = static_cast<const char*>(fields[i].value);
        if (key == "MESSAGE") message = static_cast<const char*>(fields[i].value);
      }
      const std::lock_guard<std::mutex> hold(lock_);
      if (active_ != nullptr) active_->messages_.push_back(domain + ": " + message);
    }
    return g_log_writer_default(level, fields, count, data);
  }

  static inline std::mutex lock_;           // guards active_ and messages_
  static inline Logged_Warnings* active_ = nullptr;
  std::vector<std::string> messages_;
};

// Say handed bytes that are not UTF-8 to the label, whose layout warned,
// and a program run with G_DEBUG=fatal-warnings ended there.
TEST(Message_Box, TextThatIsNotUtf8IsShownWithReplacementCharactersAndNoWarning) {
  const Logged_Warnings warnings;
  Box_Look seen;
  Driver driver({Press_Ok(seen)});
  Router::Say(std::string_view("bad \xFF byte and a \0 nul", 22), std::string_view("t\xC3", 2),
              Message_Dialog_Type::Custom, GTK_JUSTIFY_LEFT, nullptr);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(seen.message, "bad \xEF\xBF\xBD byte and a \xEF\xBF\xBD nul");
  EXPECT_EQ(seen.title, "t\xEF\xBF\xBD");
  EXPECT_EQ(warnings.Messages(), std::vector<std::string>{});
}

// ---- Placement by the parent's state ----------------------------------------

struct Window_Owner {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  Window_Owner() { gtk_window_set_title(reinterpret_cast<GtkWindow*>(window), "parent"); }
  ~Window_Owner() { gtk_widget_destroy(window); }
  GtkWindow* get() const { return reinterpret_cast<GtkWindow*>(window); }
};

enum class Parent_State { Unrealised, Realised_Minimised, Shown };

// The position that the toolkit itself gives a dialog made for parent,
// which a box for a shown parent keeps.
GtkWindowPosition Toolkits_Own_Position(GtkWindow* parent) {
  GtkWidget* reference = gtk_dialog_new_with_buttons("", parent, GTK_DIALOG_MODAL, nullptr);
  GtkWindowPosition position = GTK_WIN_POS_NONE;
  g_object_get(reference, "window-position", &position, nullptr);
  gtk_widget_destroy(reference);
  return position;
}

TEST(Message_Box, ThePlacementFollowsTheParentsState) {
  struct Placement_Case {
    Parent_State state;
    GtkWindowPosition position;  // CENTER_ALWAYS: the toolkit's own choice
  };
  for (const Placement_Case& c : {Placement_Case{Parent_State::Unrealised, GTK_WIN_POS_MOUSE},
                                  Placement_Case{Parent_State::Realised_Minimised, GTK_WIN_POS_NONE},
                                  Placement_Case{Parent_State::Shown, GTK_WIN_POS_CENTER_ALWAYS}}) {
    SCOPED_TRACE(static_cast<int>(c.state));
    Window_Owner parent;
    // Before it is mapped, a realised window is minimised by the toolkit
    // itself, without a window manager.
    if (c.state == Parent_State::Realised_Minimised) {
      gtk_widget_realize(parent.window);
      gtk_window_iconify(parent.get());
      ASSERT_NE(gdk_window_get_state(gtk_widget_get_window(parent.window)) &
                    GDK_WINDOW_STATE_ICONIFIED,
                0);
    }
    if (c.state == Parent_State::Shown) {
      gtk_widget_show(parent.window);
      ASSERT_TRUE(gtk_widget_get_realized(parent.window));
    }
    Box_Look seen;
    Say_From_Another_Thread(
        [&] { Router::Say("placed", "P", Message_Dialog_Type::Custom, GTK_JUSTIFY_LEFT, parent.get()); },
        {[&] {
          for (GtkDialog* dialog : Shown_Dialogs()) {
            if (std::string(gtk_window_get_title(reinterpret_cast<GtkWindow*>(dialog))) != "P") continue;
            seen = Look_At(dialog);
            gtk_button_clicked(reinterpret_cast<GtkButton*>(Ok_Button(dialog)));
            return true;
          }
          return false;
        }});
    const GtkWindowPosition expected = c.position == GTK_WIN_POS_CENTER_ALWAYS
                                           ? Toolkits_Own_Position(parent.get())
                                           : c.position;
    EXPECT_EQ(seen.position, expected);
    if (c.state == Parent_State::Realised_Minimised) {
      EXPECT_NE(Toolkits_Own_Position(parent.get()), GTK_WIN_POS_NONE)
          << "the case does not tell a set position from the toolkit's";
    }
    EXPECT_EQ(seen.transient_for, parent.get());
    EXPECT_TRUE(seen.modal);
  }
}

// A box belongs to its parent: destroying the parent while the box runs
// destroys the box and ends the run. Say must not touch the destroyed box.
TEST(Message_Box, DestroyingTheParentDuringTheBoxEndsItSafely) {
  GtkWidget* parent = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(parent);
  bool destroyed = false;
  Say_From_Another_Thread(
      [&] {
        Router::Say("orphan", "", Message_Dialog_Type::Warning, GTK_JUSTIFY_LEFT,
                    reinterpret_cast<GtkWindow*>(parent));
      },
      {[&] {
        if (The_Box() == nullptr) return false;
        gtk_widget_destroy(parent);
        destroyed = true;
        return true;
      }});
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(Shown_Dialogs().empty());
}

// Closing the box from the window manager ends it like OK.
TEST(Message_Box, ClosingTheBoxEndsItToo) {
  bool closed = false;
  Say_From_Another_Thread(
      [&] { Router::Say("close me", "", Message_Dialog_Type::Error, GTK_JUSTIFY_LEFT, nullptr); },
      {[&] {
        GtkDialog* box = The_Box();
        if (box == nullptr) return false;
        Send_Delete_Event(As_Widget(box));
        return closed = true;
      }});
  EXPECT_TRUE(closed);
  EXPECT_TRUE(Shown_Dialogs().empty());
}

}
