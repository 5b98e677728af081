// The router's message box: a modal box with an OK button, shown on the
// GUI thread on behalf of any thread; the caller waits until it has been
// dismissed. Defines Message_Dialog_Type and Say. Say: any thread, after
// Gtk::Main::Router::Init.
#pragma once

#include <gtk/gtk.h>

#include <string_view>

namespace Gtk::Main::Router {

// The kind of a box: it chooses the icon, and the title when none is given.
enum class Message_Dialog_Type { Warning, Error, Information, Confirmation, Custom };

// Shows Message in a modal box titled Title (the kind's name when Title is
// empty, except for Custom, which has neither icon nor default title) and
// returns when the user has pressed OK or closed the box. The box belongs
// to Parent when there is one; it is shown at the mouse pointer when
// Parent is null or not realised, and placed by the window manager when
// Parent is minimised. Bytes of Message or Title that are not UTF-8 (a NUL
// included) are shown as U+FFFD.
//
// From a thread other than the GUI thread the box runs inside the router's
// polling timer, so other threads' requests, their boxes included, wait in
// the gateway until it has been dismissed. On the GUI thread it runs at
// once, and the timer goes on serving other threads meanwhile.
//
// Program_Error before Init; an exception raised while the box is built or
// run is raised again here.
void Say(std::string_view Message, std::string_view Title = {},
         Message_Dialog_Type Dialog_Type = Message_Dialog_Type::Information,
         GtkJustification Justification = GTK_JUSTIFY_LEFT, GtkWindow* Parent = nullptr);

}
