// What the stress tests of both counter programs share: the plan of a round
// of random presses, the random moment before each press, and the tracking
// of a start that the GUI thread has asked for and the worker not yet shown.
// GUI thread only (the test's main thread).
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "routed_demo/counter_program.hpp"

namespace Tolvering_Test {

inline constexpr int Stress_Rounds = 24;
inline constexpr int Presses_Per_Round = 400;

struct Stress_Round {
  // A short count with steps of up to 1.5 ms.
  Counter_Demo::Internal::Count_Settings settings;
  // Every other round ends by Quit after a random number of presses, runs
  // perhaps still going; the others after all their presses and every run
  // ended.
  bool quit_midway = false;
  int presses = Presses_Per_Round;
};

Stress_Round Plan_Round(std::mt19937& random, int round);

// A random moment: up to max_iterations of main-loop work, and now and then
// up to 2 ms for the worker.
void Random_Moment(std::mt19937& random, int max_iterations);

std::size_t Count_Of(const std::vector<std::string>& texts, const std::string& text);

// The start of the last run that the GUI thread asked for has not been
// shown yet: until then " Run " may be sensitive while Is_Running. Fed the
// number of " Stop " captions shown so far.
class Start_Tracker {
 public:
  // Before a press: a start shown since the last one asked for.
  void Seen(std::size_t stops) {
    if (unshown_ && stops > stops_at_last_start_) unshown_ = false;
  }
  // After a press that left the button sensitive, which makes it a start.
  void Started(std::size_t stops) {
    unshown_ = true;
    stops_at_last_start_ = stops;
  }
  bool Unshown() const { return unshown_; }

 private:
  std::size_t stops_at_last_start_ = 0;
  bool unshown_ = false;
};

}
