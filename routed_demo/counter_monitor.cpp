/*
 * Keeps the run state in flags that Procedure and Function callbacks change and read, while two
 * entries make callers wait until a condition over those flags holds. A run passes from Start
 * through Wait_For_Start to Finished, which opens Wait_Until_Finished.
 */
#include "routed_demo/counter_monitor.hpp"

namespace Counter_Demo {

Counter_Monitor::Counter_Monitor()
    : wait_for_start_entry_(
          *this, [this] { return Should_Start || Should_Quit; },
          [this](No_Parameters&) -> Runtime::Entry<No_Parameters>* {
            Should_Start = false;
            // Drops a stop left over from the previous run, which would otherwise end the new one
            // before its first count.
            Should_Stop = false;
            Is_Running = true;
            return nullptr;
          }),
      wait_until_finished_entry_(
          *this, [this] { return !Is_Running; },
          [](No_Parameters&) -> Runtime::Entry<No_Parameters>* { return nullptr; }) {}

void Counter_Monitor::Start() {
  // A flag, not a count: two calls before the worker takes up the first give one run.
  Procedure([this] { Should_Start = true; });
}

void Counter_Monitor::Wait_For_Start() {
  No_Parameters none;
  wait_for_start_entry_.Call(none);
}

void Counter_Monitor::Stop() {
  Procedure([this] { Should_Stop = true; });
}

bool Counter_Monitor::Check_If_Stop() const {
  return Function([this] { return Should_Stop; });
}

void Counter_Monitor::Quit() {
  Procedure([this] { Should_Quit = true; });
}

bool Counter_Monitor::Check_If_Quit() const {
  return Function([this] { return Should_Quit; });
}

void Counter_Monitor::Finished() {
  Procedure([this] { Is_Running = false; });
}

bool Counter_Monitor::Check_If_Running() const {
  return Function([this] { return Is_Running; });
}

void Counter_Monitor::Wait_Until_Finished() {
  No_Parameters none;
  wait_until_finished_entry_.Call(none);
}

std::size_t Counter_Monitor::Waiting_For_Start() const {
  return Function([this] { return wait_for_start_entry_.Queued(); });
}

std::size_t Counter_Monitor::Waiting_Until_Finished() const {
  return Function([this] { return wait_until_finished_entry_.Queued(); });
}

}
