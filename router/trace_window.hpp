// The trace window behind Gtk::Main::Router::Trace: the request of one
// trace, the service that shows it, the window's state, which tests read,
// and the line under the pointer that its popup reads. Internal to the
// router (and its tests). GUI thread only, except Trace_Request, which the
// writer fills on its own thread.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <string_view>

namespace Gtk::Main::Router::Internal {

// The parameter block of one trace, on the writer's stack for the duration
// of the call. The text is the message followed by one line feed; the
// message itself stays the writer's and is not copied.
struct Trace_Request {
  gint Length = 0;  // bytes of the text, the line feed included
  bool Break = false;
  std::string_view Message;  // Length - 1 bytes
};

// The trace service, on the GUI thread: builds the window when there is
// none, appends the text on the next background and, when Data.Break is
// true or the "Break" box is active, runs the window modally until the
// user's next response.
void Trace(Trace_Request& Data);

// The trace window, or null while there is none.
GtkDialog* Trace_Dialog() noexcept;

// The number of the background tag (0 to 4) that the next message gets.
int Current_Tag() noexcept;

// The bounds of a line of a buffer: start, its first character; stop, its
// line end (or the buffer's end).
struct Line_Bounds {
  GtkTextIter start;
  GtkTextIter stop;
};

// The line of the buffer that holds at, found in time linear in the line's
// length.
Line_Bounds Line_Around(const GtkTextIter& at) noexcept;

// The text of the line under the mouse pointer in view, whose buffer is
// buffer, without its line end and without hidden characters: the line that
// the popup's "Go to the source location" reads.
std::string Line_Under_Pointer(GtkTextView* view, GtkTextBuffer* buffer);

}
