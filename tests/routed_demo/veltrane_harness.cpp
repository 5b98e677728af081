#include "tests/routed_demo/veltrane_harness.hpp"

#include "routed_demo/veltrane.hpp"
#include "runtime/named_thread.hpp"

namespace Tolvering_Test {

Veltrane_Program::Veltrane_Program(const Counter_Demo::Internal::Count_Settings& Settings)
    : settings_(Settings) {
  Counter_Demo::Init_GUI();
  record_ = Counter_Demo::Global_Window;
  window_ = GTK_WIDGET(record_->Window);
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  worker_ = Runtime::Named_Thread("counter", [this] {
    Veltrane::Counter(monitor_, settings_);
    worker_ended_.store(true);
  });
}

Veltrane_Program::~Veltrane_Program() {
  monitor_.Quit();
  Veltrane::Internal::Serve_Requests_Until([this] {
    return worker_ended_.load() && !Veltrane::Internal::End_Of_Run_Pending();
  });
  worker_.join();
  if (window_ != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    gtk_object_destroy(GTK_OBJECT(window_));
  }
  while (gtk_events_pending()) gtk_main_iteration();
}

void Veltrane_Program::Close() {
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  event->any.window = GDK_WINDOW(g_object_ref(window_->window));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

bool Veltrane_Program::Run_Main_With(const std::function<void()>& Action) {
  struct Run {
    const std::function<void()>* action;
    bool timed_out = false;
  } run{&Action};
  const guint idle = g_idle_add(
      [](gpointer data) -> gboolean {
        (*static_cast<Run*>(data)->action)();
        return FALSE;
      },
      &run);
  static_cast<void>(idle);
  const guint bound = g_timeout_add(
      60000,
      [](gpointer data) -> gboolean {
        static_cast<Run*>(data)->timed_out = true;
        gtk_main_quit();
        return FALSE;
      },
      &run);
  gtk_main();
  if (!run.timed_out) g_source_remove(bound);
  return !run.timed_out;
}

}  // namespace Tolvering_Test
