// A synchronous request allocates nothing on the heap, a message exactly
// once: counted by replacing the global allocation functions of this test.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "tolvering/router/gtk_main_router.hpp"
#include "tests/support/main_loop.hpp"

// GCC cannot see that these replacements pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> Counting{false};
std::atomic<int> Allocations{0};
}

void* operator new(std::size_t size) {
  if (Counting.load(std::memory_order_relaxed)) Allocations.fetch_add(1);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace Router = Gtk::Main::Router;
using Tolvering_Test::Run_Main_Loop_Until;

void Add_One(int& value) { ++value; }
void Tick() {}

// Counts the allocations of one request made from another thread while this
// (the GUI) thread services it.
template <typename Make_Request>
int Allocations_Of(Make_Request make_request) {
  std::atomic<bool> done{false};
  std::atomic<bool> go{false};
  std::thread requester([&] {
    while (!go) std::this_thread::yield();
    make_request();
    done = true;
  });
  Allocations = 0;
  Counting = true;
  go = true;
  const bool finished = Run_Main_Loop_Until([&] { return done.load(); });
  Counting = false;
  requester.join();
  EXPECT_TRUE(finished);
  return Allocations;
}

TEST(Router_Allocation, ASynchronousRequestAllocatesNothingAndAMessageOnce) {
  Router::Init(std::chrono::milliseconds(1), 50000);
  int value = 0;
  // Warm up: first-use initialisations do not count.
  Allocations_Of([&] { Router::Generic_Callback<int>::Request(&Add_One, value); });
  Allocations_Of([&] { Router::Generic_Message<int>::Send(&Add_One, 1); });

  EXPECT_EQ(Allocations_Of([&] { Router::Generic_Callback<int>::Request(&Add_One, value); }), 0);
  EXPECT_EQ(Allocations_Of([] { Router::Request(&Tick); }), 0);

  std::atomic<int> handled{0};
  struct Count {
    static void Handle(std::atomic<int>*& counter) { ++*counter; }
  };
  EXPECT_EQ(Allocations_Of([&] {
              Router::Generic_Message<std::atomic<int>*>::Send(&Count::Handle, &handled);
            }),
            1);
  EXPECT_TRUE(Run_Main_Loop_Until([&] { return handled == 1; }));
}

}
