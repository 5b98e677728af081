// The gateway and the polling timer on the real main loop, with the
// generic request kinds: order within a tick, failures, nested requests,
// requests before the main loop runs, messages and their log records.
#include <glib.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "router/gateway.hpp"
#include "tolvering/router/gtk_main_router.hpp"
#include "router/router_state.hpp"
#include "tests/support/main_loop.hpp"

namespace {

namespace Router = Gtk::Main::Router;
using Tolvering_Test::Run_Main_Loop_Until;
using Tolvering_Test::Wait_Until;

class Environment final : public testing::Environment {
 public:
  void SetUp() override { Router::Init(std::chrono::milliseconds(1), 50000); }
};
const auto* const Registered = testing::AddGlobalTestEnvironment(new Environment);

std::size_t Waiting() { return Router::Gateway().Waiting_Requesters(); }

// Requests in the gateway: the queued ones and the one stored, if any.
std::size_t Pending() {
  const bool stored = Router::Gateway().Current_State() != Router::Gateway_State::Idle;
  return Waiting() + (stored ? 1 : 0);
}

// What services did, seen by the test: written on the GUI thread, read by
// the test's main thread, which is the GUI thread too.
struct Service_Record {
  int id;
  std::uint64_t tick;
};

struct Step {
  int id = 0;
  std::vector<Service_Record>* log = nullptr;
  std::function<void()> during;  // runs inside the service, on the GUI thread
  bool fail = false;
  bool serviced = false;
};

void Run_Step(Step& step) {
  step.log->push_back({step.id, Router::Internal::Tick_Count()});
  if (step.during) step.during();
  step.serviced = true;
  if (step.fail) throw Runtime::Constraint_Error("step " + std::to_string(step.id) + " failed");
}

using Step_Callback = Router::Generic_Callback<Step>;

// Starts requesters one after the other, each only once the one before it
// is in the gateway, so that their order of arrival is known. Without
// `wait_for_last`, whoever holds the tick waits for the last one instead.
std::vector<std::thread> Queue_Requesters(std::vector<Step>& steps, std::size_t already_pending,
                                          std::vector<std::exception_ptr>& errors,
                                          bool wait_for_last = true) {
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    threads.emplace_back([&steps, &errors, i] {
      try {
        Step_Callback::Request(&Run_Step, steps[i]);
      } catch (...) {
        errors[i] = std::current_exception();
      }
    });
    if (i + 1 == steps.size() && !wait_for_last) break;
    EXPECT_TRUE(Wait_Until([&] { return Pending() == already_pending + i + 1; }));
  }
  return threads;
}

struct Tick_Fixture : testing::Test {
  std::vector<Service_Record> log;
  std::vector<Step> first{1};
  std::vector<Step> queued{3};
  std::vector<std::exception_ptr> first_errors{1};
  std::vector<std::exception_ptr> queued_errors{3};
  std::vector<std::thread> threads;

  // The first request's service holds the tick until three more
  // requesters have queued up behind it; all four must be served in that
  // one tick, in the order of their calls.
  void Run_Four_Requests(bool first_fails, bool second_fails) {
    first[0] = Step{0, &log, {}, first_fails};
    for (int i = 0; i < 3; ++i) queued[i] = Step{i + 1, &log, {}, i == 0 && second_fails};
    std::thread coordinator;
    first[0].during = [&] {
      // Once the last one is queued the tick may drain the gateway at
      // once, so the coordinator does not wait for that moment.
      coordinator = std::thread([&] { threads = Queue_Requesters(queued, 1, queued_errors, false); });
      ASSERT_TRUE(Wait_Until([&] { return Waiting() == 3; }));
    };
    auto first_thread = Queue_Requesters(first, 0, first_errors);
    ASSERT_TRUE(Run_Main_Loop_Until([&] { return log.size() == 4; }));
    first_thread[0].join();
    coordinator.join();
    for (auto& thread : threads) thread.join();
  }
};

TEST_F(Tick_Fixture, RequestersThatArriveDuringATickAreServedInCallOrderWithinIt) {
  Run_Four_Requests(false, false);
  ASSERT_EQ(log.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(log[i].id, i);
    EXPECT_EQ(log[i].tick, log[0].tick) << "request " << i << " ran in a later tick";
  }
  for (const Step& step : queued) EXPECT_TRUE(step.serviced);
  for (const auto& error : queued_errors) EXPECT_FALSE(error);
  EXPECT_EQ(Router::Gateway().Current_State(), Router::Gateway_State::Idle);
}

TEST_F(Tick_Fixture, AFailingServiceGivesItsRequesterTheExceptionAndTheTickGoesOn) {
  Run_Four_Requests(true, true);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[3].tick, log[0].tick);
  for (const auto& [error, id] : {std::pair{first_errors[0], 0}, std::pair{queued_errors[0], 1}}) {
    ASSERT_TRUE(error) << id;
    try {
      std::rethrow_exception(error);
    } catch (const Runtime::Constraint_Error& raised) {
      EXPECT_EQ(raised.Message(), "step " + std::to_string(id) + " failed");
    } catch (...) {
      ADD_FAILURE() << "another exception for " << id;
    }
  }
  EXPECT_FALSE(queued_errors[1]);
  EXPECT_FALSE(queued_errors[2]);
}

// The requester receives the very exception that the service raised, with
// the stack recorded where it was raised.
TEST(Router_Gateway, TheRequesterReceivesTheServicesExceptionUnchanged) {
  static Runtime::Call_Stack raised_at;
  struct Failing {
    static void Fail() {
      Runtime::Use_Error error("100% wrong");
      raised_at = error.Stack();
      throw error;
    }
  };
  std::exception_ptr caught;
  std::thread requester([&] {
    try {
      Router::Request(&Failing::Fail);
    } catch (...) {
      caught = std::current_exception();
    }
  });
  std::atomic<bool> done{false};
  std::thread watcher([&] { requester.join(); done = true; });
  ASSERT_TRUE(Run_Main_Loop_Until([&] { return done.load(); }));
  watcher.join();
  try {
    std::rethrow_exception(caught);
  } catch (const Runtime::Use_Error& error) {
    EXPECT_EQ(error.Message(), "100% wrong");
    const auto a = raised_at.Addresses();
    const auto b = error.Stack().Addresses();
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
    EXPECT_FALSE(a.empty());
  } catch (...) {
    FAIL() << "another exception arrived";
  }
}

TEST(Router_Gateway, ANullCallbackRaisesConstraintErrorInTheRequester) {
  std::atomic<bool> raised{false};
  std::atomic<bool> done{false};
  std::thread requester([&] {
    try {
      Router::Request(Router::Gtk_Callback{nullptr});
    } catch (const Runtime::Constraint_Error&) {
      raised = true;
    }
    done = true;
  });
  ASSERT_TRUE(Run_Main_Loop_Until([&] { return done.load(); }));
  requester.join();
  EXPECT_TRUE(raised);
}

int Inner_Runs = 0;
void Inner() { ++Inner_Runs; }
void Inner_Message(int& value) { Inner_Runs += value; }

TEST(Router_Gateway, ARequestFromAServiceRunsAtOnce) {
  struct Outer {
    static void Run(int& seen) {
      Router::Request(&Inner);
      seen = Inner_Runs;
      Router::Generic_Message<int>::Send(&Inner_Message, 10);
      seen += 100 * Inner_Runs;
    }
  };
  Inner_Runs = 0;
  int seen = 0;
  std::atomic<bool> done{false};
  std::thread requester([&] {
    Router::Generic_Callback<int>::Request(&Outer::Run, seen);
    done = true;
  });
  ASSERT_TRUE(Run_Main_Loop_Until([&] { return done.load(); }));
  requester.join();
  EXPECT_EQ(seen, 1 + 100 * 11);
}

// Between tests the main loop does not run, as before a program's gtk_main.
TEST(Router_Gateway, ARequestBeforeTheMainLoopRunsWaitsUntilItRuns) {
  std::atomic<bool> served{false};
  std::atomic<bool> returned{false};
  struct Mark {
    static void Set(std::atomic<bool>& flag) { flag = true; }
  };
  std::thread requester([&] {
    Router::Generic_Callback<std::atomic<bool>>::Request(&Mark::Set, served);
    returned = true;
  });
  ASSERT_TRUE(Wait_Until([] { return Router::Gateway().Current_State() == Router::Gateway_State::Busy; }));
  EXPECT_FALSE(served);
  EXPECT_FALSE(returned);

  // Meanwhile the GUI thread's own requests run at once.
  std::atomic<bool> own{false};
  Router::Generic_Callback<std::atomic<bool>>::Request(&Mark::Set, own);
  EXPECT_TRUE(own);
  EXPECT_FALSE(served);

  ASSERT_TRUE(Run_Main_Loop_Until([&] { return returned.load(); }));
  requester.join();
  EXPECT_TRUE(served);
}

// A failing service's exception, inspected by its requester: several
// threads, hundreds of rounds each, every error checked where it is caught.
struct Failing_Round {
  int requester = 0;
  int round = 0;
};

void Fail_Round(Failing_Round& which) {
  throw Runtime::Use_Error("requester " + std::to_string(which.requester) + " round " +
                           std::to_string(which.round));
}

// Keeps the calling thread, and the threads it starts meanwhile, on the CPU
// it runs on. On one CPU a woken requester tends to run at once, ahead of
// the GUI thread that woke it, which is the interleaving a fault in the
// hand-over needs to show.
class Same_CPU {
 public:
  Same_CPU() {
    pthread_getaffinity_np(pthread_self(), sizeof saved_, &saved_);
    const int cpu = sched_getcpu();
    if (cpu < 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(static_cast<std::size_t>(cpu), &one);
    pinned_ = pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
  }
  ~Same_CPU() {
    if (pinned_) pthread_setaffinity_np(pthread_self(), sizeof saved_, &saved_);
  }
  Same_CPU(const Same_CPU&) = delete;
  Same_CPU& operator=(const Same_CPU&) = delete;

 private:
  cpu_set_t saved_{};
  bool pinned_ = false;
};

// Fixes: the GUI thread let go of its last reference to a failed service's
// exception only after the requester had been released, so the exception
// could be freed there while the requester still read it.
TEST(Router_Gateway, EachRequesterOfAFailingServiceReadsItsOwnExceptionSafely) {
  constexpr int Requesters = 8;
  constexpr int Rounds = 500;
  const Same_CPU same_cpu;
  std::atomic<int> finished{0};
  std::vector<int> mismatches(Requesters, 0);  // each written by its own requester
  std::vector<std::thread> requesters;
  for (int r = 0; r < Requesters; ++r) {
    requesters.emplace_back([r, &finished, &mismatches] {
      int& wrong = mismatches[static_cast<std::size_t>(r)];
      for (int round = 0; round < Rounds; ++round) {
        Failing_Round which{r, round};
        const std::string expected =
            "requester " + std::to_string(r) + " round " + std::to_string(round);
        try {
          Router::Generic_Callback<Failing_Round>::Request(&Fail_Round, which);
          ++wrong;
        } catch (const Runtime::Use_Error& error) {
          if (error.Message() != expected || error.Stack().Addresses().empty()) ++wrong;
        } catch (...) {
          ++wrong;
        }
      }
      ++finished;
    });
  }
  const bool all_finished = Run_Main_Loop_Until([&] { return finished == Requesters; },
                                                std::chrono::minutes(4));
  for (auto& requester : requesters) requester.join();
  ASSERT_TRUE(all_finished);
  for (int r = 0; r < Requesters; ++r) {
    EXPECT_EQ(mismatches[static_cast<std::size_t>(r)], 0) << "requester " << r;
  }
  EXPECT_EQ(Router::Gateway().Current_State(), Router::Gateway_State::Idle);
}

TEST(Router_Gateway, AGuiThreadCallbackRequestRunsWithoutTheGateway) {
  struct Label {
    static void Set(std::string& text) { text = " 7"; }
  };
  const std::uint64_t ticks = Router::Internal::Tick_Count();
  std::string text;
  Router::Generic_Callback<std::string>::Request(&Label::Set, text);
  EXPECT_EQ(text, " 7");
  EXPECT_EQ(Router::Internal::Tick_Count(), ticks);
}

// Events of the message tests, in the order in which they happened.
std::mutex Events_Lock;
std::vector<std::string> Events;
void Event(const std::string& what) {
  std::lock_guard<std::mutex> lock(Events_Lock);
  Events.push_back(what);
}
std::vector<std::string> Events_So_Far() {
  std::lock_guard<std::mutex> lock(Events_Lock);
  return Events;
}
void Handle(std::string& name) { Event("handled " + name); }

TEST(Router_Gateway, AMessageReturnsWhenAcceptedAndTheNextWaitsForItsService) {
  Events.clear();
  std::thread sender([] {
    Router::Generic_Message<std::string>::Send(&Handle, "first");
    Event("first sent");
    Router::Generic_Message<std::string>::Send(&Handle, "second");
    Event("second sent");
  });
  // The first is accepted while the main loop does not run; the second
  // waits behind it.
  ASSERT_TRUE(Wait_Until([] { return Events_So_Far().size() == 1 && Waiting() == 1; }));
  EXPECT_EQ(Events_So_Far(), std::vector<std::string>{"first sent"});

  ASSERT_TRUE(Run_Main_Loop_Until([] { return Events_So_Far().size() == 4; }));
  sender.join();
  const auto events = Events_So_Far();
  EXPECT_EQ(events[1], "handled first");
  EXPECT_TRUE((events[2] == "second sent" && events[3] == "handled second") ||
              (events[2] == "handled second" && events[3] == "second sent"));
}

TEST(Router_Gateway, AMessageBehindAStoredRequestWaitsForItAndRunsInTheSameTick) {
  Events.clear();
  std::vector<Service_Record> log;
  std::vector<Step> request(1);
  request[0] = Step{1, &log, {}, false};
  std::vector<std::exception_ptr> errors(1);
  auto requester = Queue_Requesters(request, 0, errors);  // stored, not serviced yet
  std::uint64_t message_tick = 0;
  struct Tick_Mark {
    static void Record(std::uint64_t*& where) { *where = Router::Internal::Tick_Count(); }
  };
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    Router::Generic_Message<std::uint64_t*>::Send(&Tick_Mark::Record, &message_tick);
    sent = true;
  });
  ASSERT_TRUE(Wait_Until([] { return Waiting() == 1; }));
  EXPECT_FALSE(sent);
  ASSERT_TRUE(Run_Main_Loop_Until([&] { return sent && message_tick != 0; }));
  requester[0].join();
  sender.join();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(message_tick, log[0].tick);
}

// Critical log records of one domain (the router's unless said otherwise;
// null for GLib's default domain), captured on the GUI thread.
struct Captured_Log {
  std::vector<std::string> records;
  const char* domain;
  guint handler = 0;
  explicit Captured_Log(const char* log_domain = "Tolvering+") : domain(log_domain) {
    handler = g_log_set_handler(
        domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL),
        [](const gchar*, GLogLevelFlags level, const gchar* message, gpointer self) {
          if ((level & G_LOG_LEVEL_CRITICAL) != 0) {
            static_cast<Captured_Log*>(self)->records.emplace_back(message);
          }
        },
        this);
  }
  ~Captured_Log() { g_log_remove_handler(domain, handler); }
};

struct Counted_Text {
  static inline std::atomic<int> Live{0};
  std::string text;
  explicit Counted_Text(std::string t) : text(std::move(t)) { ++Live; }
  Counted_Text(const Counted_Text& other) : text(other.text) { ++Live; }
  ~Counted_Text() { --Live; }
};

void Fail_With(Counted_Text& message) { throw Runtime::Use_Error(message.text); }

std::string Last_Line(const std::string& text) { return text.substr(text.rfind('\n') + 1); }

TEST(Router_Gateway, AFailedMessageIsLoggedWithAPercentSignLiterallyAndFreed) {
  Captured_Log log;
  Router::Generic_Message<Counted_Text>::Send(&Fail_With, Counted_Text("100% of %s and %n"));
  EXPECT_EQ(Counted_Text::Live, 0);
  ASSERT_EQ(log.records.size(), 1u);
  const std::string& record = log.records[0];
  EXPECT_EQ(record.rfind("Exception name: Use_Error\nMessage: 100% of %s and %n\n"
                         "Call stack traceback locations:\n0x", 0), 0u)
      << record;
  EXPECT_EQ(Last_Line(record), " in Gtk.Main.Router.Generic_Message.Service");
}

TEST(Router_Gateway, ANullHandlerEndsInALoggedConstraintErrorNotInTheSender) {
  Captured_Log log;
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    Router::Generic_Message<Counted_Text>::Send(nullptr, Counted_Text("unused"));
    sent = true;
  });
  ASSERT_TRUE(Run_Main_Loop_Until([&] { return sent && log.records.size() == 1; }));
  sender.join();
  EXPECT_EQ(Counted_Text::Live, 0);
  EXPECT_EQ(log.records[0].rfind("Exception name: Constraint_Error\nCall stack", 0), 0u);
  EXPECT_EQ(Last_Line(log.records[0]), " in Gtk.Main.Router.Generic_Message.Service");
}

// The one logger of failures inside callbacks writes each record in the
// domain that its caller names: the trace window's handlers keep GLib's
// default domain, the IDE link's timer the router's.
TEST(Router_Gateway, AFailureIsLoggedInTheDomainThatItsCallerNames) {
  struct Case {
    const char* domain;
    const char* other_domain;
    const char* where;
  };
  const Case cases[] = {
      {nullptr, "Tolvering+", " in Gtk.Main.Router.On_Paste_Trace"},
      {"Tolvering+", nullptr, " in the connection dialog's timer"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.where);
    Captured_Log log(each.domain);
    Captured_Log elsewhere(each.other_domain);
    try {
      throw Runtime::Use_Error("50% done");
    } catch (...) {
      Router::Internal::Log_Failure(each.domain, each.where);
    }
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].rfind("Exception name: Use_Error\nMessage: 50% done\n", 0), 0u)
        << log.records[0];
    EXPECT_EQ(Last_Line(log.records[0]), each.where);
    EXPECT_TRUE(elsewhere.records.empty());
  }
}

}
