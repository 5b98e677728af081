// porlisk put together as its main procedure does, around the test's GUI
// thread: monitor, window and worker with a short count. As in porlisk,
// the GUI thread holds the toolkit's lock whenever it touches the window or
// presses a button, and gives it up while the main loop waits for events.
// GUI thread only (the test's main thread); Init_Threads done beforehand.
#pragma once

#include <functional>
#include <string>

#include "routed_demo/counter_program.hpp"
#include "tests/counter_support/counter_program_harness.hpp"

namespace Tolvering_Test {

class Porlisk_Program : public Counter_Program_Parts {
 public:
  explicit Porlisk_Program(const Counter_Demo::Internal::Count_Settings& settings);
  // Ends what the test left running: the worker is told to quit and joined
  // without the lock; the window is destroyed if alive.
  ~Porlisk_Program();
  Porlisk_Program(const Porlisk_Program&) = delete;
  Porlisk_Program& operator=(const Porlisk_Program&) = delete;

  // Each takes the lock; not while the caller holds it.
  void Press_Run();
  std::string Caption();
  std::string Label();
  bool Run_Sensitive();

  // The same, for a caller that holds the lock (inside gtk_main).
  void Press_Run_Locked() { Click_Run(); }
  void Press_Quit_Locked() { Click_Quit(); }
  void Close_Locked() { Deliver_Close(); }

  // Runs gtk_main inside the lock, as porlisk does, with action done (lock
  // held) at its first idle moment, until the program's Quit has made it
  // return; answers whether it returned within a generous bound.
  bool Run_Main_With(const std::function<void()>& action);
};

}
