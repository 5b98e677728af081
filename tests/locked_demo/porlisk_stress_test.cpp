// Thousands of presses of Run/Stop at random moments against porlisk's
// running worker, short steps: no deadlock on the toolkit's lock, never a
// sensitive " Run " while a run goes on that was not just started, every
// run ends, and Quit always ends the program.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "locked_demo/porlisk.hpp"
#include "tests/locked_demo/porlisk_harness.hpp"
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

constexpr int Rounds = 24;
constexpr int Presses_Per_Round = 400;

std::size_t Count_Of(const std::vector<std::string>& Texts, const std::string& Text) {
  return static_cast<std::size_t>(std::count(Texts.begin(), Texts.end(), Text));
}

TEST(Porlisk_Stress, RandomPressesAgainstARunningWorker) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  int presses = 0;
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int last = std::uniform_int_distribution<int>(0, 8)(random);
    const auto step = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 1500)(random));
    Porlisk_Program program(Count_Settings{0, last, step});
    Window_Recorder recorder;
    std::size_t stops_at_last_start = 0;
    bool start_unshown = false;
    const bool quit_midway = round % 2 == 1;
    const int round_presses =
        quit_midway ? std::uniform_int_distribution<int>(1, Presses_Per_Round)(random)
                    : Presses_Per_Round;

    auto last_press = std::chrono::steady_clock::now();
    for (int press = 0; press < round_presses;) {
      ASSERT_LT(std::chrono::steady_clock::now() - last_press, 30s) << "press " << press;
      const int iterations = std::uniform_int_distribution<int>(0, 2)(random);
      for (int i = 0; i < iterations; ++i) g_main_context_iteration(nullptr, FALSE);
      if (std::uniform_int_distribution<int>(0, 3)(random) == 0) {
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 2000)(random)));
      }
      // What a press sees, and the press itself, within one hold of the
      // lock, as a real press is dispatched.
      const Gdk_Lock lock;
      const std::size_t stops = Count_Of(recorder.Captions(), " Stop ");
      if (start_unshown && stops > stops_at_last_start) start_unshown = false;
      GtkWidget* const button = GTK_WIDGET(program.Window().Run_Button);
      const bool sensitive = GTK_WIDGET_SENSITIVE(button);
      const std::string caption = gtk_button_get_label(GTK_BUTTON(button));
      if (caption == " Run " && sensitive && !start_unshown) {
        ASSERT_FALSE(program.Monitor().Check_If_Running()) << "press " << press;
      }
      if (!sensitive) continue;
      program.Press_Run_Locked();
      ++press;
      ++presses;
      last_press = std::chrono::steady_clock::now();
      if (GTK_WIDGET_SENSITIVE(button)) {
        start_unshown = true;
        stops_at_last_start = stops;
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
