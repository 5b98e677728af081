// porlisk on real widgets, with short counts: what each press shows, the
// end of a run in one hold of the toolkit's lock, Quit at every moment of a
// run (the worker waiting for the lock included), closing through the
// window manager, and a failing worker.
#include "locked_demo/porlisk.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/locked_demo/porlisk_harness.hpp"
#include "tests/counter_support/window_recorder.hpp"
#include "tests/support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using Counter_Demo::Internal::Count_Settings;
using Porlisk::Internal::Gdk_Lock;
using Strings = std::vector<std::string>;
using Tolvering_Test::Porlisk_Program;
using Tolvering_Test::Wait_Until;
using Tolvering_Test::Window_Change;
using Tolvering_Test::Window_Recorder;

class Environment final : public testing::Environment {
 public:
  void SetUp() override { Porlisk::Internal::Init_Threads(); }
};
const auto* const Registered = testing::AddGlobalTestEnvironment(new Environment);

// The value that the label shows, -1 before the first count. The worker
// may step every millisecond: a test waits for a value reached, never for
// one value to be seen.
int Shown(Porlisk_Program& program) {
  const std::string label = program.Label();
  return label == "0" ? -1 : std::stoi(label);
}

// The recorder's stamp: Is_Running at the moment of each change.
std::function<std::uint64_t()> Running_Of(Porlisk_Program& program) {
  return [&program] { return program.Monitor().Check_If_Running() ? 1u : 0u; };
}

TEST(Porlisk, ARunShowsEveryValueThenRunAgain) {
  Porlisk_Program program(Count_Settings{0, 4, 2ms});
  Window_Recorder recorder(Running_Of(program));
  EXPECT_EQ(program.Label(), "0");
  program.Press_Run();
  ASSERT_TRUE(Wait_Until([&] { return recorder.Captions().size() == 2; }));
  EXPECT_EQ(recorder.Captions(), (Strings{" Stop ", " Run "}));
  EXPECT_EQ(recorder.Labels(), (Strings{" 0", " 1", " 2", " 3", " 4"}));
  ASSERT_TRUE(Wait_Until([&] { return program.Run_Sensitive(); }));
  EXPECT_EQ(program.Label(), " 4");
  EXPECT_FALSE(program.Monitor().Check_If_Running());
}

// " Run ", Finished, sensitive, in one hold of the lock: the caption turns
// while Is_Running is still True, the button becomes sensitive only after
// Finished, and no press can come in between (it needs the lock).
TEST(Porlisk, TheEndOfARunIsOneLockedSection) {
  Porlisk_Program program(Count_Settings{0, 1000, 20ms});
  Window_Recorder recorder(Running_Of(program));
  program.Press_Run();
  ASSERT_TRUE(Wait_Until([&] { return Shown(program) >= 2; }));
  const std::size_t values_before = recorder.Labels().size();
  program.Press_Run();
  EXPECT_FALSE(program.Run_Sensitive());
  const std::size_t at_stop = recorder.Changes().size();
  ASSERT_TRUE(Wait_Until([&] { return program.Run_Sensitive(); }));
  const auto changes = recorder.Changes();
  std::vector<Window_Change> after(changes.begin() + static_cast<std::ptrdiff_t>(at_stop),
                                   changes.end());
  // Any last value, then the end of the run.
  ASSERT_GE(after.size(), 2u);
  const Window_Change& caption = after[after.size() - 2];
  const Window_Change& sensitive = after[after.size() - 1];
  EXPECT_EQ(caption.kind, Window_Change::Kind::Caption);
  EXPECT_EQ(caption.caption, " Run ");
  EXPECT_FALSE(caption.sensitive);
  EXPECT_EQ(caption.stamp, 1u);  // before Finished
  EXPECT_EQ(sensitive.kind, Window_Change::Kind::Sensitivity);
  EXPECT_TRUE(sensitive.sensitive);
  EXPECT_EQ(sensitive.stamp, 0u);  // after Finished
  EXPECT_LE(recorder.Labels().size(), values_before + 1);

  const std::size_t values_after_stop = recorder.Labels().size();
  program.Press_Run();
  ASSERT_TRUE(Wait_Until([&] { return recorder.Labels().size() > values_after_stop; }));
  EXPECT_EQ(recorder.Labels()[values_after_stop], " 0");
}

// Both presses in one hold of the lock: the worker cannot show " Stop "
// in between, so the second press comes before the start is shown.
TEST(Porlisk, TwoPressesWhileIdleStartAndStopBeforeTheFirstCount) {
  Porlisk_Program program(Count_Settings{0, 1000, 2ms});
  Window_Recorder recorder;
  ASSERT_TRUE(Wait_Until([&] { return program.Monitor().Waiting_For_Start() == 1; }));
  {
    const Gdk_Lock lock;
    program.Press_Run_Locked();
    program.Press_Run_Locked();
  }
  ASSERT_TRUE(Wait_Until([&] { return recorder.Captions().size() == 2; }));
  ASSERT_TRUE(Wait_Until([&] { return program.Run_Sensitive(); }));
  EXPECT_EQ(recorder.Captions(), (Strings{" Stop ", " Run "}));
  EXPECT_TRUE(recorder.Labels().empty());
  EXPECT_EQ(program.Label(), "0");
}

// Idle, the worker waits for a start and no step is under way: Quit ends
// it at once. With a step of an hour, a Quit that waited for a step would
// run far past Run_Main_With's bound of a minute.
TEST(Porlisk, QuitWhileIdleEndsAtOnce) {
  Porlisk_Program program(Count_Settings{0, 1000, 1h});
  Window_Recorder recorder;
  ASSERT_TRUE(Wait_Until([&] { return program.Monitor().Waiting_For_Start() == 1; }));
  ASSERT_TRUE(program.Run_Main_With([&] { program.Press_Quit_Locked(); }));
  EXPECT_TRUE(recorder.Destroyed());
  EXPECT_TRUE(Wait_Until([&] { return program.Worker_Ended(); }));
  EXPECT_TRUE(recorder.Captions().empty());
}

// Quit at the moments of a run that matter for the lock. Each case waits
// until the label shows `shown` (or a later value), then does `act` inside
// the main loop with the lock held, as a handler does, and ends with a
// press of " Quit "; then the window, as it was when destroyed, and the
// values shown after `act` began.
struct Quit_Case {
  const char* name;
  Count_Settings settings;
  int shown;
  void (*act)(Porlisk_Program& program);
  const char* caption;
  bool sensitive;
  std::size_t values_after;
};

void Nothing(Porlisk_Program&) {}

// Holding the lock until the worker waits for it, so that Quit's giving it
// up lets the worker make its change.
void Until_The_Worker_Waits_For_The_Lock(Porlisk_Program& program) {
  EXPECT_TRUE(Wait_Until([&] { return program.Worker_Waits_On_A_Lock(); }));
}

void Stop(Porlisk_Program& program) { program.Press_Run_Locked(); }

// The stop comes right after a value has been shown, while the worker is in
// its step's wait; the worker then sees it and waits for the lock for its
// end-of-run section.
void Stop_Until_The_End_Of_Run_Waits_For_The_Lock(Porlisk_Program& program) {
  Stop(program);
  Until_The_Worker_Waits_For_The_Lock(program);
}

TEST(Porlisk, QuitAtEachMomentOfARun) {
  const Quit_Case cases[] = {
      // The worker makes its change once Quit gives the lock up, completes
      // its step and sees the quit.
      {"while the worker waits for the lock", {0, 1000, 1ms}, 3,
       Until_The_Worker_Waits_For_The_Lock, " Stop ", true, 1},
      // The window goes only after " Run " and sensitive.
      {"while the end of a stopped run waits for the lock", {0, 1000, 300ms}, 1,
       Stop_Until_The_End_Of_Run_Waits_For_The_Lock, " Run ", true, 0},
      // The quit check comes first: the button is not changed.
      {"with a stop during the step's wait", {0, 1000, 300ms}, 0, Stop, " Stop ", false, 0},
      // The run ends normally, its end-of-run section included.
      {"during the last step", {0, 1, 300ms}, 1, Nothing, " Run ", true, 0},
  };
  for (const Quit_Case& c : cases) {
    SCOPED_TRACE(c.name);
    Porlisk_Program program(c.settings);
    Window_Recorder recorder;
    program.Press_Run();
    ASSERT_TRUE(Wait_Until([&] { return Shown(program) >= c.shown; }));
    std::size_t values_before = 0;
    ASSERT_TRUE(program.Run_Main_With([&] {
      values_before = recorder.Labels().size();
      c.act(program);
      program.Press_Quit_Locked();
    }));
    ASSERT_TRUE(recorder.Destroyed());
    EXPECT_EQ(recorder.At_Destruction().caption, c.caption);
    EXPECT_EQ(recorder.At_Destruction().sensitive, c.sensitive);
    EXPECT_EQ(recorder.Labels().size(), values_before + c.values_after);
    EXPECT_TRUE(Wait_Until([&] { return program.Worker_Ended(); }));
  }
}

TEST(Porlisk, ClosingTheWindowDuringARunEndsTheProgramInOrder) {
  Porlisk_Program program(Count_Settings{0, 1000, 2ms});
  Window_Recorder recorder;
  program.Press_Run();
  ASSERT_TRUE(Wait_Until([&] { return Shown(program) >= 3; }));
  ASSERT_TRUE(program.Run_Main_With([&] { program.Close_Locked(); }));
  ASSERT_TRUE(recorder.Destroyed());
  EXPECT_FALSE(program.Window_Alive());
  EXPECT_TRUE(Wait_Until([&] { return program.Worker_Ended(); }));
  EXPECT_EQ(recorder.Changes().back().kind, Window_Change::Kind::Destroyed);
}

// A failing change ends the worker: the lock is given up (else the GUI
// thread could not take it here) and Finished reported (else Quit would
// wait forever).
TEST(Porlisk, AFailingChangeEndsTheWorkerWithoutTheLockAndWithFinished) {
  Porlisk_Program program(Count_Settings{0, 1000, 2ms});
  GtkLabel* const label = program.Window().Counter_Label;
  program.Window().Counter_Label = nullptr;
  program.Press_Run();
  ASSERT_TRUE(Wait_Until([&] { return program.Worker_Ended(); }));
  EXPECT_FALSE(program.Monitor().Check_If_Running());
  EXPECT_EQ(program.Caption(), " Stop ");  // takes the lock
  program.Window().Counter_Label = label;
  ASSERT_TRUE(program.Run_Main_With([&] { program.Press_Quit_Locked(); }));
  EXPECT_FALSE(program.Window_Alive());
}

}
