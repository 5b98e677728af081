// Requests and messages before the router's Init: refused with
// Program_Error on every thread, the future GUI thread included, with the
// gateway untouched and no message leaked. Then Init makes the same calls
// on the GUI thread run at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "router/gateway.hpp"
#include "tolvering/router/gtk_main_router.hpp"

namespace {

namespace Router = Gtk::Main::Router;

// A message value that counts its live copies.
struct Counted {
  static inline std::atomic<int> Live{0};
  Counted() { ++Live; }
  Counted(const Counted&) { ++Live; }
  ~Counted() { --Live; }
};

std::atomic<int> Runs{0};
void Count_Run() { ++Runs; }
void Count_Message(Counted&) { ++Runs; }
void Count_Int(int& value) { value += 1; }

void Expect_Every_Call_Refused() {
  Runs = 0;
  EXPECT_THROW(Router::Request(&Count_Run), Runtime::Program_Error);
  int value = 0;
  EXPECT_THROW(Router::Generic_Callback<int>::Request(&Count_Int, value), Runtime::Program_Error);
  {
    Counted original;
    EXPECT_THROW(Router::Generic_Message<Counted>::Send(&Count_Message, original),
                 Runtime::Program_Error);
    EXPECT_EQ(Counted::Live, 1) << "the message's copy was not freed";
  }
  EXPECT_EQ(Runs, 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(Router::Gateway().Current_State(), Router::Gateway_State::Idle);
  EXPECT_EQ(Router::Gateway().Waiting_Requesters(), 0u);
}

TEST(Router_Before_Init, TheFutureGuiThreadIsRefused) { Expect_Every_Call_Refused(); }

TEST(Router_Before_Init, AnotherThreadIsRefused) {
  std::thread other(Expect_Every_Call_Refused);
  other.join();
}

// Runs last: from here on the router is initialised.
TEST(Router_Before_Init, AfterInitTheGuiThreadsRequestsRunAtOnce) {
  Router::Init(std::chrono::milliseconds(200), 50000);
  Runs = 0;
  Router::Request(&Count_Run);
  EXPECT_EQ(Runs, 1);
  int value = 41;
  Router::Generic_Callback<int>::Request(&Count_Int, value);
  EXPECT_EQ(value, 42);
  Router::Generic_Message<Counted>::Send(&Count_Message, Counted{});
  EXPECT_EQ(Runs, 2);
  EXPECT_EQ(Counted::Live, 0);
}

}
