// veltrane on real widgets, through the real router, with short counts:
// what each press shows and when, the order of the end-of-run message and
// a new start, Quit at every moment of a run, closing through the window
// manager, and the worker's failures.
#include "routed_demo/veltrane.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <string>
#include <vector>

#include "router/gateway.hpp"
#include "router/router_state.hpp"
#include "tests/routed_demo/veltrane_harness.hpp"
#include "tests/counter_support/window_recorder.hpp"
#include "tests/support/main_loop.hpp"

namespace {

namespace Router = Gtk::Main::Router;
using namespace std::chrono_literals;
using Counter_Demo::Internal::Count_Settings;
using Strings = std::vector<std::string>;
using Tolvering_Test::Run_Main_Loop_Until;
using Tolvering_Test::Veltrane_Program;
using Tolvering_Test::Wait_Until;
using Tolvering_Test::Window_Change;
using Tolvering_Test::Window_Recorder;

class Environment final : public testing::Environment {
 public:
  void SetUp() override { Router::Init(10ms, 50000); }
};
const auto* const Registered = testing::AddGlobalTestEnvironment(new Environment);

std::uint64_t Ticks() { return Router::Internal::Tick_Count(); }

// A synchronous request of the worker is stored in the gateway, unserved.
bool Request_Stored() {
  return Router::Gateway().Current_State() == Router::Gateway_State::Busy;
}

TEST(Veltrane, ARunShowsEveryValueThenRunAgain) {
  Veltrane_Program program(Count_Settings{0, 4, 2ms});
  Window_Recorder recorder(Ticks);
  EXPECT_EQ(program.Label(), "0");
  program.Press_Run();
  EXPECT_EQ(program.Caption(), " Run ");  // the worker shows the start, later
  ASSERT_TRUE(Run_Main_Loop_Until([&] { return recorder.Captions().size() == 2; }));
  EXPECT_EQ(recorder.Captions(), (Strings{" Stop ", " Run "}));
  EXPECT_EQ(recorder.Labels(), (Strings{" 0", " 1", " 2", " 3", " 4"}));
  EXPECT_EQ(program.Label(), " 4");
  EXPECT_TRUE(program.Run_Sensitive());
  EXPECT_FALSE(program.Monitor().Check_If_Running());
  // Each value its own tick: none merged with the next.
  std::vector<std::uint64_t> ticks;
  for (const auto& change : recorder.Changes()) {
    if (change.kind == Window_Change::Kind::Label) ticks.push_back(change.stamp);
  }
  for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_LT(ticks[i - 1], ticks[i]);
}

TEST(Veltrane, AStopKeepsTheButtonInsensitiveUntilTheRunHasEnded) {
  Veltrane_Program program(Count_Settings{0, 1000, 20ms});
  Window_Recorder recorder;
  program.Press_Run();
  ASSERT_TRUE(Run_Main_Loop_Until([&] { return program.Label() == " 2"; }));
  const std::size_t values_before = recorder.Labels().size();
  program.Press_Run();
  EXPECT_FALSE(program.Run_Sensitive());
  EXPECT_EQ(program.Caption(), " Stop ");
  const std::size_t changes_at_stop = recorder.Changes().size();
  ASSERT_TRUE(Run_Main_Loop_Until([&] { return program.Caption() == " Run "; }));
  EXPECT_TRUE(program.Run_Sensitive());
  // Insensitive all along, until the end-of-run message: " Run " first,
  // then sensitive.
  const auto changes = recorder.Changes();
  for (std::size_t i = changes_at_stop; i < changes.size(); ++i) {
    if (changes[i].kind == Window_Change::Kind::Caption) {
      EXPECT_EQ(changes[i].caption, " Run ");
      EXPECT_FALSE(changes[i].sensitive);
    }
  }
  // A request already made when the stop came is still shown; no further one.
  EXPECT_LE(recorder.Labels().size(), values_before + 1);
  const std::size_t values_at_end = recorder.Labels().size();
  Run_Main_Loop_Until([] { return false; }, 100ms);  // five steps' time
  EXPECT_EQ(recorder.Labels().size(), values_at_end);

  // The next run starts again at 0.
  const std::size_t values_after_stop = recorder.Labels().size();
  program.Press_Run();
  ASSERT_TRUE(Run_Main_Loop_Until([&] { return recorder.Labels().size() > values_after_stop; }));
  EXPECT_EQ(recorder.Labels()[values_after_stop], " 0");
}

// The second press comes before the worker's start request has been served:
// it is a stop, seen before the first count.
TEST(Veltrane, TwoPressesWhileIdleStartAndStopBeforeTheFirstCount) {
  Veltrane_Program program(Count_Settings{0, 1000, 2ms});
  Window_Recorder recorder;
  ASSERT_TRUE(Wait_Until([&] { return program.Monitor().Waiting_For_Start() == 1; }));
  program.Press_Run();
  program.Press_Run();
  EXPECT_FALSE(program.Run_Sensitive());
  ASSERT_TRUE(Run_Main_Loop_Until([&] { return recorder.Captions().size() == 2; }));
  EXPECT_EQ(recorder.Captions(), (Strings{" Stop ", " Run "}));
  EXPECT_TRUE(recorder.Labels().empty());
  EXPECT_EQ(program.Label(), "0");
  EXPECT_TRUE(program.Run_Sensitive());
}

// After the worker's Finished and before the router's next tick the button
// still reads " Stop ": a press there is a start, and the next tick serves
// the end-of-run message first, then the new run's start.
TEST(Veltrane, APressAfterFinishedIsAStartServedAfterTheEndOfRun) {
  Veltrane_Program program(Count_Settings{0, 1, 2ms});
  Window_Recorder recorder(Ticks);
  program.Press_Run();
  ASSERT_TRUE(Run_Main_Loop_Until([&] { return program.Label() == " 1"; }));
  // The main loop stands still: the end-of-run message stays in the gateway.
  ASSERT_TRUE(Wait_Until([&] {
    return !program.Monitor().Check_If_Running() && Veltrane::Internal::End_Of_Run_Pending() &&
           Request_Stored();
  }));
  EXPECT_EQ(program.Caption(), " Stop ");
  const std::size_t changes_before = recorder.Changes().size();
  program.Press_Run();
  EXPECT_TRUE(program.Run_Sensitive());  // taken as a start
  EXPECT_TRUE(program.Monitor().Check_If_Running());
  // The worker has queued its start request behind the message.
  ASSERT_TRUE(Wait_Until([] { return Router::Gateway().Waiting_Requesters() == 1; }));
  ASSERT_TRUE(Run_Main_Loop_Until([&] { return recorder.Captions().size() >= 3; }));
  const auto changes = recorder.Changes();
  std::vector<const Window_Change*> captions;
  for (std::size_t i = changes_before; i < changes.size(); ++i) {
    if (changes[i].kind == Window_Change::Kind::Caption) captions.push_back(&changes[i]);
  }
  ASSERT_GE(captions.size(), 2u);
  EXPECT_EQ(captions[0]->caption, " Run ");
  EXPECT_EQ(captions[1]->caption, " Stop ");
  EXPECT_EQ(captions[0]->stamp, captions[1]->stamp);  // within one tick
}

// Idle, the worker waits for a start and no step is under way: Quit ends
// it at once. With a step of an hour, a Quit that waited for a step would
// run far past Run_Main_With's bound of a minute.
TEST(Veltrane, QuitWhileIdleEndsAtOnce) {
  Veltrane_Program program(Count_Settings{0, 1000, 1h});
  Window_Recorder recorder;
  ASSERT_TRUE(Wait_Until([&] { return program.Monitor().Waiting_For_Start() == 1; }));
  ASSERT_TRUE(program.Run_Main_With([&] { program.Press_Quit(); }));
  EXPECT_TRUE(recorder.Destroyed());
  EXPECT_TRUE(Wait_Until([&] { return program.Worker_Ended(); }));
  EXPECT_TRUE(recorder.Captions().empty());  // no run was shown
}

// Quit at the moments of a run that matter for the router. Each case runs
// the main loop until the label shows `shown`, then waits, the main loop
// standing still, until `ready`, and presses " Quit " from inside the main
// loop; then the window, as it was when destroyed. Quit's wait serves
// whatever the worker still routes, and nothing comes after the window.
struct Quit_Case {
  const char* name;
  Count_Settings settings;
  const char* shown;
  bool (*ready)(Veltrane_Program& program);
  const char* caption;
  bool sensitive;
  const char* label;
};

bool At_Once(Veltrane_Program&) { return true; }

bool Label_Request_Stored(Veltrane_Program&) { return Request_Stored(); }

bool End_Of_Run_Message_Stored(Veltrane_Program& program) {
  return !program.Monitor().Check_If_Running() && Veltrane::Internal::End_Of_Run_Pending();
}

TEST(Veltrane, QuitAtEachMomentOfARun) {
  const Quit_Case cases[] = {
      // The request for " 2" is served, the worker finishes its step, sees
      // the quit and ends without an end-of-run message.
      {"during a label request", {0, 1000, 5ms}, " 1", Label_Request_Stored, " Stop ", true,
       " 2"},
      // The run ends as a normal run does; its end-of-run message reaches
      // the window before Quit destroys it.
      {"during the last step", {0, 1, 300ms}, " 1", At_Once, " Run ", true, " 1"},
      // The run has ended, its message is still in the gateway: Quit lets
      // the router serve it first.
      {"with the end-of-run message pending", {0, 0, 1ms}, " 0", End_Of_Run_Message_Stored,
       " Run ", true, " 0"},
  };
  for (const Quit_Case& c : cases) {
    SCOPED_TRACE(c.name);
    Veltrane_Program program(c.settings);
    Window_Recorder recorder;
    program.Press_Run();
    ASSERT_TRUE(Run_Main_Loop_Until([&] { return program.Label() == c.shown; }));
    ASSERT_TRUE(Wait_Until([&] { return c.ready(program); }));
    ASSERT_TRUE(program.Run_Main_With([&] { program.Press_Quit(); }));
    ASSERT_TRUE(recorder.Destroyed());
    EXPECT_EQ(recorder.At_Destruction().caption, c.caption);
    EXPECT_EQ(recorder.At_Destruction().sensitive, c.sensitive);
    EXPECT_EQ(recorder.At_Destruction().label, c.label);
    EXPECT_EQ(recorder.Changes().back().kind, Window_Change::Kind::Destroyed);
    EXPECT_TRUE(Wait_Until([&] { return program.Worker_Ended(); }));
    EXPECT_FALSE(Veltrane::Internal::End_Of_Run_Pending());
  }
}

// While Quit waits, presses are not acted on: a Run press would be a stop
// (insensitive button) and a second Quit would nest another wait.
TEST(Veltrane, PressesDuringQuitsWaitAreNotActedOn) {
  Veltrane_Program program(Count_Settings{0, 1000, 400ms});
  Window_Recorder recorder;
  program.Press_Run();
  ASSERT_TRUE(Run_Main_Loop_Until([&] { return program.Label() == " 0"; }));
  struct Presses {
    Veltrane_Program& program;
    bool done = false;
  } presses{program};
  const guint source = g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        auto& self = *static_cast<Presses*>(data);
        self.program.Press_Run();
        self.program.Press_Quit();
        self.program.Close();
        self.done = true;
        return FALSE;
      },
      &presses);
  ASSERT_TRUE(program.Run_Main_With([&] { program.Press_Quit(); }));
  if (!presses.done) g_source_remove(source);
  EXPECT_TRUE(presses.done);
  ASSERT_TRUE(recorder.Destroyed());
  EXPECT_TRUE(recorder.At_Destruction().sensitive);
  EXPECT_FALSE(program.Monitor().Check_If_Stop());
}

// Closing through the window manager during a run ends the program as Quit
// does: the worker finishes its step first, nothing reaches the destroyed
// window (under ASan a late update would touch freed memory).
TEST(Veltrane, ClosingTheWindowDuringARunEndsTheProgramInOrder) {
  Veltrane_Program program(Count_Settings{0, 1000, 5ms});
  Window_Recorder recorder;
  program.Press_Run();
  ASSERT_TRUE(Run_Main_Loop_Until([&] { return program.Label() == " 3"; }));
  ASSERT_TRUE(program.Run_Main_With([&] { program.Close(); }));
  ASSERT_TRUE(recorder.Destroyed());
  EXPECT_FALSE(program.Window_Alive());
  EXPECT_TRUE(Wait_Until([&] { return program.Worker_Ended(); }));
  EXPECT_EQ(recorder.Changes().back().kind, Window_Change::Kind::Destroyed);
  EXPECT_FALSE(program.Monitor().Check_If_Running());
}

// A request whose service fails ends the worker, which reports Finished
// first: Quit does not wait for it, and a press only records a start.
TEST(Veltrane, AFailedRequestEndsTheWorkerWithFinished) {
  Veltrane_Program program(Count_Settings{0, 1000, 2ms});
  GtkLabel* const label = program.Window().Counter_Label;
  program.Window().Counter_Label = nullptr;  // Update_GUI_Label raises
  program.Press_Run();
  ASSERT_TRUE(Run_Main_Loop_Until([&] { return program.Worker_Ended(); }));
  EXPECT_FALSE(program.Monitor().Check_If_Running());
  program.Window().Counter_Label = label;
  program.Press_Run();
  EXPECT_FALSE(program.Monitor().Check_If_Running());
  ASSERT_TRUE(program.Run_Main_With([&] { program.Press_Quit(); }));
  EXPECT_FALSE(program.Window_Alive());
}

struct Captured_Critical {
  Captured_Critical()
      : handler(g_log_set_handler("Tolvering+", G_LOG_LEVEL_CRITICAL, On_Log, this)) {}
  ~Captured_Critical() { g_log_remove_handler("Tolvering+", handler); }
  static void On_Log(const gchar*, GLogLevelFlags, const gchar* text, gpointer self) {
    static_cast<Captured_Critical*>(self)->records.emplace_back(text);
  }
  guint handler;
  std::vector<std::string> records;
};

// A failed end-of-run message is logged, does not reach the worker, and
// does not leave Quit waiting for a message that will never be shown.
TEST(Veltrane, AFailedEndOfRunMessageIsLoggedAndQuitStillEnds) {
  const Captured_Critical log;
  Veltrane_Program program(Count_Settings{0, 1, 2ms});
  program.Press_Run();
  ASSERT_TRUE(Run_Main_Loop_Until([&] { return program.Caption() == " Stop "; }));
  GtkButton* const button = program.Window().Run_Button;
  program.Window().Run_Button = nullptr;  // Update_GUI_Button_End raises
  ASSERT_TRUE(Run_Main_Loop_Until([&] { return !log.records.empty(); }));
  program.Window().Run_Button = button;
  EXPECT_NE(log.records[0].find("Constraint_Error"), std::string::npos);
  EXPECT_FALSE(program.Worker_Ended());
  EXPECT_FALSE(Veltrane::Internal::End_Of_Run_Pending());
  ASSERT_TRUE(program.Run_Main_With([&] { program.Press_Quit(); }));
  EXPECT_FALSE(program.Window_Alive());
}

}
