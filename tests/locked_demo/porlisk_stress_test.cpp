// Thousands of presses of Run/Stop at random moments against porlisk's
// running worker, short steps: no deadlock on the toolkit's lock, never a
// sensitive " Run " while a run goes on that was not just started, every
// run ends, and Quit always ends the program.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <random>

#include "locked_demo/porlisk.hpp"
#include "tests/locked_demo/porlisk_harness.hpp"
#include "tests/routed_demo/stress_rounds.hpp"
#include "tests/routed_demo/window_recorder.hpp"
#include "tests/support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using Counter_Demo::Internal::Count_Settings;
using Porlisk::Internal::Gdk_Lock;
using Tolvering_Test::Porlisk_Program;
using Tolvering_Test::Wait_Until;
using Tolvering_Test::Window_Recorder;

class Environment final : public testing::Environment {
 public:
  void SetUp() override { Porlisk::Internal::Init_Threads(); }
};
const auto* const Registered = testing::AddGlobalTestEnvironment(new Environment);

constexpr int Rounds = Tolvering_Test::Stress_Rounds;
using Tolvering_Test::Count_Of;
using Tolvering_Test::Presses_Per_Round;

TEST(Porlisk_Stress, RandomPressesAgainstARunningWorker) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  int presses = 0;
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto plan = Tolvering_Test::Plan_Round(random, round);
    Porlisk_Program program(plan.settings);
    Window_Recorder recorder;
    Tolvering_Test::Start_Tracker start;
    const bool quit_midway = plan.quit_midway;
    const int round_presses = plan.presses;

    auto last_press = std::chrono::steady_clock::now();
    for (int press = 0; press < round_presses;) {
      ASSERT_LT(std::chrono::steady_clock::now() - last_press, 30s) << "press " << press;
      Tolvering_Test::Random_Moment(random, 2);
      // What a press sees, and the press itself, within one hold of the
      // lock, as a real press is dispatched.
      const Gdk_Lock lock;
      const std::size_t stops = Count_Of(recorder.Captions(), " Stop ");
      start.Seen(stops);
      GtkWidget* const button = GTK_WIDGET(program.Window().Run_Button);
      const bool sensitive = GTK_WIDGET_SENSITIVE(button);
      const std::string caption = gtk_button_get_label(GTK_BUTTON(button));
      if (caption == " Run " && sensitive && !start.Unshown()) {
        ASSERT_FALSE(program.Monitor().Check_If_Running()) << "press " << press;
      }
      if (!sensitive) continue;
      program.Press_Run_Locked();
      ++press;
      ++presses;
      last_press = std::chrono::steady_clock::now();
      if (GTK_WIDGET_SENSITIVE(button)) {
        start.Started(stops);
      }
    }

    if (!quit_midway) {
      ASSERT_TRUE(Wait_Until(
          [&] {
            return !program.Monitor().Check_If_Running() &&
                   program.Monitor().Waiting_For_Start() == 1 && program.Caption() == " Run " &&
                   program.Run_Sensitive();
          },
          60s));
      EXPECT_EQ(Count_Of(recorder.Captions(), " Stop "), Count_Of(recorder.Captions(), " Run "));
    }
    ASSERT_TRUE(program.Run_Main_With([&] { program.Press_Quit_Locked(); }));
    ASSERT_TRUE(recorder.Destroyed());
    ASSERT_TRUE(Wait_Until([&] { return program.Worker_Ended(); }));
  }
  EXPECT_GE(presses, Rounds * Presses_Per_Round / 2);
}

}  // namespace
