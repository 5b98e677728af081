/*
 * Drives a counter program's window and worker from a test and runs gtk_main under a time limit.
 * Show_Window must come before Deliver_Close, which dereferences the window pointer it sets. The
 * worker reports its id and its end through atomics.
 */
#include "tests/counter_support/counter_program_harness.hpp"

#include "tolvering/runtime/named_thread.hpp"

namespace Tolvering_Test {

void Counter_Program_Parts::Show_Window() {
  Counter_Demo::Init_GUI();
  record_ = Counter_Demo::Global_Window;
  window_ = GTK_WIDGET(record_->Window);
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
}

void Counter_Program_Parts::Start_Worker(Counter_Demo::Internal::Counter_Body* counter) {
  worker_ = Runtime::Named_Thread("counter", [this, counter] {
    // Stored before the body runs, so that lock checks made during the count see this thread's id.
    worker_id_.store(This_Thread_Id());
    counter(monitor_, settings_);
    worker_ended_.store(true);
  });
}

void Counter_Program_Parts::Destroy_Window() {
  if (window_ == nullptr) return;
  g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  gtk_object_destroy(GTK_OBJECT(window_));
}

void Counter_Program_Parts::Deliver_Close() {
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  // gdk_event_free releases the event's window, so the event needs a reference of its own.
  event->any.window = GDK_WINDOW(g_object_ref(window_->window));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

bool Run_Main_With(const std::function<void()>& action, const Main_Loop_Sources& sources) {
  struct Run {
    const std::function<void()>* action;
    bool timed_out = false;
  } run{&action};
  sources.add_idle(
      [](gpointer data) -> gboolean {
        (*static_cast<Run*>(data)->action)();
        return FALSE;
      },
      &run);
  const guint bound = sources.add_timeout(
      60000,
      [](gpointer data) -> gboolean {
        static_cast<Run*>(data)->timed_out = true;
        gtk_main_quit();
        return FALSE;
      },
      &run);
  gtk_main();
  // A timeout that fired has already removed itself by returning FALSE; otherwise it must go now,
  // because it points into this stack frame.
  if (!run.timed_out) g_source_remove(bound);
  return !run.timed_out;
}

}
