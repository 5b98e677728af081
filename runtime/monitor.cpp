#include "tolvering/runtime/monitor.hpp"

#include <utility>

namespace Runtime {
namespace Monitor_Detail {

Entry_Base::Entry_Base(Monitor& owner) : owner_(owner) {
  if (owner.last_entry_ == nullptr) {
    owner.first_entry_ = this;
  } else {
    owner.last_entry_->next_entry_ = this;
  }
  owner.last_entry_ = this;
}

void Entry_Base::Append(Waiting_Call& call) noexcept {
  call.next = nullptr;
  if (tail_ == nullptr) {
    head_ = &call;
  } else {
    tail_->next = &call;
  }
  tail_ = &call;
  ++count_;
}

void Entry_Base::Serve_Front() noexcept {
  Waiting_Call& call = *head_;
  head_ = call.next;
  if (head_ == nullptr) tail_ = nullptr;
  --count_;

  // The catch block ends (and with it this thread's own hold on the
  // exception) before the caller is released below: afterwards only the
  // caller's node refers to it, and the caller's thread frees it.
  Entry_Base* passed_on = nullptr;
  try {
    passed_on = Run_Body(call.parameters);
  } catch (...) {
    call.error = std::current_exception();
  }
  if (passed_on != nullptr && !call.error) {
    passed_on->Append(call);
    return;
  }
  // The caller may return (and its node vanish) as soon as the mutex is
  // given up; the signal is sent before that, and the node is not touched
  // after it.
  call.done = true;
  call.wake.notify_one();
}

}

void Monitor::Serve_Waiting() noexcept {
  // Restart from the first entry after each served call: a body may open
  // the barrier of any entry, an earlier one included.
  for (;;) {
    Monitor_Detail::Entry_Base* entry = first_entry_;
    while (entry != nullptr && !(entry->head_ != nullptr && entry->Barrier_Open())) {
      entry = entry->next_entry_;
    }
    if (entry == nullptr) return;
    entry->Serve_Front();
  }
}

void Monitor::Call_Entry(Monitor_Detail::Entry_Base& target, void* parameters) {
  Monitor_Detail::Waiting_Call call;
  call.parameters = parameters;
  std::unique_lock<std::mutex> lock(mutex_);
  // Queued behind earlier callers: if the barrier is open, they go first.
  target.Append(call);
  Serve_Waiting();
  call.wake.wait(lock, [&call] { return call.done; });
  if (call.error) std::rethrow_exception(std::move(call.error));
}

}
