/*
 * Draws everything random from the generator the caller passes in, so the same seed and calls
 * repeat the same plans, though not the timing of the threads.
 */
#include "tests/counter_support/stress_rounds.hpp"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace Tolvering_Test {

Stress_Round Plan_Round(std::mt19937& random, int round) {
  Stress_Round plan;
  const int last = std::uniform_int_distribution<int>(0, 8)(random);
  const auto step = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 1500)(random));
  plan.settings = Counter_Demo::Internal::Count_Settings{0, last, step};
  // Round 3 quits midway (3 % 2 == 1); round 4 does not and keeps the default of 400 presses.
  plan.quit_midway = round % 2 == 1;
  if (plan.quit_midway) {
    plan.presses = std::uniform_int_distribution<int>(1, Presses_Per_Round)(random);
  }
  return plan;
}

void Random_Moment(std::mt19937& random, int max_iterations) {
  const int iterations = std::uniform_int_distribution<int>(0, max_iterations)(random);
  // FALSE keeps an iteration from blocking when no event is pending.
  for (int i = 0; i < iterations; ++i) g_main_context_iteration(nullptr, FALSE);
  if (std::uniform_int_distribution<int>(0, 3)(random) == 0) {
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 2000)(random)));
  }
}

std::size_t Count_Of(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

}
