// Driving the router's dialogs on real widgets in tests: the binary's start
// before and at Init, finding shown dialogs and their widgets, answering them,
// and a Driver that plays steps from a timer their modal loops dispatch. GUI thread only.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

#include "tests/support/step_driver.hpp"

namespace Tolvering_Test {

// What a routed entry point did when called before Init.
struct Before_Init_Refusals {
  bool gui_thread_refused = false;
  bool other_thread_refused = false;
  int windows_after = -1;  // toplevel windows after both calls
};

// Calls entry on this thread, the future GUI thread, and then on another;
// a call is refused when it raises Runtime::Program_Error.
Before_Init_Refusals Try_Before_Init(const std::function<void()>& entry);

// Makes a failed toolkit assertion end the binary, as in these tests it is
// a fault of ours (a destroyed widget used again, a widget of the wrong
// type, text that is not UTF-8), and initialises the router for the rest
// of the binary: 1 ms polling, the programs' default IDE port.
void Init_Router_With_Fatal_Criticals();

// Every toplevel window that the toolkit knows, shown or not.
std::vector<GtkWindow*> Toplevels();
int Toplevel_Count();

// object, a widget, checked as the library's own casts check it.
GtkWidget* As_Widget(void* object);

// The shown dialogs, of every kind.
std::vector<GtkDialog*> Shown_Dialogs();

// Every widget below root (root included) of the given type, internal
// children included.
std::vector<GtkWidget*> Below(void* root, GType type);

// The button of the dialog's action area labelled with stock_id; check
// buttons are not counted. Null when there is none.
GtkWidget* Action_Button(GtkDialog* dialog, const char* stock_id);

// What a window manager sends when the user closes window.
void Send_Delete_Event(GtkWidget* window);

// Answers every shown dialog with a delete event, which ends its run.
void Dismiss_Shown_Dialogs();

// A Step_Driver whose steps answer the router's dialogs: when the bound
// passes it also dismisses every shown dialog, so that a dialog that nobody
// would answer cannot hang the binary.
class Driver : public Step_Driver {
 public:
  explicit Driver(std::vector<Step> steps, std::chrono::seconds bound = std::chrono::seconds(30));
};

}
