// The router beside GLib's own way of running work on the GUI thread, both
// measured in the same run. Needs a display (run under xvfb-run). The main
// thread is the GUI thread: it records itself, owns GLib's default context
// for the whole run and runs the main loop whenever requesters wait, so that
// g_main_context_invoke from another thread always hands its work to it
// (a context that nobody owns would run the work on the invoking thread).
//
// Every benchmark reports three counters: `project` (the router), `reference`
// (the GLib or bare way) and `ratio` = project / reference; the label says
// what is measured. Every service checks the thread it runs on; a service
// off the GUI thread, or one that did not run, fails the benchmark. A wait
// that does not end within its bound ends the run (its threads could not be
// joined).
//
//   Throughput/N: N threads requesting in a loop for one second: calls per
//     second of the router at a 1 ms period, against g_main_context_invoke
//     with each requester waiting for its call.
//   Drain_16: 16 requests pending on the GUI thread: the time per request of
//     one router tick, against one dispatch of 16 pending invokes.
//   Round_Trip: one requester, the GUI thread serving back to back: the
//     router's gateway (its timer routine called in a loop, no period),
//     against a bare mutex and condition-variable hand-off.
//   Request_Latency_1ms: one requester with random gaps below one period:
//     median and 99th percentile of the time a request takes, router at a
//     1 ms period against g_main_context_invoke to the running loop.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "router/gateway.hpp"
#include "router/router_state.hpp"
#include "tolvering/router/gtk_main_router.hpp"

namespace {

namespace Router = Gtk::Main::Router;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds Wait_Bound{30};

// Written by main before any benchmark runs.
std::thread::id GUI_Thread;

// Counts of the services that ran, and of those that ran elsewhere than on
// the GUI thread; any thread increments them.
std::atomic<long> Services_Run{0};
std::atomic<long> Services_Off_GUI{0};

void Count_Service() {
  Services_Run.fetch_add(1, std::memory_order_relaxed);
  if (std::this_thread::get_id() != GUI_Thread) {
    Services_Off_GUI.fetch_add(1, std::memory_order_relaxed);
  }
}

void Reset_Services() {
  Services_Run = 0;
  Services_Off_GUI = 0;
}

// Fails the benchmark unless exactly `expected` services ran, all on the
// GUI thread.
void Check_Services(benchmark::State& state, long expected) {
  const long run = Services_Run.load();
  const long off = Services_Off_GUI.load();
  if (off != 0) {
    const std::string text = std::to_string(off) + " of " + std::to_string(run) +
                             " services ran off the GUI thread";
    state.SkipWithError(text.c_str());
  } else if (run != expected) {
    const std::string text = std::to_string(run) + " services ran, " +
                             std::to_string(expected) + " expected";
    state.SkipWithError(text.c_str());
  }
}

[[noreturn]] void Give_Up(const char* what) {
  std::fprintf(stderr, "router_bench: gave up waiting for %s\n", what);
  std::abort();
}

// Runs the main loop (GUI thread) until `done`, within the bound.
void Run_Main_Loop_Until(const std::function<bool()>& done, const char* what) {
  const auto deadline = Clock::now() + Wait_Bound;
  while (!done()) {
    if (Clock::now() > deadline) Give_Up(what);
    // The router's 1 ms timer wakes the blocking iteration.
    g_main_context_iteration(nullptr, TRUE);
  }
}

// Waits without running the main loop, within the bound.
void Wait_Until(const std::function<bool()>& done, const char* what) {
  const auto deadline = Clock::now() + Wait_Bound;
  while (!done()) {
    if (Clock::now() > deadline) Give_Up(what);
    std::this_thread::yield();
  }
}

double Seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

void Report(benchmark::State& state, double project, double reference, const char* label) {
  state.counters["project"] = project;
  state.counters["reference"] = reference;
  state.counters["ratio"] = project / reference;
  state.SetLabel(label);
}

// One request of GLib's way: g_main_context_invoke to the GUI thread's
// running loop, the requester waiting until its call has run.
struct Invoked_Call {
  std::mutex lock;
  std::condition_variable done_signal;
  bool done = false;  // guarded by lock
};

gboolean Run_Invoked(gpointer data) {
  Count_Service();
  auto* call = static_cast<Invoked_Call*>(data);
  // Signalled under the lock: the requester may end the call's life as soon
  // as it can see `done`.
  std::lock_guard<std::mutex> hold(call->lock);
  call->done = true;
  call->done_signal.notify_one();
  return G_SOURCE_REMOVE;
}

void Wait_For(Invoked_Call& call) {
  std::unique_lock<std::mutex> hold(call.lock);
  call.done_signal.wait(hold, [&call] { return call.done; });
}

void Invoke_And_Wait() {
  Invoked_Call call;
  g_main_context_invoke(nullptr, Run_Invoked, &call);
  Wait_For(call);
}

void Router_Request() { Router::Request(&Count_Service); }

struct Call_Rate {
  double per_second;  // over the measured second
  long total;         // every call made, settling included
};

// `threads` requesters calling `request` in a loop while the GUI thread runs
// the main loop: the calls that end within one second, after a settling
// span. The requesters watch the clock themselves: with many of them one
// router tick lasts as long as requests keep coming, so the GUI thread could
// not tell them to stop.
Call_Rate Calls_Per_Second(int threads, void (*request)()) {
  const auto settled = Clock::now() + std::chrono::milliseconds(200);
  const auto end = settled + std::chrono::seconds(1);
  std::atomic<long> measured{0};
  std::atomic<long> total{0};
  std::atomic<int> exited{0};
  std::vector<std::thread> requesters;
  for (int t = 0; t < threads; ++t) {
    requesters.emplace_back([&] {
      while (Clock::now() < end) {
        request();
        const auto returned = Clock::now();
        if (returned >= settled && returned < end) measured.fetch_add(1, std::memory_order_relaxed);
        total.fetch_add(1, std::memory_order_relaxed);
      }
      exited.fetch_add(1);
    });
  }
  Run_Main_Loop_Until([&] { return exited.load() == threads; }, "the requesters to stop");
  for (auto& requester : requesters) requester.join();
  return {static_cast<double>(measured.load()), total.load()};
}

void Throughput(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Reset_Services();
    const std::uint64_t ticks_before = Router::Internal::Tick_Count();
    const auto start = Clock::now();
    const Call_Rate router = Calls_Per_Second(threads, &Router_Request);
    const double ticks = static_cast<double>(Router::Internal::Tick_Count() - ticks_before) /
                         Seconds(Clock::now() - start);
    const Call_Rate glib = Calls_Per_Second(threads, &Invoke_And_Wait);
    Report(state, router.per_second, glib.per_second, "calls/s, router vs g_main_context_invoke");
    state.counters["ticks_per_s"] = ticks;
    Check_Services(state, router.total + glib.total);
  }
}
BENCHMARK(Throughput)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

// Threads that make one request each per round, of the round's kind.
class Round_Crew {
 public:
  enum class Kind { Router, GLib };

  explicit Round_Crew(int size) {
    for (int t = 0; t < size; ++t) threads_.emplace_back([this] { Serve(); });
  }
  ~Round_Crew() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    go_.notify_all();
    for (auto& thread : threads_) thread.join();
  }
  Round_Crew(const Round_Crew&) = delete;
  Round_Crew& operator=(const Round_Crew&) = delete;

  void Start(Kind kind) {
    posted_ = 0;
    finished_ = 0;
    {
      std::lock_guard<std::mutex> hold(lock_);
      kind_ = kind;
      ++round_;
    }
    go_.notify_all();
  }

  // GLib requests whose invoke has returned (their call is pending).
  int Posted() const { return posted_.load(); }
  // Requests that have returned to their thread.
  int Finished() const { return finished_.load(); }

 private:
  void Serve() {
    int seen = 0;
    for (;;) {
      Kind kind;
      {
        std::unique_lock<std::mutex> hold(lock_);
        go_.wait(hold, [&] { return stop_ || round_ != seen; });
        if (stop_) return;
        seen = round_;
        kind = kind_;
      }
      if (kind == Kind::Router) {
        Router_Request();
      } else {
        Invoked_Call call;
        g_main_context_invoke(nullptr, Run_Invoked, &call);
        posted_.fetch_add(1);
        Wait_For(call);
      }
      finished_.fetch_add(1);
    }
  }

  std::mutex lock_;
  std::condition_variable go_;
  int round_ = 0;             // guarded by lock_
  bool stop_ = false;         // guarded by lock_
  Kind kind_ = Kind::Router;  // guarded by lock_
  std::atomic<int> posted_{0};
  std::atomic<int> finished_{0};
  std::vector<std::thread> threads_;
};

void Drain_16(benchmark::State& state) {
  constexpr int Requesters = 16;
  Round_Crew crew(Requesters);
  Reset_Services();
  double router_seconds = 0;
  double glib_seconds = 0;
  long rounds = 0;
  for (auto _ : state) {
    // Router: one stored, fifteen queued, then one tick drains them.
    crew.Start(Round_Crew::Kind::Router);
    Wait_Until([] { return Router::Gateway().Waiting_Requesters() == Requesters - 1; },
               "16 requests in the gateway");
    auto start = Clock::now();
    Router::Internal::Callback();
    const auto router_span = Clock::now() - start;
    Wait_Until([&] { return crew.Finished() == Requesters; }, "the router's requesters");

    // GLib: sixteen pending invokes, then the loop dispatches them.
    const long before = Services_Run.load();
    crew.Start(Round_Crew::Kind::GLib);
    Wait_Until([&] { return crew.Posted() == Requesters; }, "16 pending invokes");
    start = Clock::now();
    const auto deadline = start + Wait_Bound;
    while (Services_Run.load() != before + Requesters) {
      if (Clock::now() > deadline) Give_Up("the dispatch of 16 pending invokes");
      g_main_context_iteration(nullptr, FALSE);
    }
    const auto glib_span = Clock::now() - start;
    Wait_Until([&] { return crew.Finished() == Requesters; }, "the invoking requesters");

    router_seconds += Seconds(router_span);
    glib_seconds += Seconds(glib_span);
    ++rounds;
    state.SetIterationTime(Seconds(router_span) / Requesters);
  }
  const double per_request = 1e6 / (static_cast<double>(rounds) * Requesters);
  Report(state, router_seconds * per_request, glib_seconds * per_request,
         "us per request, one tick vs one dispatch of 16 pending invokes");
  Check_Services(state, 2 * Requesters * rounds);
}
BENCHMARK(Drain_16)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Bare hand-off: the GUI thread waits on a condition variable for a request
// and answers it.
class Bare_Handoff {
 public:
  // Requester side: one round trip.
  void Ask() {
    std::unique_lock<std::mutex> hold(lock_);
    request_ = true;
    asked_.notify_one();
    answered_.wait(hold, [this] { return answer_; });
    answer_ = false;
  }
  void Stop() {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
    asked_.notify_one();
  }
  // GUI thread side: answers until Stop.
  void Serve() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      asked_.wait(hold, [this] { return request_ || stop_; });
      if (request_) {
        Count_Service();
        request_ = false;
        answer_ = true;
        answered_.notify_one();
      }
      if (stop_) return;
    }
  }

 private:
  std::mutex lock_;
  std::condition_variable asked_;
  std::condition_variable answered_;
  bool request_ = false;  // guarded by lock_
  bool answer_ = false;   // guarded by lock_
  bool stop_ = false;     // guarded by lock_
};

void Round_Trip(benchmark::State& state) {
  constexpr int Trips = 20000;
  for (auto _ : state) {
    Reset_Services();
    // Router: the GUI thread runs the timer routine back to back.
    std::atomic<bool> done{false};
    Clock::duration router_span{};
    std::thread requester([&] {
      const auto start = Clock::now();
      for (int i = 0; i < Trips; ++i) Router_Request();
      router_span = Clock::now() - start;
      done = true;
    });
    const auto deadline = Clock::now() + Wait_Bound;
    while (!done.load()) {
      if (Clock::now() > deadline) Give_Up("the router's round trips");
      Router::Internal::Callback();
    }
    requester.join();

    Bare_Handoff handoff;
    Clock::duration bare_span{};
    std::thread asker([&] {
      const auto start = Clock::now();
      for (int i = 0; i < Trips; ++i) handoff.Ask();
      bare_span = Clock::now() - start;
      handoff.Stop();
    });
    handoff.Serve();
    asker.join();

    Report(state, Seconds(router_span) * 1e6 / Trips, Seconds(bare_span) * 1e6 / Trips,
           "us per round trip, gateway polled back to back vs bare hand-off");
    Check_Services(state, 2 * Trips);
  }
}
BENCHMARK(Round_Trip)->Iterations(1)->Unit(benchmark::kMillisecond);

// Request times in microseconds of one requester that waits a random span
// below one period before each request, so that requests meet the timer at
// every phase.
std::vector<double> Request_Times(void (*request)()) {
  constexpr int Requests = 2000;
  std::vector<double> times;
  times.reserve(Requests);
  std::atomic<bool> done{false};
  std::thread requester([&] {
    std::mt19937 random(20261227);
    std::uniform_int_distribution<int> gap_us(0, 999);
    for (int i = 0; i < Requests; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(gap_us(random)));
      const auto start = Clock::now();
      request();
      times.push_back(Seconds(Clock::now() - start) * 1e6);
    }
    done = true;
  });
  Run_Main_Loop_Until([&] { return done.load(); }, "the timed requests");
  requester.join();
  std::sort(times.begin(), times.end());
  return times;
}

double Percentile(const std::vector<double>& sorted, double fraction) {
  const auto rank = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[rank];
}

void Request_Latency_1ms(benchmark::State& state) {
  for (auto _ : state) {
    Reset_Services();
    const auto router = Request_Times(&Router_Request);
    const auto glib = Request_Times(&Invoke_And_Wait);
    const double medians[] = {Percentile(router, 0.5), Percentile(glib, 0.5)};
    const double p99s[] = {Percentile(router, 0.99), Percentile(glib, 0.99)};
    state.counters["project_median_us"] = medians[0];
    state.counters["reference_median_us"] = medians[1];
    state.counters["ratio_median"] = medians[0] / medians[1];
    state.counters["project_p99_us"] = p99s[0];
    state.counters["reference_p99_us"] = p99s[1];
    state.counters["ratio_p99"] = p99s[0] / p99s[1];
    state.SetLabel("request time, router at 1 ms vs g_main_context_invoke to the running loop");
    Check_Services(state, static_cast<long>(router.size() + glib.size()));
  }
}
BENCHMARK(Request_Latency_1ms)->Iterations(1)->Unit(benchmark::kMillisecond);

// Holds GLib's default context for the life of the run, on the GUI thread.
class Default_Context_Owner {
 public:
  Default_Context_Owner() : acquired_(g_main_context_acquire(nullptr) != FALSE) {}
  ~Default_Context_Owner() {
    if (acquired_) g_main_context_release(nullptr);
  }
  Default_Context_Owner(const Default_Context_Owner&) = delete;
  Default_Context_Owner& operator=(const Default_Context_Owner&) = delete;

  bool Acquired() const noexcept { return acquired_; }

 private:
  bool acquired_;
};

}

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 1;
  GUI_Thread = std::this_thread::get_id();
  const Default_Context_Owner owner;
  if (!owner.Acquired()) {
    std::fprintf(stderr, "router_bench: the default main context is owned elsewhere\n");
    return 1;
  }
  Router::Init(std::chrono::milliseconds(1), 50000);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
