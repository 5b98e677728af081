// The stress test of both counter programs, written once: rounds of
// thousands of presses of Run/Stop at random moments against the running
// worker, short steps. No deadlock, never a sensitive " Run " while a run
// goes on that was not just started, every run ends, and Quit always ends
// the program. GUI thread only (the test's main thread).
//
// An instance tells how its program is driven:
//   using Program       the harness (Veltrane_Program, Porlisk_Program)
//   using Press_Hold    held around a look at the button and the press, as a
//                       real press is dispatched (the toolkit's lock, or
//                       nothing)
//   Moment_Iterations   main-loop work before a press, at most
//   Press_Run(program)  the press, Press_Hold held
//   Press_Quit(program) the press of " Quit ", inside Run_Main_With
//   Wait_For(done, bound)  how the GUI thread waits: running the main loop
//                       when the worker's changes need it, or not
//   Nothing_Pending()   no change of the window is still under way
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <random>
#include <string>

#include "tests/counter_support/stress_rounds.hpp"
#include "tests/counter_support/window_recorder.hpp"
#include "tests/support/wait.hpp"

namespace Tolvering_Test {

template <typename Instance>
void Random_Presses_Against_A_Running_Worker() {
  using namespace std::chrono_literals;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  int presses = 0;
  for (int round = 0; round < Stress_Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Stress_Round plan = Plan_Round(random, round);
    typename Instance::Program program(plan.settings);
    Window_Recorder recorder;
    Start_Tracker start;

    auto last_press = std::chrono::steady_clock::now();
    for (int press = 0; press < plan.presses;) {
      // An insensitive button that never comes back is a stuck run.
      ASSERT_LT(std::chrono::steady_clock::now() - last_press, 30s) << "press " << press;
      Random_Moment(random, Instance::Moment_Iterations);
      [[maybe_unused]] const typename Instance::Press_Hold hold;
      const std::size_t stops = Count_Of(recorder.Captions(), " Stop ");
      start.Seen(stops);
      GtkWidget* const button = GTK_WIDGET(program.Window().Run_Button);
      const bool sensitive = GTK_WIDGET_SENSITIVE(button);
      const std::string caption = gtk_button_get_label(GTK_BUTTON(button));
      if (caption == " Run " && sensitive && !start.Unshown()) {
        ASSERT_FALSE(program.Monitor().Check_If_Running()) << "press " << press;
      }
      if (!sensitive) continue;  // no press reaches it
      Instance::Press_Run(program);
      ++press;
      ++presses;
      last_press = std::chrono::steady_clock::now();
      if (GTK_WIDGET_SENSITIVE(button)) start.Started(stops);  // it was a start
    }

    if (!plan.quit_midway) {
      // Every run ends, the last requested start included.
      ASSERT_TRUE(Instance::Wait_For(
          [&] {
            return !program.Monitor().Check_If_Running() &&
                   program.Monitor().Waiting_For_Start() == 1 && program.Caption() == " Run " &&
                   program.Run_Sensitive() && Instance::Nothing_Pending();
          },
          60s));
      EXPECT_EQ(Count_Of(recorder.Captions(), " Stop "), Count_Of(recorder.Captions(), " Run "));
    }
    ASSERT_TRUE(program.Run_Main_With([&] { Instance::Press_Quit(program); }));
    ASSERT_TRUE(recorder.Destroyed());
    ASSERT_TRUE(Wait_Until([&] { return program.Worker_Ended(); }));
  }
  EXPECT_GE(presses, Stress_Rounds * Presses_Per_Round / 2);
}

}
