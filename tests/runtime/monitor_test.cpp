// The monitor building block: the serving rule, arrival order per entry,
// requeue and the hand-over of a body's exception to its caller.
#include "tolvering/runtime/monitor.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tolvering/runtime/errors.hpp"
#include "tests/support/wait.hpp"

namespace {

using Tolvering_Test::Wait_Until;

// Tokens put in by one side and taken by waiting callers, with a second
// entry behind a gate to which Take_Through_Gate passes its callers on.
class Token_Monitor final : private Runtime::Monitor {
 public:
  struct Taker {
    int id = 0;
    bool served = false;
  };

  Token_Monitor()
      : take_entry_(
            *this, [this] { return tokens_ > 0; },
            [this](Taker& taker) { return Take_Token(taker); }),
        gated_entry_(
            *this, [this] { return tokens_ > 0; },
            [this](Taker&) -> Runtime::Entry<Taker>* { return &gate_entry_; }),
        gate_entry_(
            *this, [this] { return gate_open_; },
            [this](Taker& taker) { return Take_Token(taker); }),
        failing_entry_(
            *this, [this] { return fail_now_; },
            [this](Taker&) -> Runtime::Entry<Taker>* {
              fail_now_ = false;
              Runtime::Constraint_Error error("no token for you");
              raised_stack_ = error.Stack();
              throw error;
            }) {}

  void Take(Taker& taker) { take_entry_.Call(taker); }
  void Take_Through_Gate(Taker& taker) { gated_entry_.Call(taker); }
  void Fail_Next(Taker& taker) { failing_entry_.Call(taker); }

  void Put(int n) {
    Procedure([&] { tokens_ += n; });
  }
  void Open_Gate() {
    Procedure([&] { gate_open_ = true; });
  }
  void Make_Fail() {
    Procedure([&] { fail_now_ = true; });
  }
  // Takes a token without waiting, if there is one.
  bool Try_Take() {
    return Procedure([&] {
      if (tokens_ == 0) return false;
      --tokens_;
      return true;
    });
  }
  void Put_Then_Throw() {
    Procedure([&] {
      ++tokens_;
      throw Runtime::Use_Error("after the put");
    });
  }

  int Available() const {
    return Function([&] { return tokens_; });
  }
  std::vector<int> Taken_Order() const {
    return Function([&] { return order_; });
  }
  std::size_t Queued_On_Take() const {
    return Function([&] { return take_entry_.Queued(); });
  }
  std::size_t Queued_On_Gate() const {
    return Function([&] { return gate_entry_.Queued(); });
  }
  std::size_t Queued_On_Failing() const {
    return Function([&] { return failing_entry_.Queued(); });
  }
  Runtime::Call_Stack Stack_Of_Raise() const {
    return Function([&] { return raised_stack_; });
  }

 private:
  // The body of both taking entries; holds the mutex.
  Runtime::Entry<Taker>* Take_Token(Taker& taker) {
    --tokens_;
    taker.served = true;
    order_.push_back(taker.id);
    return nullptr;
  }

  int tokens_ = 0;            // guarded
  bool gate_open_ = false;    // guarded
  bool fail_now_ = false;     // guarded
  std::vector<int> order_;    // guarded
  Runtime::Call_Stack raised_stack_;  // guarded

  Runtime::Entry<Taker> take_entry_;
  Runtime::Entry<Taker> gated_entry_;
  Runtime::Entry<Taker> gate_entry_;
  Runtime::Entry<Taker> failing_entry_;
};

// The serving rule: the Put that opens the barrier runs the waiter's body
// before it returns, so the waiter has its token even though its thread may
// not have run yet, and a Try_Take right after the Put finds none. A monitor
// that only wakes the waiter to recheck its condition loses this race
// nearly every time, since the putting thread is already running.
TEST(Monitor, OpeningABarrierServesTheWaiterBeforeReturning) {
  for (int round = 0; round < 200; ++round) {
    Token_Monitor monitor;
    Token_Monitor::Taker taker{1, false};
    std::thread waiter([&] { monitor.Take(taker); });
    ASSERT_TRUE(Wait_Until([&] { return monitor.Queued_On_Take() == 1; }));

    monitor.Put(1);
    const bool stolen = monitor.Try_Take();
    const std::size_t still_queued = monitor.Queued_On_Take();
    waiter.join();

    ASSERT_FALSE(stolen) << "round " << round;
    ASSERT_EQ(still_queued, 0u) << "round " << round;
    ASSERT_TRUE(taker.served);
  }
}

TEST(Monitor, CallersOfOneEntryAreServedInArrivalOrder) {
  Token_Monitor monitor;
  std::vector<Token_Monitor::Taker> takers{{1}, {2}, {3}, {4}};
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < takers.size(); ++i) {
    threads.emplace_back([&, i] { monitor.Take(takers[i]); });
    ASSERT_TRUE(Wait_Until([&] { return monitor.Queued_On_Take() == i + 1; }));
  }
  monitor.Put(1);
  EXPECT_EQ(monitor.Taken_Order(), (std::vector<int>{1}));
  monitor.Put(3);
  EXPECT_EQ(monitor.Taken_Order(), (std::vector<int>{1, 2, 3, 4}));
  for (auto& thread : threads) thread.join();
}

TEST(Monitor, AnOpenEntryWithNoQueueRunsInTheCaller) {
  Token_Monitor monitor;
  monitor.Put(1);
  Token_Monitor::Taker taker{7};
  monitor.Take(taker);
  EXPECT_TRUE(taker.served);
  EXPECT_EQ(monitor.Available(), 0);
}

TEST(Monitor, ARequeuedCallerWaitsOnTheOtherEntryUntilItOpens) {
  Token_Monitor monitor;
  monitor.Put(1);
  Token_Monitor::Taker taker{5};
  std::thread caller([&] { monitor.Take_Through_Gate(taker); });
  ASSERT_TRUE(Wait_Until([&] { return monitor.Queued_On_Gate() == 1; }));
  EXPECT_TRUE(monitor.Taken_Order().empty());
  monitor.Open_Gate();
  // Served by Open_Gate itself, before it returned.
  EXPECT_EQ(monitor.Available(), 0);
  EXPECT_EQ(monitor.Queued_On_Gate(), 0u);
  caller.join();
  EXPECT_TRUE(taker.served);
}

TEST(Monitor, ABodysExceptionIsRaisedInTheCallerUnchanged) {
  Token_Monitor monitor;
  Token_Monitor::Taker taker{9};
  std::exception_ptr caught;
  std::thread caller([&] {
    try {
      monitor.Fail_Next(taker);
    } catch (...) {
      caught = std::current_exception();
    }
  });
  ASSERT_TRUE(Wait_Until([&] { return monitor.Queued_On_Failing() == 1; }));
  monitor.Make_Fail();  // the body runs here, on this thread, and raises
  caller.join();

  ASSERT_TRUE(caught);
  try {
    std::rethrow_exception(caught);
  } catch (const Runtime::Constraint_Error& error) {
    EXPECT_EQ(error.Message(), "no token for you");
    const Runtime::Call_Stack raised_stack = monitor.Stack_Of_Raise();
    const auto raised = raised_stack.Addresses();
    const auto received = error.Stack().Addresses();
    EXPECT_TRUE(std::equal(raised.begin(), raised.end(), received.begin(), received.end()));
  } catch (...) {
    FAIL() << "another exception arrived";
  }
}

TEST(Monitor, AProcedureThatRaisesStillServesTheWaiters) {
  Token_Monitor monitor;
  Token_Monitor::Taker taker{3};
  std::thread waiter([&] { monitor.Take(taker); });
  ASSERT_TRUE(Wait_Until([&] { return monitor.Queued_On_Take() == 1; }));
  EXPECT_THROW(monitor.Put_Then_Throw(), Runtime::Use_Error);
  EXPECT_EQ(monitor.Queued_On_Take(), 0u);
  waiter.join();
  EXPECT_TRUE(taker.served);
}

}
