/*
 * Plays the steps from a main-loop timer: Tick receives the driver's address, runs the step at
 * next_ and moves on when it answers true, until Done or the bound.
 */
#include "tests/support/step_driver.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace Tolvering_Test {

Step_Driver::Step_Driver(std::vector<Step> steps) : Step_Driver(std::move(steps), Options{}) {}

Step_Driver::Step_Driver(std::vector<Step> steps, Options options)
    : steps_(std::move(steps)),
      options_(std::move(options)),
      deadline_(std::chrono::steady_clock::now() + options_.bound) {
  if (!Done()) source_ = options_.add_timeout(options_.interval_ms, &Step_Driver::Tick, this);
}

Step_Driver::~Step_Driver() {
  if (source_ != 0) g_source_remove(source_);
}

gboolean Step_Driver::Tick(gpointer self) {
  auto& driver = *static_cast<Step_Driver*>(self);
  // An exception must not unwind through GLib's C frames, so it becomes a test failure that ends
  // the steps.
  try {
    if (driver.steps_[driver.next_]()) ++driver.next_;
  } catch (...) {
    ADD_FAILURE() << "driver step " << driver.next_ << " raised";
    driver.next_ = driver.steps_.size();
  }
  if (!driver.Done() && std::chrono::steady_clock::now() > driver.deadline_) {
    ADD_FAILURE() << "driver step " << driver.next_ << " never came true";
    driver.next_ = driver.steps_.size();
    if (driver.options_.at_bound) driver.options_.at_bound();
  }
  if (!driver.Done()) return TRUE;
  // Returning FALSE makes GLib remove the timer, so the id is cleared to keep the destructor from
  // removing it again.
  driver.source_ = 0;
  return FALSE;
}

}
