// The router's throughput and hand-over cost, beside the usual GLib way and
// a bare mutex/condition-variable hand-off, in one run. Needs a display
// (run under xvfb-run); its main thread is the GUI thread.
//
//   Router_Throughput/N: N threads requesting in a loop at a 1 ms period;
//     calls per second against the ideal of N per tick actually run.
//   Router_Drain_16: one tick draining 16 queued synchronous requests;
//     the cost per request.
//   Bare_Handoff_Round_Trip: one request and its answer between two
//     threads through a mutex and two condition variables.
//   GLib_Invoke_16: 16 requests through g_main_context_invoke, each
//     requester waiting on a GCond; the cost per request.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "router/gateway.hpp"
#include "tolvering/router/gtk_main_router.hpp"
#include "router/router_state.hpp"

namespace {

namespace Router = Gtk::Main::Router;
using Clock = std::chrono::steady_clock;

void Nothing() {}

void Run_Main_Loop_For(std::chrono::milliseconds span) {
  const auto end = Clock::now() + span;
  while (Clock::now() < end) g_main_context_iteration(nullptr, TRUE);
}

void Router_Throughput(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::atomic<long> calls{0};
    std::vector<std::thread> requesters;
    for (int t = 0; t < threads; ++t) {
      requesters.emplace_back([&] {
        while (!stop.load(std::memory_order_relaxed)) {
          Router::Request(&Nothing);
          calls.fetch_add(1, std::memory_order_relaxed);
        }
      });
    }
    Run_Main_Loop_For(std::chrono::milliseconds(200));  // settle
    const long calls_before = calls.load();
    const std::uint64_t ticks_before = Router::Internal::Tick_Count();
    const auto start = Clock::now();
    Run_Main_Loop_For(std::chrono::seconds(2));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double measured_calls = static_cast<double>(calls.load() - calls_before);
    const double ticks = static_cast<double>(Router::Internal::Tick_Count() - ticks_before);
    stop = true;
    // Let the last requests through before the threads are joined.
    while (Router::Gateway().Waiting_Requesters() > 0 ||
           Router::Gateway().Current_State() != Router::Gateway_State::Idle) {
      g_main_context_iteration(nullptr, TRUE);
    }
    Run_Main_Loop_For(std::chrono::milliseconds(20));
    for (auto& requester : requesters) requester.join();
    state.counters["calls_per_s"] = measured_calls / seconds;
    state.counters["ticks_per_s"] = ticks / seconds;
    state.counters["ideal_calls_per_s"] = threads * ticks / seconds;
    state.counters["of_ideal"] = measured_calls / (threads * ticks);
  }
}
BENCHMARK(Router_Throughput)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

// 16 threads, each making one request per round; the round begins once all
// 16 are in the gateway (one stored, fifteen queued).
void Router_Drain_16(benchmark::State& state) {
  constexpr int Requesters = 16;
  std::mutex lock;
  std::condition_variable go;
  int round = 0;
  bool stop = false;
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < Requesters; ++t) {
    threads.emplace_back([&] {
      int seen = 0;
      for (;;) {
        {
          std::unique_lock<std::mutex> hold(lock);
          go.wait(hold, [&] { return stop || round != seen; });
          if (stop) return;
          seen = round;
        }
        Router::Request(&Nothing);
        finished.fetch_add(1);
      }
    });
  }
  for (auto _ : state) {
    finished = 0;
    {
      std::lock_guard<std::mutex> hold(lock);
      ++round;
    }
    go.notify_all();
    while (Router::Gateway().Waiting_Requesters() != Requesters - 1) std::this_thread::yield();
    const auto start = Clock::now();
    Router::Internal::Callback();
    const auto end = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count() / Requesters);
    while (finished.load() != Requesters) std::this_thread::yield();
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    stop = true;
  }
  go.notify_all();
  for (auto& thread : threads) thread.join();
  state.SetLabel("time per request");
}
BENCHMARK(Router_Drain_16)->UseManualTime()->Unit(benchmark::kMicrosecond);

void Bare_Handoff_Round_Trip(benchmark::State& state) {
  std::mutex lock;
  std::condition_variable asked;
  std::condition_variable answered;
  bool request = false;
  bool answer = false;
  bool stop = false;
  std::thread server([&] {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      asked.wait(hold, [&] { return request || stop; });
      if (stop) return;
      request = false;
      answer = true;
      answered.notify_one();
    }
  });
  for (auto _ : state) {
    std::unique_lock<std::mutex> hold(lock);
    request = true;
    asked.notify_one();
    answered.wait(hold, [&] { return answer; });
    answer = false;
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    stop = true;
  }
  asked.notify_one();
  server.join();
}
BENCHMARK(Bare_Handoff_Round_Trip)->Unit(benchmark::kMicrosecond);

struct Invoked {
  GMutex lock;
  GCond done_signal;
  bool done = false;
};

gboolean Run_Invoked(gpointer data) {
  auto* invoked = static_cast<Invoked*>(data);
  g_mutex_lock(&invoked->lock);
  invoked->done = true;
  g_cond_signal(&invoked->done_signal);
  g_mutex_unlock(&invoked->lock);
  return G_SOURCE_REMOVE;
}

void GLib_Invoke_16(benchmark::State& state) {
  constexpr int Requesters = 16;
  for (auto _ : state) {
    std::atomic<int> posted{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    std::vector<Invoked> invoked(Requesters);
    for (auto& item : invoked) {
      g_mutex_init(&item.lock);
      g_cond_init(&item.done_signal);
    }
    state.PauseTiming();
    std::atomic<bool> go{false};
    for (int t = 0; t < Requesters; ++t) {
      threads.emplace_back([&, t] {
        while (!go) std::this_thread::yield();
        Invoked& mine = invoked[static_cast<std::size_t>(t)];
        g_main_context_invoke(nullptr, Run_Invoked, &mine);
        posted.fetch_add(1);
        g_mutex_lock(&mine.lock);
        while (!mine.done) g_cond_wait(&mine.done_signal, &mine.lock);
        g_mutex_unlock(&mine.lock);
        finished.fetch_add(1);
      });
    }
    go = true;
    while (posted.load() != Requesters) std::this_thread::yield();
    const auto start = Clock::now();
    while (finished.load() != Requesters) g_main_context_iteration(nullptr, FALSE);
    const auto end = Clock::now();
    for (auto& thread : threads) thread.join();
    for (auto& item : invoked) {
      g_cond_clear(&item.done_signal);
      g_mutex_clear(&item.lock);
    }
    state.ResumeTiming();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count() / Requesters);
  }
  state.SetLabel("time per request");
}
BENCHMARK(GLib_Invoke_16)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 1;
  Router::Init(std::chrono::milliseconds(1), 50000);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
