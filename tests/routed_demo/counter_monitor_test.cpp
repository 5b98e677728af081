// Counter_Monitor: the transitions of a run as scripts of the GUI thread's
// and the worker's calls, each step checked the moment it returns.
#include "routed_demo/counter_monitor.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/wait.hpp"

namespace {

using Counter_Demo::Counter_Monitor;
using Tolvering_Test::Wait_Until;

// One blocking call made on a thread of its own: the worker's
// Wait_For_Start or the GUI thread's Wait_Until_Finished.
class Blocking_Call {
 public:
  template <typename Call>
  explicit Blocking_Call(Call&& call)
      : thread_([this, call = std::forward<Call>(call)] {
          call();
          returned_.store(true);
        }) {}
  ~Blocking_Call() { thread_.join(); }

  bool Returned() const { return returned_.load(); }
  bool Return_Within_Bound() const {
    return Wait_Until([this] { return Returned(); });
  }

 private:
  std::atomic<bool> returned_{false};
  std::thread thread_;
};

enum class Op {
  Worker_Waits,     // the worker calls Wait_For_Start
  Worker_Finishes,  // the worker calls Finished
  Start,            // GUI thread: a press while not running
  Stop,             // GUI thread: a press while running
  Quit,             // GUI thread: the program's Quit
  Gui_Waits,        // GUI thread: Wait_Until_Finished
};

// Where a blocking call stands once a step has returned. Passed: its body
// has run by then (the queue is empty at once), and the thread returns.
enum class Call_State { None, Waiting, Passed };

struct Step {
  Op op;
  bool running;  // Check_If_Running right after the step returned
  bool stop;     // Check_If_Stop
  bool quit;     // Check_If_Quit
  Call_State worker = Call_State::None;  // its Wait_For_Start
  Call_State gui = Call_State::None;     // its Wait_Until_Finished
};

struct Transition {
  std::string name;
  std::vector<Step> steps;
};

constexpr auto None = Call_State::None;
constexpr auto Waiting = Call_State::Waiting;
constexpr auto Passed = Call_State::Passed;

// Each script starts from a fresh monitor, the worker not yet waiting.
const std::vector<Transition> Transitions = {
    {"FreshMonitorWaitUntilFinishedPassesAtOnce",
     {{Op::Gui_Waits, false, false, false, None, Passed}}},
    {"FreshMonitorWaitForStartBlocks", {{Op::Worker_Waits, false, false, false, Waiting}}},
    {"StartWhileTheWorkerWaitsRunsAtOnce",
     {{Op::Worker_Waits, false, false, false, Waiting},
      {Op::Start, true, false, false, Passed}}},
    {"StartBeforeTheWorkerWaitsIsPending",
     {{Op::Start, false, false, false},
      {Op::Start, false, false, false},
      {Op::Worker_Waits, true, false, false, Passed},
      // Two presses while pending are one start: the next wait blocks.
      {Op::Worker_Finishes, false, false, false},
      {Op::Worker_Waits, false, false, false, Waiting}}},
    {"TwoPressesWhileIdleStartThenStop",
     {{Op::Worker_Waits, false, false, false, Waiting},
      {Op::Start, true, false, false, Passed},
      {Op::Stop, true, true, false},
      {Op::Worker_Finishes, false, true, false}}},
    {"RunEndsByItself",
     {{Op::Worker_Waits, false, false, false, Waiting},
      {Op::Start, true, false, false, Passed},
      {Op::Worker_Finishes, false, false, false}}},
    {"QuitWhileIdleLetsTheWorkerThrough",
     {{Op::Worker_Waits, false, false, false, Waiting},
      {Op::Quit, true, false, true, Passed},
      {Op::Gui_Waits, true, false, true, None, Waiting},
      {Op::Worker_Finishes, false, false, true, None, Passed}}},
    {"QuitBeforeTheWorkerWaits",
     {{Op::Quit, false, false, true},
      {Op::Gui_Waits, false, false, true, None, Passed},
      {Op::Worker_Waits, true, false, true, Passed},
      {Op::Worker_Finishes, false, false, true}}},
    {"QuitDuringARun",
     {{Op::Worker_Waits, false, false, false, Waiting},
      {Op::Start, true, false, false, Passed},
      {Op::Quit, true, false, true},
      {Op::Gui_Waits, true, false, true, None, Waiting},
      {Op::Worker_Finishes, false, false, true, None, Passed}}},
    {"QuitWhileStoppingQuitWins",
     {{Op::Worker_Waits, false, false, false, Waiting},
      {Op::Start, true, false, false, Passed},
      {Op::Stop, true, true, false},
      {Op::Quit, true, true, true},
      {Op::Gui_Waits, true, true, true, None, Waiting},
      {Op::Worker_Finishes, false, true, true, None, Passed}}},
    {"QuitDuringTheLastStepFinishedTwice",
     {{Op::Worker_Waits, false, false, false, Waiting},
      {Op::Start, true, false, false, Passed},
      {Op::Quit, true, false, true},
      {Op::Gui_Waits, true, false, true, None, Waiting},
      // The count ends normally: the first Finished ends the GUI's wait.
      {Op::Worker_Finishes, false, false, true, None, Passed},
      {Op::Worker_Waits, true, false, true, Passed},
      {Op::Worker_Finishes, false, false, true}}},
    {"StaleStopDoesNotStopTheNextRun",
     {{Op::Worker_Waits, false, false, false, Waiting},
      {Op::Start, true, false, false, Passed},
      {Op::Stop, true, true, false},
      {Op::Worker_Finishes, false, true, false},
      {Op::Worker_Waits, false, true, false, Waiting},
      {Op::Start, true, false, false, Passed}}},
    {"StartBetweenFinishedAndTheNextWaitIsNotLost",
     {{Op::Worker_Waits, false, false, false, Waiting},
      {Op::Start, true, false, false, Passed},
      {Op::Worker_Finishes, false, false, false},
      {Op::Start, false, false, false},
      {Op::Worker_Waits, true, false, false, Passed}}},
    {"StopDuringTheLastStepStaysUntilTheNextStart",
     {{Op::Worker_Waits, false, false, false, Waiting},
      {Op::Start, true, false, false, Passed},
      {Op::Stop, true, true, false},
      {Op::Worker_Finishes, false, true, false},
      {Op::Quit, false, true, true},
      {Op::Worker_Waits, true, false, true, Passed}}},
};

class Counter_Monitor_Transitions : public testing::TestWithParam<Transition> {};

TEST_P(Counter_Monitor_Transitions, EachStepLeavesTheExpectedState) {
  Counter_Monitor monitor;
  std::unique_ptr<Blocking_Call> worker;
  std::unique_ptr<Blocking_Call> gui;
  // Releases whoever still waits, before the calls' threads are joined,
  // also when a step's assertion ends the script early.
  struct Release_All {
    Counter_Monitor& monitor;
    ~Release_All() {
      monitor.Quit();
      monitor.Finished();
    }
  } release{monitor};
  int index = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(index++));
    switch (step.op) {
      case Op::Worker_Waits:
        worker = std::make_unique<Blocking_Call>([&monitor] { monitor.Wait_For_Start(); });
        ASSERT_TRUE(Wait_Until(
            [&] { return worker->Returned() || monitor.Waiting_For_Start() == 1; }));
        break;
      case Op::Worker_Finishes: monitor.Finished(); break;
      case Op::Start: monitor.Start(); break;
      case Op::Stop: monitor.Stop(); break;
      case Op::Quit: monitor.Quit(); break;
      case Op::Gui_Waits:
        gui = std::make_unique<Blocking_Call>([&monitor] { monitor.Wait_Until_Finished(); });
        ASSERT_TRUE(
            Wait_Until([&] { return gui->Returned() || monitor.Waiting_Until_Finished() == 1; }));
        break;
    }
    // Read at once: whatever a step opened has been served by the time the
    // step returned, whether or not the released thread has run since.
    EXPECT_EQ(monitor.Check_If_Running(), step.running);
    EXPECT_EQ(monitor.Check_If_Stop(), step.stop);
    EXPECT_EQ(monitor.Check_If_Quit(), step.quit);
    if (step.worker == Waiting) {
      EXPECT_EQ(monitor.Waiting_For_Start(), 1u);
    }
    if (step.gui == Waiting) {
      EXPECT_EQ(monitor.Waiting_Until_Finished(), 1u);
    }
    if (step.worker == Passed) {
      EXPECT_EQ(monitor.Waiting_For_Start(), 0u);
      EXPECT_TRUE(worker->Return_Within_Bound());
      worker.reset();
    }
    if (step.gui == Passed) {
      EXPECT_EQ(monitor.Waiting_Until_Finished(), 0u);
      EXPECT_TRUE(gui->Return_Within_Bound());
      gui.reset();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Counter_Monitor_Transitions, testing::ValuesIn(Transitions),
                         [](const testing::TestParamInfo<Transition>& param) {
                           return param.param.name;
                         });

// Rule 3 under load: a plain lock with condition variables sets Is_Running
// only once the woken worker runs, and a Check_If_Running right after Start
// would then often still see False (a second press taken as another
// start). Repeated, since the fault shows only when the worker is slow.
TEST(Counter_Monitor, StartAndQuitReturnWithTheWorkerAlreadyLetThrough) {
  for (int round = 0; round < 300; ++round) {
    Counter_Monitor monitor;
    std::atomic<bool> worker_ran{false};
    std::thread worker([&] {
      monitor.Wait_For_Start();
      worker_ran.store(true);
    });
    ASSERT_TRUE(Wait_Until([&] { return monitor.Waiting_For_Start() == 1; }));
    if (round % 2 == 0) {
      monitor.Start();
    } else {
      monitor.Quit();
    }
    const bool running = monitor.Check_If_Running();
    const bool stop = monitor.Check_If_Stop();
    worker.join();
    ASSERT_TRUE(running) << "round " << round;
    ASSERT_FALSE(stop) << "round " << round;
    ASSERT_TRUE(worker_ran.load());
  }
}

TEST(Counter_Monitor, FinishedReturnsWithTheQuitWaitOver) {
  for (int round = 0; round < 300; ++round) {
    Counter_Monitor monitor;
    monitor.Quit();
    monitor.Start();
    monitor.Wait_For_Start();  // the worker's pass: Is_Running
    std::thread gui([&] { monitor.Wait_Until_Finished(); });
    ASSERT_TRUE(Wait_Until([&] { return monitor.Waiting_Until_Finished() == 1; }));
    monitor.Finished();
    const std::size_t still_waiting = monitor.Waiting_Until_Finished();
    gui.join();
    ASSERT_EQ(still_waiting, 0u) << "round " << round;
  }
}

// The two threads of a program, for many runs: every start is taken up once
// and every run that the GUI thread starts is ended by the worker.
TEST(Counter_Monitor, ManyRunsBetweenTwoThreads) {
  Counter_Monitor monitor;
  std::atomic<int> runs{0};
  std::thread worker([&] {
    for (;;) {
      monitor.Wait_For_Start();
      if (monitor.Check_If_Quit()) break;
      runs.fetch_add(1);
      monitor.Finished();
    }
    monitor.Finished();
  });
  for (int run = 1; run <= 2000; ++run) {
    ASSERT_TRUE(Wait_Until([&] { return !monitor.Check_If_Running(); }));
    monitor.Start();
    ASSERT_TRUE(Wait_Until([&] { return runs.load() == run; }));
  }
  monitor.Quit();
  monitor.Wait_Until_Finished();
  worker.join();
  EXPECT_EQ(runs.load(), 2000);
}

}
