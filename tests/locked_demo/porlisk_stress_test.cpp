// The stress test of the counter programs against porlisk: each look at
// the button and its press within one hold of the toolkit's lock, as a real
// press is dispatched; no deadlock on that lock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "locked_demo/porlisk.hpp"
#include "tests/counter_support/random_presses.hpp"
#include "tests/locked_demo/porlisk_harness.hpp"
#include "tests/support/wait.hpp"

namespace {

class Environment final : public testing::Environment {
 public:
  void SetUp() override { Porlisk::Internal::Init_Threads(); }
};
const auto* const Registered = testing::AddGlobalTestEnvironment(new Environment);

struct Porlisk_Instance {
  using Program = Tolvering_Test::Porlisk_Program;
  using Press_Hold = Porlisk::Internal::Gdk_Lock;
  static constexpr int Moment_Iterations = 2;
  static void Press_Run(Program& program) { program.Press_Run_Locked(); }
  static void Press_Quit(Program& program) { program.Press_Quit_Locked(); }
  static bool Wait_For(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    return Tolvering_Test::Wait_Until(done, bound);
  }
  static bool Nothing_Pending() { return true; }
};

TEST(Porlisk_Stress, RandomPressesAgainstARunningWorker) {
  Tolvering_Test::Random_Presses_Against_A_Running_Worker<Porlisk_Instance>();
}

}
