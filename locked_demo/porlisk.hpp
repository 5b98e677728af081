// porlisk, the locked counter program: the same window, handlers and
// monitor as veltrane, but its worker `Counter` changes the widgets itself,
// inside the toolkit's global lock (GDK's lock). Counter: its own thread;
// the rest: the GUI thread.
#pragma once

#include "routed_demo/counter_monitor.hpp"
#include "routed_demo/counter_program.hpp"

namespace Porlisk {

// The body of the worker thread `Counter`: runs until it has seen a quit
// request, and calls monitor.Finished before it ends on every path, errors
// included (those end it without a report, the lock given up).
void Counter(Counter_Demo::Counter_Monitor& monitor,
             const Counter_Demo::Internal::Count_Settings& settings) noexcept;

// Tells the worker to quit, waits without the toolkit's lock until it has
// finished, then destroys the window and ends the main loop. Called by the
// window's handlers, on the GUI thread with the lock held.
void Quit();

// The main procedure: the exit status, 0 after Quit, 1 after an error
// (both reports written).
int Main_Procedure(int& argc, char**& argv,
                   const Counter_Demo::Internal::Count_Settings& settings = {});

namespace Internal {

// g_thread_init with the default thread functions, then gdk_threads_init.
// Before gtk_init.
void Init_Threads();

// Holds the toolkit's global lock for its scope (gdk_threads_enter and
// gdk_threads_leave). The lock is not recursive.
class Gdk_Lock {
 public:
  Gdk_Lock();
  ~Gdk_Lock();
  Gdk_Lock(const Gdk_Lock&) = delete;
  Gdk_Lock& operator=(const Gdk_Lock&) = delete;
};

// Gives up the toolkit's global lock, which the caller holds, for its scope
// and takes it again at the end.
class Released_Gdk_Lock {
 public:
  Released_Gdk_Lock();
  ~Released_Gdk_Lock();
  Released_Gdk_Lock(const Released_Gdk_Lock&) = delete;
  Released_Gdk_Lock& operator=(const Released_Gdk_Lock&) = delete;
};

}
}
