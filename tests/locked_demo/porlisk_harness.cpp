#include "tests/locked_demo/porlisk_harness.hpp"

#include "locked_demo/porlisk.hpp"
#include "runtime/named_thread.hpp"

namespace Tolvering_Test {

using Porlisk::Internal::Gdk_Lock;

Porlisk_Program::Porlisk_Program(const Counter_Demo::Internal::Count_Settings& Settings)
    : settings_(Settings) {
  worker_ = Runtime::Named_Thread("counter", [this] {
    Porlisk::Counter(monitor_, settings_);
    worker_ended_.store(true);
  });
  // Without the lock, as the main procedure does: the worker waits for a
  // start, which only a press can give.
  Counter_Demo::Init_GUI();
  record_ = Counter_Demo::Global_Window;
  window_ = GTK_WIDGET(record_->Window);
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
}

Porlisk_Program::~Porlisk_Program() {
  monitor_.Quit();
  worker_.join();
  const Gdk_Lock lock;
  if (window_ != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    gtk_object_destroy(GTK_OBJECT(window_));
  }
}

void Porlisk_Program::Press_Run() {
  const Gdk_Lock lock;
  Press_Run_Locked();
}

std::string Porlisk_Program::Caption() {
  const Gdk_Lock lock;
  return gtk_button_get_label(record_->Run_Button);
}

std::string Porlisk_Program::Label() {
  const Gdk_Lock lock;
  return gtk_label_get_label(record_->Counter_Label);
}

bool Porlisk_Program::Run_Sensitive() {
  const Gdk_Lock lock;
  return GTK_WIDGET_SENSITIVE(GTK_WIDGET(record_->Run_Button));
}

void Porlisk_Program::Close_Locked() {
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  event->any.window = GDK_WINDOW(g_object_ref(window_->window));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

bool Porlisk_Program::Run_Main_With(const std::function<void()>& Action) {
  struct Run {
    const std::function<void()>* action;
    bool timed_out = false;
  } run{&Action};
  const Gdk_Lock lock;
  // gdk_threads_add_* sources run with the lock held, as handlers do.
  gdk_threads_add_idle(
      [](gpointer data) -> gboolean {
        (*static_cast<Run*>(data)->action)();
        return FALSE;
      },
      &run);
  const guint bound = gdk_threads_add_timeout(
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
