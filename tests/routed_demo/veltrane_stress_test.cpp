// Thousands of presses of Run/Stop at random moments against veltrane's
// running worker, short steps and a fast router: no deadlock, never a
// sensitive " Run " while a run goes on that was not just started, every
// run ends, and Quit always ends the program.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <random>

#include "routed_demo/veltrane.hpp"
#include "tests/routed_demo/veltrane_harness.hpp"
#include "tests/routed_demo/stress_rounds.hpp"
#include "tests/routed_demo/window_recorder.hpp"
#include "tests/support/main_loop.hpp"

namespace {

namespace Router = Gtk::Main::Router;
using namespace std::chrono_literals;
using Counter_Demo::Internal::Count_Settings;
using Tolvering_Test::Run_Main_Loop_Until;
using Tolvering_Test::Veltrane_Program;
using Tolvering_Test::Window_Recorder;

class Environment final : public testing::Environment {
 public:
  void SetUp() override { Router::Init(1ms, 50000); }
};
const auto* const Registered = testing::AddGlobalTestEnvironment(new Environment);

constexpr int Rounds = Tolvering_Test::Stress_Rounds;
using Tolvering_Test::Count_Of;
using Tolvering_Test::Presses_Per_Round;

TEST(Veltrane_Stress, RandomPressesAgainstARunningWorker) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  int presses = 0;
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto plan = Tolvering_Test::Plan_Round(random, round);
    Veltrane_Program program(plan.settings);
    Window_Recorder recorder;
    Tolvering_Test::Start_Tracker start;
    const bool quit_midway = plan.quit_midway;
    const int round_presses = plan.presses;

    auto last_press = std::chrono::steady_clock::now();
    for (int press = 0; press < round_presses;) {
      // An insensitive button that never comes back is a stuck run.
      ASSERT_LT(std::chrono::steady_clock::now() - last_press, 30s) << "press " << press;
      // A random moment: some main-loop work, some time for the worker.
      Tolvering_Test::Random_Moment(random, 4);
      const std::size_t stops = Count_Of(recorder.Captions(), " Stop ");
      start.Seen(stops);
      if (program.Caption() == " Run " && program.Run_Sensitive() && !start.Unshown()) {
        ASSERT_FALSE(program.Monitor().Check_If_Running()) << "press " << press;
      }
      if (!program.Run_Sensitive()) continue;  // no press reaches it
      program.Press_Run();
      ++press;
      ++presses;
      last_press = std::chrono::steady_clock::now();
      if (program.Run_Sensitive()) {  // it was a start
        start.Started(stops);
      }
    }

    if (!quit_midway) {
      // Every run ends, the last requested start included.
      ASSERT_TRUE(Run_Main_Loop_Until(
          [&] {
            return !program.Monitor().Check_If_Running() &&
                   program.Monitor().Waiting_For_Start() == 1 && program.Caption() == " Run " &&
                   program.Run_Sensitive() && !Veltrane::Internal::End_Of_Run_Pending();
          },
          60s));
      EXPECT_EQ(Count_Of(recorder.Captions(), " Stop "), Count_Of(recorder.Captions(), " Run "));
    }
    ASSERT_TRUE(program.Run_Main_With([&] { program.Press_Quit(); }));
    ASSERT_TRUE(recorder.Destroyed());
    ASSERT_TRUE(Tolvering_Test::Wait_Until([&] { return program.Worker_Ended(); }));
  }
  EXPECT_GE(presses, Rounds * Presses_Per_Round / 2);
}

}  // namespace
