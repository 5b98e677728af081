/*
 * Draws a stress round's settings and its pauses from the caller's generator, so the same seed and
 * order of calls gives the same draws.
 */
#include "tests/routed_demo/stress_rounds.hpp"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace Tolvering_Test {

Stress_Round Plan_Round(std::mt19937& Random, int Round) {
  Stress_Round plan;
  const int last = std::uniform_int_distribution<int>(0, 8)(Random);
  const auto step = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 1500)(Random));
  plan.settings = Counter_Demo::Internal::Count_Settings{0, last, step};
  // Odd rounds quit midway, after 1 to Presses_Per_Round presses; rounds 0, 2, 4 draw no press
  // count.
  plan.quit_midway = Round % 2 == 1;
  if (plan.quit_midway) {
    plan.presses = std::uniform_int_distribution<int>(1, Presses_Per_Round)(Random);
  }
  return plan;
}

void Random_Moment(std::mt19937& Random, int Max_Iterations) {
  const int iterations = std::uniform_int_distribution<int>(0, Max_Iterations)(Random);
  // FALSE keeps an iteration from blocking when no event is ready.
  for (int i = 0; i < iterations; ++i) g_main_context_iteration(nullptr, FALSE);
  // One call in four also sleeps, for up to 2 ms, with this thread dispatching nothing meanwhile.
  if (std::uniform_int_distribution<int>(0, 3)(Random) == 0) {
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 2000)(Random)));
  }
}

std::size_t Count_Of(const std::vector<std::string>& Texts, const std::string& Text) {
  return static_cast<std::size_t>(std::count(Texts.begin(), Texts.end(), Text));
}

}  // namespace Tolvering_Test
