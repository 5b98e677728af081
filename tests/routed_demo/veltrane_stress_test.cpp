// The stress test of the counter programs against veltrane: presses made
// and looked at without a lock, the main loop run while waiting, so that
// the router, at a fast period, serves the worker's changes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "routed_demo/veltrane.hpp"
#include "tests/counter_support/random_presses.hpp"
#include "tests/routed_demo/veltrane_harness.hpp"
#include "tests/support/main_loop.hpp"

namespace {

namespace Router = Gtk::Main::Router;
using namespace std::chrono_literals;

class Environment final : public testing::Environment {
 public:
  void SetUp() override { Router::Init(1ms, 50000); }
};
const auto* const Registered = testing::AddGlobalTestEnvironment(new Environment);

struct Veltrane_Instance {
  using Program = Tolvering_Test::Veltrane_Program;
  struct Press_Hold {};
  static constexpr int Moment_Iterations = 4;
  static void Press_Run(Program& program) { program.Press_Run(); }
  static void Press_Quit(Program& program) { program.Press_Quit(); }
  static bool Wait_For(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    return Tolvering_Test::Run_Main_Loop_Until(done, bound);
  }
  static bool Nothing_Pending() { return !Veltrane::Internal::End_Of_Run_Pending(); }
};

TEST(Veltrane_Stress, RandomPressesAgainstARunningWorker) {
  Tolvering_Test::Random_Presses_Against_A_Running_Worker<Veltrane_Instance>();
}

}
