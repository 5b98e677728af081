#include "routed_demo/counter_window.hpp"

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "routed_demo/counter_program.hpp"
#include "routed_demo/counter_translation.hpp"
#include "tolvering/runtime/errors.hpp"
#include "toolkit_extensions/gtk_missed_cast.hpp"

namespace Counter_Demo {

using Gtk::Missed::Checked_Cast;
using namespace std::string_view_literals;

Global_Window_Access Global_Window = nullptr;

namespace {

// Written by the main procedure (Program_Binding) before it starts the
// main loop; read by the handlers on the GUI thread.
Counter_Monitor* Bound_Monitor = nullptr;
Quit_Procedure* Bound_Quit = nullptr;

// Live Ignored_Input objects. GUI thread only.
int Ignoring = 0;

constexpr const char* Record_Key = "Counter_Demo::Global_Window_Record";

void Free_Record(gpointer record) { delete static_cast<Global_Window_Record*>(record); }

void Quit() {
  if (Bound_Quit == nullptr) throw Runtime::Program_Error("no Quit is bound");
  Bound_Quit();
}

// The C trampolines of the handlers: an error of the handler goes to the
// main procedure, never through the toolkit's frames.
template <typename Handler>
void Guarded(Handler&& handler) noexcept {
  try {
    handler();
  } catch (...) {
    Fail_Main_Loop(std::current_exception());
  }
}

void Run_Clicked(GtkButton* button, gpointer) {
  Guarded([button] { On_Run_Button_Clicked(button); });
}

void Quit_Clicked(GtkButton* button, gpointer) {
  Guarded([button] { On_Quit_Button_Clicked(button); });
}

gboolean Window_Delete_Event(GtkWidget* window, GdkEvent* event, gpointer) {
  // On a failure the window stays; the main loop ends through the error.
  gboolean handled = TRUE;
  Guarded([&] { handled = On_Window_Delete_Event(window, event); });
  return handled;
}

}

Program_Binding::Program_Binding(Counter_Monitor& monitor, Quit_Procedure* quit) noexcept
    : previous_monitor_(Bound_Monitor), previous_quit_(Bound_Quit) {
  Bound_Monitor = &monitor;
  Bound_Quit = quit;
}

Program_Binding::~Program_Binding() {
  Bound_Monitor = previous_monitor_;
  Bound_Quit = previous_quit_;
}

Counter_Monitor& Bound_Counter_Monitor() {
  if (Bound_Monitor == nullptr) throw Runtime::Program_Error("no counter monitor is bound");
  return *Bound_Monitor;
}
Ignored_Input::Ignored_Input() noexcept { ++Ignoring; }

Ignored_Input::~Ignored_Input() { --Ignoring; }

void Init_GUI() {
  auto record = std::make_unique<Global_Window_Record>();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  record->Window = Checked_Cast<GtkWindow>(window);
  // From here on the window owns the record.
  Global_Window_Access self = record.release();
  g_object_set_data_full(Checked_Cast<GObject>(window), Record_Key, self, Free_Record);
  Global_Window = self;

  gtk_window_set_title(self->Window, (-"GUI Example"sv).c_str());
  self->Position_Vbox = Checked_Cast<GtkVBox>(gtk_vbox_new(FALSE, 40));
  self->Position_Hbox = Checked_Cast<GtkHBox>(gtk_hbox_new(TRUE, 20));
  self->Counter_Label = Checked_Cast<GtkLabel>(gtk_label_new((-"0"sv).c_str()));
  self->Run_Button = Checked_Cast<GtkButton>(gtk_button_new_with_label((-" Run "sv).c_str()));
  self->Quit_Button = Checked_Cast<GtkButton>(gtk_button_new_with_label((-" Quit "sv).c_str()));

  g_signal_connect(self->Quit_Button, "clicked", G_CALLBACK(Quit_Clicked), nullptr);
  g_signal_connect(self->Run_Button, "clicked", G_CALLBACK(Run_Clicked), nullptr);
  g_signal_connect(window, "delete-event", G_CALLBACK(Window_Delete_Event), nullptr);

  gtk_box_pack_start(Checked_Cast<GtkBox>(self->Position_Hbox),
                     Checked_Cast<GtkWidget>(self->Run_Button), TRUE, TRUE, 20);
  gtk_box_pack_start(Checked_Cast<GtkBox>(self->Position_Hbox),
                     Checked_Cast<GtkWidget>(self->Quit_Button), TRUE, TRUE, 20);
  gtk_box_pack_start(Checked_Cast<GtkBox>(self->Position_Vbox),
                     Checked_Cast<GtkWidget>(self->Counter_Label), TRUE, TRUE, 40);
  gtk_box_pack_start(Checked_Cast<GtkBox>(self->Position_Vbox),
                     Checked_Cast<GtkWidget>(self->Position_Hbox), TRUE, TRUE, 0);
  gtk_container_add(Checked_Cast<GtkContainer>(window),
                    Checked_Cast<GtkWidget>(self->Position_Vbox));
  gtk_widget_show_all(window);
}

void On_Run_Button_Clicked(GtkButton* Button) {
  if (Ignoring > 0) return;
  Counter_Monitor& monitor = Bound_Counter_Monitor();
  // Only Is_Running decides; the worker makes the caption follow. A press
  // on " Stop " after the worker's Finished, before its end-of-run update
  // has been shown, is therefore a start.
  if (monitor.Check_If_Running()) {
    gtk_widget_set_sensitive(Checked_Cast<GtkWidget>(Button), FALSE);
    monitor.Stop();
  } else {
    monitor.Start();
  }
}

void On_Quit_Button_Clicked(GtkButton*) {
  if (Ignoring > 0) return;
  Quit();
}

gboolean On_Window_Delete_Event(GtkWidget*, GdkEvent*) {
  // During a Quit the close request is swallowed: that Quit destroys the
  // window once the worker has finished.
  if (Ignoring == 0) Quit();
  return TRUE;
}

GtkWindow* Checked_Window() {
  if (Global_Window == nullptr) throw Runtime::Constraint_Error("Global_Window is null");
  if (Global_Window->Window == nullptr) throw Runtime::Constraint_Error("Window is null");
  return Global_Window->Window;
}

GtkButton* Checked_Run_Button() {
  if (Global_Window == nullptr) throw Runtime::Constraint_Error("Global_Window is null");
  if (Global_Window->Run_Button == nullptr) throw Runtime::Constraint_Error("Run_Button is null");
  return Global_Window->Run_Button;
}

GtkLabel* Checked_Counter_Label() {
  if (Global_Window == nullptr) throw Runtime::Constraint_Error("Global_Window is null");
  if (Global_Window->Counter_Label == nullptr) {
    throw Runtime::Constraint_Error("Counter_Label is null");
  }
  return Global_Window->Counter_Label;
}

}
