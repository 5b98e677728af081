// veltrane put together as its main procedure does, around the test's GUI
// thread: monitor, window and worker with a short count. The main loop is
// the test's to run: while it does not iterate, the router serves nothing.
// GUI thread only (the test's main thread, the router's GUI thread).
#pragma once

#include <functional>
#include <string>

#include "routed_demo/counter_program.hpp"
#include "tests/counter_support/counter_program_harness.hpp"

namespace Tolvering_Test {

class Veltrane_Program : public Counter_Program_Parts {
 public:
  explicit Veltrane_Program(const Counter_Demo::Internal::Count_Settings& settings);
  // Ends what the test left running: the worker is told to quit and the
  // router served until it has ended; the window is destroyed if alive.
  ~Veltrane_Program();
  Veltrane_Program(const Veltrane_Program&) = delete;
  Veltrane_Program& operator=(const Veltrane_Program&) = delete;

  void Press_Run() { Click_Run(); }
  void Press_Quit() { Click_Quit(); }
  // A close request as the window manager makes it (a delete event).
  void Close() { Deliver_Close(); }

  // Runs gtk_main with action done at its first idle moment, until the
  // program's Quit has made it return; answers whether it returned within
  // a generous bound (after which it is made to return).
  bool Run_Main_With(const std::function<void()>& action);

  std::string Caption() const { return Read_Caption(); }
  std::string Label() const { return Read_Label(); }
  bool Run_Sensitive() const { return Read_Run_Sensitive(); }
};

}
