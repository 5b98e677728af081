// The router's trace window: any thread writes messages into one shared
// window, and a message may hold its writer, like a breakpoint, until the
// user lets it go on. Defines the two forms of Trace. Any thread, after
// Gtk::Main::Router::Init.
#pragma once

#include <exception>
#include <string_view>

namespace Gtk::Main::Router {

// Appends Message and a line feed to the trace window, building the window
// first when there is none, on a background that changes with every
// message. The writer is held until the message has been shown and, when
// Break is true or the window's "Break" box is active, until the user
// presses the step button (go on, keep breaking), the run button (go on,
// stop breaking) or closes the window. A new window starts with "Break"
// active, so its first message always holds its writer.
//
// From a thread other than the GUI thread, the message is shown by the
// router's polling timer, and during a break every other routed request
// waits in the gateway. On the GUI thread it is shown at once, and a break
// runs its own modal loop, in which the polling timer goes on serving
// other threads (unless the trace was itself written inside a routed
// request).
//
// Program_Error before Init; Constraint_Error for a message of 2**31 - 1
// bytes or more.
void Trace(std::string_view Message, bool Break = false);

// The same with the exception information of Error (name, message and
// call-stack locations) as the message.
void Trace(const std::exception_ptr& Error, bool Break = false);

}
