// The counter window of both counter programs and what its buttons do:
// Global_Window_Record, Global_Window, Init_GUI and the "clicked" handlers,
// which reach the worker only through the program's Counter_Monitor.
// GUI thread only (porlisk: with the toolkit's lock held, as in handlers).
#pragma once

#include <gtk/gtk.h>

#include "routed_demo/counter_monitor.hpp"

namespace Counter_Demo {

// The counter window: a top-level window with a label above a homogeneous
// row of the buttons " Run " and " Quit ". The fields do not own their
// widgets (the window does); the record itself belongs to its window and is
// freed with it.
struct Global_Window_Record {
  GtkWindow* Window = nullptr;  // the toolkit's window, the record's base
  GtkVBox* Position_Vbox = nullptr;
  GtkHBox* Position_Hbox = nullptr;
  GtkLabel* Counter_Label = nullptr;
  GtkButton* Run_Button = nullptr;
  GtkButton* Quit_Button = nullptr;
};

using Global_Window_Access = Global_Window_Record*;

// The one window: null until Init_GUI, which writes it on the GUI thread
// before the main loop runs; never reset. Nothing may use it once the
// window has been destroyed.
extern Global_Window_Access Global_Window;

// The program's own Quit: tells the worker to quit, waits until it has
// finished, destroys the window and ends the main loop. GUI thread, from
// the handlers of the Quit button and of a close request.
using Quit_Procedure = void();

// What the handlers reach of the running program: its monitor and its Quit.
// The main procedure binds both for as long as its scope lasts, before
// Init_GUI. Nests: the previous binding comes back at the end of the scope.
class Program_Binding {
 public:
  Program_Binding(Counter_Monitor& monitor, Quit_Procedure* quit) noexcept;
  ~Program_Binding();
  Program_Binding(const Program_Binding&) = delete;
  Program_Binding& operator=(const Program_Binding&) = delete;

 private:
  Counter_Monitor* previous_monitor_;
  Quit_Procedure* previous_quit_;
};

// The bound monitor; Runtime::Program_Error when none is bound.
Counter_Monitor& Bound_Counter_Monitor();

// Builds the window (title "GUI Example", label "0", captions " Run " and
// " Quit ", every text translated), connects the handlers, shows it and
// stores it in Global_Window. Once per program, after the toolkit has been
// initialised and before the main loop runs.
void Init_GUI();

// A press on the Run button: a stop while the bound monitor says a run is
// going on (the button is made insensitive first), else a start. Changes no
// caption: the worker does.
void On_Run_Button_Clicked(GtkButton* Button);

// A press on the Quit button: the bound program's Quit
// (Runtime::Program_Error when none is bound).
void On_Quit_Button_Clicked(GtkButton* Button);

// Closing the window through the window manager ends the program in order:
// the program's Quit runs, which destroys the window itself, and the
// toolkit's default (destroying the window under a running worker) never
// happens. Connected to "delete-event" by Init_GUI.
gboolean On_Window_Delete_Event(GtkWidget* window, GdkEvent* event);

// While one exists, the window acts on nothing: the handlers above swallow
// presses of both buttons and close requests. veltrane's Quit keeps one
// while it runs the main loop waiting for the worker. Nests.
class Ignored_Input {
 public:
  Ignored_Input() noexcept;
  ~Ignored_Input();
  Ignored_Input(const Ignored_Input&) = delete;
  Ignored_Input& operator=(const Ignored_Input&) = delete;
};

// The widgets of Global_Window that the programs' updates and Quit use:
// raise Runtime::Constraint_Error when Global_Window or the field is null.
GtkWindow* Checked_Window();
GtkButton* Checked_Run_Button();
GtkLabel* Checked_Counter_Label();

}
