// Finding a top-level window by its title on an X display, and asking it to
// close as a window manager does, for the programs that drive the counter
// programs from outside (process tests, footprint benchmark). Any thread
// that owns the Display connection it passes.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace Tolvering_Test {

struct Display_Closer {
  void operator()(Display* connection) const { XCloseDisplay(connection); }
};

// An open display connection, closed with its owner.
using Display_Connection = std::unique_ptr<Display, Display_Closer>;

struct Window_Search {
  // How many levels below the root's children are searched too (a
  // reparenting window manager puts a frame in between): 0 for the root's
  // children only.
  int Depth = 0;
  // Only windows that are mapped and viewable count.
  bool Viewable_Only = false;
};

// The first window called title (WM_NAME, as the toolkit sets it) among the
// root's children, else below each of them in turn down to how.Depth more
// levels; 0 if none.
Window Find_Window(Display* connection, const std::string& title, const Window_Search& how);

// A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, what a window
// manager sends when the user closes the window; flushed to the server.
void Send_Close(Display* connection, Window target);

}
