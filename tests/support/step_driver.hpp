// Playing a test's steps from inside whatever main loop runs: the gtk_main
// of a main procedure under test, a dialog's modal loop. GUI thread only.
#pragma once

#include <glib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace Tolvering_Test {

// Runs the steps one after the other from a short main-loop timer. A step
// answers true when it is done; one step per tick, so that a step that
// acts on a window never runs into the next before that action has been
// handled. When the bound passes, the driver fails the test, stops, and
// calls at_bound (e.g. to answer dialogs that nobody would, so that the
// binary cannot hang).
class Step_Driver {
 public:
  using Step = std::function<bool()>;

  struct Options {
    std::chrono::milliseconds bound = std::chrono::seconds(30);
    guint interval_ms = 5;
    // g_timeout_add, or gdk_threads_add_timeout for steps that run with
    // the toolkit's lock held, as handlers do.
    guint (*add_timeout)(guint interval, GSourceFunc function, gpointer data) = g_timeout_add;
    std::function<void()> at_bound;
  };

  explicit Step_Driver(std::vector<Step> steps);
  Step_Driver(std::vector<Step> steps, Options options);
  Step_Driver(const Step_Driver&) = delete;
  Step_Driver& operator=(const Step_Driver&) = delete;
  ~Step_Driver();

  bool Done() const { return next_ == steps_.size(); }

 private:
  static gboolean Tick(gpointer self);

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  Options options_;
  std::chrono::steady_clock::time_point deadline_;
  guint source_ = 0;
};

}
