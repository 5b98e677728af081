// Fallback for g_spawn_command_line_sync_utf8, alone in its object so that
// the static link takes it only where no library before it defines the name.
#include "tolvering/toolkit_extensions/glib_wrappers.hpp"

namespace Glib::Wrappers {
extern "C" [[gnu::weak]] gboolean g_spawn_command_line_sync_utf8(const gchar* Command_Line,
                                                                 gchar** Standard_Output,
                                                                 gchar** Standard_Error,
                                                                 gint* Exit_Status,
                                                                 GError** Error) {
  return g_spawn_command_line_sync(Command_Line, Standard_Output, Standard_Error, Exit_Status,
                                   Error);
}
}
