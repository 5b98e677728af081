// What the harnesses of both counter programs share: a program's monitor,
// window and worker with a short count, put together around the test's GUI
// thread with the program's own Quit bound, and a run of gtk_main until that
// Quit ends it. Whether the toolkit's lock is taken is the harnesses' own
// business. GUI thread only (the test's main thread).
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "routed_demo/counter_main_procedure.hpp"
#include "routed_demo/counter_monitor.hpp"
#include "routed_demo/counter_program.hpp"
#include "routed_demo/counter_window.hpp"
#include "tests/support/thread_state.hpp"

namespace Tolvering_Test {

class Counter_Program_Parts {
 public:
  Counter_Demo::Counter_Monitor& Monitor() { return monitor_; }
  Counter_Demo::Global_Window_Record& Window() { return *record_; }
  bool Window_Alive() const { return window_ != nullptr; }
  bool Worker_Ended() const { return worker_ended_.load(); }
  // The worker is blocked on a lock (in porlisk: the toolkit's, for its
  // next change), not in its step's wait. Any thread.
  bool Worker_Waits_On_A_Lock() const { return Waits_On_A_Lock(worker_id_.load()); }

 protected:
  Counter_Program_Parts(const Counter_Demo::Internal::Count_Settings& settings,
                        Counter_Demo::Quit_Procedure* quit)
      : settings_(settings), binding_(monitor_, quit) {}
  // The worker has been joined and the window destroyed by then.
  ~Counter_Program_Parts() = default;
  Counter_Program_Parts(const Counter_Program_Parts&) = delete;
  Counter_Program_Parts& operator=(const Counter_Program_Parts&) = delete;

  // Init_GUI, and the window watched until it is finalised.
  void Show_Window();
  // The worker thread "counter" running counter on the monitor.
  void Start_Worker(Counter_Demo::Internal::Counter_Body* counter);
  void Join_Worker() { worker_.join(); }
  // Destroys the window if it is still alive.
  void Destroy_Window();

  // The widgets as they are; with the lock held where the program has one.
  void Click_Run() { gtk_button_clicked(record_->Run_Button); }
  void Click_Quit() { gtk_button_clicked(record_->Quit_Button); }
  std::string Read_Caption() const { return gtk_button_get_label(record_->Run_Button); }
  std::string Read_Label() const { return gtk_label_get_label(record_->Counter_Label); }
  bool Read_Run_Sensitive() const { return GTK_WIDGET_SENSITIVE(GTK_WIDGET(record_->Run_Button)); }
  // A close request as the window manager makes it (a delete event).
  void Deliver_Close();

 private:
  const Counter_Demo::Internal::Count_Settings settings_;
  Counter_Demo::Counter_Monitor monitor_;
  Counter_Demo::Program_Binding binding_;
  Counter_Demo::Global_Window_Access record_ = nullptr;
  GtkWidget* window_ = nullptr;  // weak: null once finalised
  std::atomic<bool> worker_ended_{false};
  std::atomic<long> worker_id_{0};
  std::thread worker_;
};

// How the main-loop sources are added: g_idle_add and g_timeout_add, or
// their gdk_threads_add_* forms, which run the source with the lock held.
struct Main_Loop_Sources {
  guint (*add_idle)(GSourceFunc function, gpointer data);
  guint (*add_timeout)(guint interval, GSourceFunc function, gpointer data);
};

// Runs gtk_main with action done at its first idle moment, until something
// makes it return; answers whether it returned within a generous bound
// (after which it is made to return).
bool Run_Main_With(const std::function<void()>& action, const Main_Loop_Sources& sources);

}
