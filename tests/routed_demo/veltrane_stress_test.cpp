// Thousands of presses of Run/Stop at random moments against veltrane's
// running worker, short steps and a fast router: no deadlock, never a
// sensitive " Run " while a run goes on that was not just started, every
// run ends, and Quit always ends the program.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "routed_demo/veltrane.hpp"
#include "tests/routed_demo/veltrane_harness.hpp"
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

constexpr int Rounds = 24;
constexpr int Presses_Per_Round = 400;

std::size_t Count_Of(const std::vector<std::string>& Texts, const std::string& Text) {
  return static_cast<std::size_t>(std::count(Texts.begin(), Texts.end(), Text));
}

TEST(Veltrane_Stress, RandomPressesAgainstARunningWorker) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  int presses = 0;
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int last = std::uniform_int_distribution<int>(0, 8)(random);
    const auto step = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 1500)(random));
    Veltrane_Program program(Count_Settings{0, last, step});
    Window_Recorder recorder;
    // The start of the last run that the GUI thread asked for has not been
    // shown yet: until then " Run " may be sensitive while Is_Running.
    std::size_t stops_at_last_start = 0;
    bool start_unshown = false;
    const bool quit_midway = round % 2 == 1;
    const int round_presses =
        quit_midway ? std::uniform_int_distribution<int>(1, Presses_Per_Round)(random)
                    : Presses_Per_Round;

    auto last_press = std::chrono::steady_clock::now();
    for (int press = 0; press < round_presses;) {
      // An insensitive button that never comes back is a stuck run.
      ASSERT_LT(std::chrono::steady_clock::now() - last_press, 30s) << "press " << press;
      // A random moment: some main-loop work, some time for the worker.
      const int iterations = std::uniform_int_distribution<int>(0, 4)(random);
      for (int i = 0; i < iterations; ++i) g_main_context_iteration(nullptr, FALSE);
      if (std::uniform_int_distribution<int>(0, 3)(random) == 0) {
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 2000)(random)));
      }
      const std::size_t stops = Count_Of(recorder.Captions(), " Stop ");
      if (start_unshown && stops > stops_at_last_start) start_unshown = false;
      if (program.Caption() == " Run " && program.Run_Sensitive() && !start_unshown) {
        ASSERT_FALSE(program.Monitor().Check_If_Running()) << "press " << press;
      }
      if (!program.Run_Sensitive()) continue;  // no press reaches it
      program.Press_Run();
      ++press;
      ++presses;
      last_press = std::chrono::steady_clock::now();
      if (program.Run_Sensitive()) {  // it was a start
        start_unshown = true;
        stops_at_last_start = stops;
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
