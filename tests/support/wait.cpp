/*
 * Polls the condition about every 100 microseconds, testing it before the clock, so that even a
 * zero bound asks once.
 */
#include "tests/support/wait.hpp"

#include <thread>

namespace Tolvering_Test {

bool Wait_Until(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

}
