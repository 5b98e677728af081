// veltrane put together as its main procedure does, around the test's GUI
// thread: monitor, window and worker with a short count. The main loop is
// the test's to run: while it does not iterate, the router serves nothing.
// GUI thread only (the test's main thread, the router's GUI thread).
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

class Veltrane_Program {
 public:
  explicit Veltrane_Program(const Counter_Demo::Internal::Count_Settings& Settings);
  // Ends what the test left running: the worker is told to quit and the
  // router served until it has ended; the window is destroyed if alive.
  ~Veltrane_Program();
  Veltrane_Program(const Veltrane_Program&) = delete;
  Veltrane_Program& operator=(const Veltrane_Program&) = delete;

  Counter_Demo::Counter_Monitor& Monitor() { return monitor_; }
  Counter_Demo::Global_Window_Record& Window() { return *record_; }
  bool Window_Alive() const { return window_ != nullptr; }
  bool Worker_Ended() const { return worker_ended_.load(); }

  void Press_Run() { gtk_button_clicked(record_->Run_Button); }
  void Press_Quit() { gtk_button_clicked(record_->Quit_Button); }
  // A close request as the window manager makes it (a delete event).
  void Close();

  // Runs gtk_main with Action done at its first idle moment, until the
  // program's Quit has made it return; answers whether it returned within
  // a generous bound (after which it is made to return).
  bool Run_Main_With(const std::function<void()>& Action);

  std::string Caption() const { return gtk_button_get_label(record_->Run_Button); }
  std::string Label() const { return gtk_label_get_label(record_->Counter_Label); }
  bool Run_Sensitive() const { return GTK_WIDGET_SENSITIVE(GTK_WIDGET(record_->Run_Button)); }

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
