// The counter window on real widgets: its texts, its layout, the Run and
// Quit handlers against the bound monitor, closing through the window
// manager, ignored input, and the texts through a catalogue of our own.
#include "routed_demo/counter_window.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <thread>

#include "tolvering/runtime/errors.hpp"
#include "tests/routed_demo/test_catalogue.hpp"
#include "tests/support/main_loop.hpp"

namespace {

using Counter_Demo::Counter_Monitor;
using Counter_Demo::Global_Window;
using Tolvering_Test::Run_Main_Loop_Until;
using Tolvering_Test::Wait_Until;

std::string Title() { return gtk_window_get_title(Global_Window->Window); }
std::string Label_Text() { return gtk_label_get_text(Global_Window->Counter_Label); }
std::string Caption(GtkButton* button) { return gtk_button_get_label(button); }
// The GTK macro also takes the parents into account: a button inside an insensitive container
// counts as insensitive, whatever its own flag says.
bool Sensitive(GtkButton* button) { return GTK_WIDGET_SENSITIVE(GTK_WIDGET(button)); }

// In GTK 2, labels, boxes and buttons are placed relative to the window they are drawn in, not to
// their box, so the positions of all of them can be compared directly.
GtkAllocation Allocation_Of(gpointer widget) { return GTK_WIDGET(widget)->allocation; }

// The program's Quit, as the tests bind it: counted.
int Quit_Calls = 0;
// It leaves the window and the monitor alone, so a test can still examine both after a quit. SetUp
// sets the count back to 0 for each fixture test.
void Counted_Quit() { ++Quit_Calls; }

class Counter_Window : public testing::Test {
 protected:
  void SetUp() override {
    Quit_Calls = 0;
    Counter_Demo::Init_GUI();
    window_ = GTK_WIDGET(Global_Window->Window);
    // GObject sets window_ to null when the window goes away. Tests read it to see whether the
    // window survived, and TearDown to avoid destroying it a second time.
    g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    // Mapped and allocated.
    ASSERT_TRUE(Run_Main_Loop_Until([this] { return GTK_WIDGET_MAPPED(window_); }));
    while (gtk_events_pending()) gtk_main_iteration();
  }

  // Runs before the fixture's members are destroyed, so the window goes while the monitor and the
  // binding still exist, and before window_, which the weak pointer writes to, is gone. Handling
  // the pending events keeps them out of the next test.
  void TearDown() override {
    if (window_ != nullptr) gtk_object_destroy(GTK_OBJECT(window_));
    while (gtk_events_pending()) gtk_main_iteration();
  }

  // A close request as the window manager makes it: a delete event.
  gboolean Close_Request() {
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    // gdk_event_free drops a reference to the event's window, so the event must own one; without
    // the extra reference the widget's own would be released.
    event->any.window = GDK_WINDOW(g_object_ref(window_->window));
    const gboolean handled = gtk_widget_event(window_, event);
    gdk_event_free(event);
    return handled;
  }

  // The order matters: the binding refers to the monitor, so the monitor is declared first, built
  // first and destroyed last.
  Counter_Monitor monitor_;
  Counter_Demo::Program_Binding binding_{monitor_, Counted_Quit};
  GtkWidget* window_ = nullptr;
};

TEST_F(Counter_Window, ShowsTheExactTexts) {
  EXPECT_EQ(Title(), "GUI Example");
  EXPECT_EQ(Label_Text(), "0");
  EXPECT_EQ(Caption(Global_Window->Run_Button), " Run ");
  EXPECT_EQ(Caption(Global_Window->Quit_Button), " Quit ");
  EXPECT_TRUE(Sensitive(Global_Window->Run_Button));
  EXPECT_TRUE(Sensitive(Global_Window->Quit_Button));
}

TEST_F(Counter_Window, TheBoxesAreBuiltAsTheLayoutSays) {
  const Counter_Demo::Global_Window_Record& w = *Global_Window;
  EXPECT_EQ(gtk_bin_get_child(GTK_BIN(w.Window)), GTK_WIDGET(w.Position_Vbox));
  EXPECT_FALSE(gtk_box_get_homogeneous(GTK_BOX(w.Position_Vbox)));
  EXPECT_EQ(gtk_box_get_spacing(GTK_BOX(w.Position_Vbox)), 40);
  EXPECT_TRUE(gtk_box_get_homogeneous(GTK_BOX(w.Position_Hbox)));
  EXPECT_EQ(gtk_box_get_spacing(GTK_BOX(w.Position_Hbox)), 20);

  struct Packing {
    GtkBox* box;
    GtkWidget* child;
    guint padding;
    int position;
  };
  const Packing packings[] = {
      {GTK_BOX(w.Position_Hbox), GTK_WIDGET(w.Run_Button), 20, 0},
      {GTK_BOX(w.Position_Hbox), GTK_WIDGET(w.Quit_Button), 20, 1},
      {GTK_BOX(w.Position_Vbox), GTK_WIDGET(w.Counter_Label), 40, 0},
      {GTK_BOX(w.Position_Vbox), GTK_WIDGET(w.Position_Hbox), 0, 1},
  };
  for (const Packing& p : packings) {
    // The starting values differ from the expected ones (99 is none of the paddings in the table),
    // so a query that wrote nothing would fail the checks.
    gboolean expand = FALSE;
    gboolean fill = FALSE;
    guint padding = 99;
    GtkPackType type = GTK_PACK_END;
    gtk_box_query_child_packing(p.box, p.child, &expand, &fill, &padding, &type);
    EXPECT_TRUE(expand);
    EXPECT_TRUE(fill);
    EXPECT_EQ(padding, p.padding);
    EXPECT_EQ(type, GTK_PACK_START);
    gint position = -1;
    gtk_container_child_get(GTK_CONTAINER(p.box), p.child, "position", &position, nullptr);
    EXPECT_EQ(position, p.position);
  }
  // No default size: the window takes the natural size of its contents.
  gint width = 0;
  gint height = 0;
  gtk_window_get_default_size(w.Window, &width, &height);
  // GTK reports -1 for a default size that was never set.
  EXPECT_EQ(width, -1);
  EXPECT_EQ(height, -1);
}

// The exact positions hold because the window has its natural size. The children are packed to
// expand, so a larger window would spread the surplus among them and shift everything.
TEST_F(Counter_Window, OnScreenTheButtonsShareTheRowBelowTheLabel) {
  const GtkAllocation label = Allocation_Of(Global_Window->Counter_Label);
  const GtkAllocation row = Allocation_Of(Global_Window->Position_Hbox);
  const GtkAllocation run = Allocation_Of(Global_Window->Run_Button);
  const GtkAllocation quit = Allocation_Of(Global_Window->Quit_Button);
  // Label padding 40 above and below, then the box's spacing of 40.
  EXPECT_EQ(label.y, 40);
  // With a label 17 pixels high, for example, the row starts at 40 + 17 + 40 + 40 = 137.
  EXPECT_EQ(row.y, label.y + label.height + 40 + 40);
  EXPECT_EQ(run.width, quit.width);
  EXPECT_EQ(run.height, quit.height);
  EXPECT_EQ(run.y, quit.y);
  // With the row at 0 and buttons 60 wide, for example, Run starts at 20 and Quit at 20 + 60 + 60
  // = 140.
  EXPECT_EQ(run.x, row.x + 20);
  // Padding 20 on both sides of each button and the row's spacing 20.
  EXPECT_EQ(quit.x, run.x + run.width + 20 + 20 + 20);
}

TEST_F(Counter_Window, APressWhileIdleIsAStartAndChangesNothingOnScreen) {
  gtk_button_clicked(Global_Window->Run_Button);
  EXPECT_FALSE(monitor_.Check_If_Running());  // start pending: no worker yet
  // The test's own thread plays the worker here. Had the press left no start pending, this call
  // would block and the test would hang instead of failing a check.
  monitor_.Wait_For_Start();                  // passes at once: the start
  EXPECT_TRUE(monitor_.Check_If_Running());
  EXPECT_EQ(Caption(Global_Window->Run_Button), " Run ");
  EXPECT_TRUE(Sensitive(Global_Window->Run_Button));
  EXPECT_EQ(Label_Text(), "0");
}

TEST_F(Counter_Window, APressWhileRunningIsAStopAndMakesTheButtonInsensitive) {
  // Start comes first so that the wait on this same thread finds it pending and returns; the
  // monitor is then running, and the handler takes the press as a stop.
  monitor_.Start();
  monitor_.Wait_For_Start();
  gtk_button_clicked(Global_Window->Run_Button);
  EXPECT_TRUE(monitor_.Check_If_Stop());
  EXPECT_FALSE(Sensitive(Global_Window->Run_Button));
  EXPECT_EQ(Caption(Global_Window->Run_Button), " Run ");  // the worker's business
  EXPECT_TRUE(Sensitive(Global_Window->Quit_Button));
}

// Two presses while idle, the worker waiting: the first is a start that
// the worker has taken up before the press returns, so the second is a stop.
TEST_F(Counter_Window, TwoPressesWhileIdleStartAndStop) {
  std::thread worker([this] { monitor_.Wait_For_Start(); });
  // The press must find the worker already waiting. Otherwise the start would only be pending,
  // Check_If_Running would still be False, and the second press would count as another start.
  ASSERT_TRUE(Wait_Until([this] { return monitor_.Waiting_For_Start() == 1; }));
  gtk_button_clicked(Global_Window->Run_Button);
  gtk_button_clicked(Global_Window->Run_Button);
  worker.join();
  EXPECT_TRUE(monitor_.Check_If_Running());
  EXPECT_TRUE(monitor_.Check_If_Stop());
  EXPECT_FALSE(Sensitive(Global_Window->Run_Button));
}

TEST_F(Counter_Window, TheQuitButtonCallsTheProgramsQuit) {
  gtk_button_clicked(Global_Window->Quit_Button);
  EXPECT_EQ(Quit_Calls, 1);
  EXPECT_FALSE(monitor_.Check_If_Quit());  // the program's Quit does that
}

TEST_F(Counter_Window, ACloseRequestCallsTheProgramsQuitAndKeepsTheWindow) {
  // The result matters: GTK's main loop destroys a window whose delete event is answered with
  // FALSE. Close_Request hands the event straight to the widget, so TRUE is the sign that a real
  // close request would leave the window standing.
  EXPECT_TRUE(Close_Request());
  EXPECT_EQ(Quit_Calls, 1);
  while (gtk_events_pending()) gtk_main_iteration();
  EXPECT_NE(window_, nullptr);  // the program's Quit destroys it, in order
}

TEST_F(Counter_Window, WhileInputIsIgnoredPressesAndCloseRequestsDoNothing) {
  {
    const Counter_Demo::Ignored_Input ignored;
    gtk_button_clicked(Global_Window->Run_Button);
    gtk_button_clicked(Global_Window->Quit_Button);
    // Still answered with TRUE although Quit is not called: ignoring the request must also keep
    // GTK from destroying the window.
    EXPECT_TRUE(Close_Request());
    while (gtk_events_pending()) gtk_main_iteration();
  }
  EXPECT_EQ(Quit_Calls, 0);
  EXPECT_NE(window_, nullptr);
  monitor_.Quit();  // would let a start through: there was none
  EXPECT_FALSE(monitor_.Check_If_Running());
  EXPECT_TRUE(Sensitive(Global_Window->Run_Button));
  // The guard's scope has ended, so the same press that did nothing above now reaches the
  // program's Quit.
  gtk_button_clicked(Global_Window->Quit_Button);
  EXPECT_EQ(Quit_Calls, 1);
}

TEST_F(Counter_Window, TheCheckedWidgetsAreTheWindowsOwn) {
  EXPECT_EQ(Counter_Demo::Checked_Window(), Global_Window->Window);
  EXPECT_EQ(Counter_Demo::Checked_Run_Button(), Global_Window->Run_Button);
  EXPECT_EQ(Counter_Demo::Checked_Counter_Label(), Global_Window->Counter_Label);
}

TEST(Counter_Window_Access, NullWindowOrFieldRaisesConstraintError) {
  // The test swaps the global pointer and puts it back at the end. The checks are EXPECT and not
  // ASSERT, so a failing one does not skip that last step.
  Counter_Demo::Global_Window_Access const saved = Global_Window;
  Global_Window = nullptr;
  EXPECT_THROW(Counter_Demo::Checked_Window(), Runtime::Constraint_Error);
  EXPECT_THROW(Counter_Demo::Checked_Run_Button(), Runtime::Constraint_Error);
  EXPECT_THROW(Counter_Demo::Checked_Counter_Label(), Runtime::Constraint_Error);
  Counter_Demo::Global_Window_Record empty;
  // Now the record exists but its widgets are null, the second way in which an access can fail.
  Global_Window = &empty;
  EXPECT_THROW(Counter_Demo::Checked_Window(), Runtime::Constraint_Error);
  EXPECT_THROW(Counter_Demo::Checked_Run_Button(), Runtime::Constraint_Error);
  EXPECT_THROW(Counter_Demo::Checked_Counter_Label(), Runtime::Constraint_Error);
  // Needed before the function returns, as `empty` is a local and the global would be left
  // pointing at a dead object.
  Global_Window = saved;
}

// Uses no fixture, because the fixture binds a monitor of its own and the first check needs none
// bound. Bindings nest: the end of the inner one brings back the outer, and the end of the outer
// leaves none.
TEST(Counter_Window_Binding, NoBoundMonitorIsAProgramError) {
  EXPECT_THROW(Counter_Demo::Bound_Counter_Monitor(), Runtime::Program_Error);
  Counter_Monitor outer;
  Counter_Monitor inner;
  {
    const Counter_Demo::Program_Binding bind_outer(outer, Counted_Quit);
    {
      const Counter_Demo::Program_Binding bind_inner(inner, Counted_Quit);
      EXPECT_EQ(&Counter_Demo::Bound_Counter_Monitor(), &inner);
    }
    EXPECT_EQ(&Counter_Demo::Bound_Counter_Monitor(), &outer);
  }
  EXPECT_THROW(Counter_Demo::Bound_Counter_Monitor(), Runtime::Program_Error);
}

TEST(Counter_Window_Translation, TheWindowShowsTheCataloguesTexts) {
  // Made before Init_GUI, because the window's texts are looked up while it is being built.
  const Tolvering_Test::Test_Catalogue catalogue(
      {{"GUI Example", "Zähler"}, {"0", "null"}, {" Run ", " Lauf "}, {" Quit ", " Ende "}});
  ASSERT_TRUE(catalogue.Ok());
  Counter_Monitor monitor;
  const Counter_Demo::Program_Binding binding(monitor, Counted_Quit);
  Counter_Demo::Init_GUI();
  EXPECT_EQ(Title(), "Zähler");
  EXPECT_EQ(Label_Text(), "null");
  EXPECT_EQ(Caption(Global_Window->Run_Button), " Lauf ");
  EXPECT_EQ(Caption(Global_Window->Quit_Button), " Ende ");
  // No fixture cleans up here, so the window is destroyed by hand while the binding and the
  // monitor are still in scope.
  gtk_object_destroy(GTK_OBJECT(Global_Window->Window));
}

}
