// Many threads, many mixed requests and messages, a 1 ms period: nothing
// lost, each thread's order kept, every message freed exactly once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tolvering/router/gtk_main_router.hpp"
#include "tests/support/main_loop.hpp"

namespace {

namespace Router = Gtk::Main::Router;

constexpr int Threads = 16;
constexpr int Operations = 2000;

// Touched only on the GUI thread, by services and handlers.
std::vector<std::vector<int>> Seen(Threads);

struct Item {
  int thread;
  int sequence;
};

// A message value whose copies are counted, so that a message freed twice
// or never shows up at the end.
struct Tracked {
  static inline std::atomic<long> Copies{0};
  static inline std::atomic<long> Destroyed{0};
  Item item;
  explicit Tracked(Item i) : item(i) {}
  Tracked(const Tracked& other) : item(other.item) { ++Copies; }
  ~Tracked() {
    if (item.sequence >= 0) ++Destroyed;
  }
};

void Record(Item& item) { Seen[static_cast<std::size_t>(item.thread)].push_back(item.sequence); }
void Record_Message(Tracked& message) { Record(message.item); }

TEST(Router_Stress, SixteenThreadsOfMixedRequestsAndMessages) {
  Router::Init(std::chrono::milliseconds(1), 50000);
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([t, &finished] {
      for (int i = 0; i < Operations; ++i) {
        Item item{t, i};
        // A thread-specific mix, so that runs of messages meet requests.
        if ((i * 7 + t) % 3 == 0) {
          Router::Generic_Callback<Item>::Request(&Record, item);
        } else {
          Tracked message(item);
          message.item.sequence = i;
          Router::Generic_Message<Tracked>::Send(&Record_Message, message);
          message.item.sequence = -1;  // the sender's own value is not counted
        }
      }
      ++finished;
    });
  }
  const auto all_seen = [] {
    for (const auto& seen : Seen) {
      if (seen.size() != static_cast<std::size_t>(Operations)) return false;
    }
    return true;
  };
  ASSERT_TRUE(Tolvering_Test::Run_Main_Loop_Until(
      [&] { return finished == Threads && all_seen(); }, std::chrono::minutes(4)));
  for (auto& thread : threads) thread.join();

  for (int t = 0; t < Threads; ++t) {
    const auto& seen = Seen[static_cast<std::size_t>(t)];
    for (int i = 0; i < Operations; ++i) {
      ASSERT_EQ(seen[static_cast<std::size_t>(i)], i) << "thread " << t;
    }
  }
  EXPECT_GT(Tracked::Copies.load(), 0);
  EXPECT_EQ(Tracked::Copies.load(), Tracked::Destroyed.load());
}

}
