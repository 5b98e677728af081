// The building block of every monitor in the library: one mutex, guarded
// entries whose callers wait in arrival order, and the serving rule.
// Any thread may call a monitor's operations.
//
// Defines: Monitor (the base of a concrete monitor) and Entry<Parameters>.
//
// The serving rule. Whenever an operation of the monitor (a procedure or an
// entry call) is about to give up the mutex, the monitor first serves its
// waiting callers: while the front caller of some entry finds that entry's
// barrier open, the entry's body runs for that caller, on the thread that
// opened the barrier, inside the same exclusive section. A caller is released
// only when its body has completed, so when the operation that opened a
// barrier returns, the waiter's body has already run: nobody can slip in
// between, and nothing depends on when the waiter's thread gets to run.
//
// An entry's body may pass its caller on to another entry of the same
// monitor with the same parameters (a requeue) by returning that entry; the
// caller then waits there until that entry serves it.
//
// Rules for barriers: they read only state guarded by the monitor's mutex,
// they are pure and they never block. Bodies run with the mutex held and
// must not call operations of their own monitor.
//
// Nothing here touches the heap: each waiting caller is a node on its own
// stack, linked into the entry's queue.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>

namespace Runtime {

class Monitor;

namespace Monitor_Detail {

// One caller of an entry, on the caller's stack, from the call until it has
// been served (requeues included).
struct Waiting_Call {
  Waiting_Call* next = nullptr;
  void* parameters = nullptr;
  bool done = false;             // written under the monitor's mutex
  std::exception_ptr error;      // raised again in the caller when set
  std::condition_variable wake;  // signalled once, when done
};

class Entry_Base {
 public:
  Entry_Base(const Entry_Base&) = delete;
  Entry_Base& operator=(const Entry_Base&) = delete;

  // Number of callers queued on this entry (read under the mutex).
  std::size_t Queued() const noexcept { return count_; }

 protected:
  explicit Entry_Base(Monitor& owner);
  virtual ~Entry_Base() = default;

  // Holds the owner's mutex for all three.
  virtual bool Barrier_Open() const = 0;
  virtual Entry_Base* Run_Body(void* parameters) = 0;
  void Append(Waiting_Call& call) noexcept;

  Monitor& owner_;

 private:
  friend class Runtime::Monitor;

  // Runs the body for the front caller: releases it, or moves it to the
  // entry that the body passed it on to. Holds the owner's mutex.
  void Serve_Front() noexcept;

  Waiting_Call* head_ = nullptr;  // guarded by the owner's mutex
  Waiting_Call* tail_ = nullptr;  // guarded by the owner's mutex
  std::size_t count_ = 0;         // guarded by the owner's mutex
  Entry_Base* next_entry_ = nullptr;  // the owner's list, fixed at construction
};

}

// Base of a concrete monitor. The derived class keeps its state private,
// declares its entries as members and writes its procedures and functions
// through Procedure and Function.
class Monitor {
 public:
  Monitor() = default;
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

 protected:
  ~Monitor() = default;

  // A protected procedure: `Action` runs under the mutex, then the waiting
  // callers whose barriers it opened are served before it returns. An
  // exception of `Action` propagates after the serving.
  template <typename Action>
  decltype(auto) Procedure(Action&& action) {
    std::unique_lock<std::mutex> lock(mutex_);
    Serve_On_Exit serve{*this};
    return std::forward<Action>(action)();
  }

  // A protected function: reads under the mutex and releases nobody.
  template <typename Action>
  decltype(auto) Function(Action&& action) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::forward<Action>(action)();
  }

 private:
  template <typename>
  friend class Entry;
  friend class Monitor_Detail::Entry_Base;

  struct Serve_On_Exit {
    Monitor& monitor;
    ~Serve_On_Exit() { monitor.Serve_Waiting(); }
  };

  // Serves every caller that can be served; holds the mutex.
  void Serve_Waiting() noexcept;

  // Queues `call` on `target`, serves, and waits until `call` is done.
  void Call_Entry(Monitor_Detail::Entry_Base& target, void* parameters);

  mutable std::mutex mutex_;
  Monitor_Detail::Entry_Base* first_entry_ = nullptr;  // fixed at construction
  Monitor_Detail::Entry_Base* last_entry_ = nullptr;   // fixed at construction
};

// A guarded entry taking a `Parameters` object by reference. The barrier
// and the body are given at construction; both run with the mutex held, the
// body possibly on another thread than the caller's. The body returns null
// when the call is complete, or the entry to which it passes the caller on.
template <typename Parameters>
class Entry final : public Monitor_Detail::Entry_Base {
 public:
  using Barrier_Function = std::function<bool()>;
  using Body_Function = std::function<Entry*(Parameters&)>;

  // Entries must be declared (constructed) as members of `owner`; the order
  // of declaration is the order in which the monitor looks at them.
  Entry(Monitor& owner, Barrier_Function barrier, Body_Function body)
      : Entry_Base(owner), barrier_(std::move(barrier)), body_(std::move(body)) {}

  // Calls the entry: waits until the barrier is open and this caller is at
  // the front, then its body runs (requeues included). An exception of the
  // body is raised again here, in the caller; the thread that ran the body
  // holds no reference to it once the caller is released.
  void Call(Parameters& arguments) { owner_.Call_Entry(*this, &arguments); }

 private:
  bool Barrier_Open() const override { return barrier_(); }
  Entry_Base* Run_Body(void* arguments) override {
    return body_(*static_cast<Parameters*>(arguments));
  }

  Barrier_Function barrier_;
  Body_Function body_;
};

}
