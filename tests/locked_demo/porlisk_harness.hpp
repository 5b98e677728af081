// porlisk put together as its main procedure does, around the test's GUI
// thread: monitor, window and worker with a short count. As in porlisk,
// the GUI thread holds the toolkit's lock whenever it touches the window or
// presses a button, and gives it up while the main loop waits for events.
// GUI thread only (the test's main thread); Init_Threads done beforehand.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "routed_demo/counter_monitor.hpp"
#include "routed_demo/counter_program.hpp"
#include "routed_demo/counter_window.hpp"

namespace Tolvering_Test {

class Porlisk_Program {
 public:
  explicit Porlisk_Program(const Counter_Demo::Internal::Count_Settings& Settings);
  // Ends what the test left running: the worker is told to quit and joined
  // without the lock; the window is destroyed if alive.
  ~Porlisk_Program();
  Porlisk_Program(const Porlisk_Program&) = delete;
  Porlisk_Program& operator=(const Porlisk_Program&) = delete;

  Counter_Demo::Counter_Monitor& Monitor() { return monitor_; }
  Counter_Demo::Global_Window_Record& Window() { return *record_; }
  bool Window_Alive() const { return window_ != nullptr; }
  bool Worker_Ended() const { return worker_ended_.load(); }

  // Each takes the lock; not while the caller holds it.
  void Press_Run();
  std::string Caption();
  std::string Label();
  bool Run_Sensitive();

  // The same, for a caller that holds the lock (inside gtk_main).
  void Press_Run_Locked() { gtk_button_clicked(record_->Run_Button); }
  void Press_Quit_Locked() { gtk_button_clicked(record_->Quit_Button); }
  void Close_Locked();

  // Runs gtk_main inside the lock, as porlisk does, with Action done (lock
  // held) at its first idle moment, until the program's Quit has made it
  // return; answers whether it returned within a generous bound.
  bool Run_Main_With(const std::function<void()>& Action);

 private:
  const Counter_Demo::Internal::Count_Settings settings_;
  Counter_Demo::Counter_Monitor monitor_;
  Counter_Demo::Monitor_Binding binding_{monitor_};
  Counter_Demo::Global_Window_Access record_ = nullptr;
  GtkWidget* window_ = nullptr;  // weak: null once finalised
  std::atomic<bool> worker_ended_{false};
  std::thread worker_;
};

}  // namespace Tolvering_Test
