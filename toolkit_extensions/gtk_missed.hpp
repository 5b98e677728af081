// Gtk::Missed: small utilities that the toolkit lacks: file names and
// special directories, tree-path relations, resource-file styles, widget
// and object helpers, and the log domain of the library.
// GUI thread only, unless an operation says otherwise.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace Gtk::Missed {

// ---- Widget, style and object helpers ----------------------------------

// The log domain under which the router logs failed asynchronous messages.
inline constexpr char Tolvering_Domain[] = "Tolvering+";

// ---- end of widget, style and object helpers ----------------------------

// ---- Tree-path relations -------------------------------------------------

// ---- end of tree-path relations ------------------------------------------

// ---- File-name and directory utilities ------------------------------------

// ---- end of file-name and directory utilities -----------------------------

}  // namespace Gtk::Missed
