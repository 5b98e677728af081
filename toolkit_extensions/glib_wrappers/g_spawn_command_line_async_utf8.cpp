// Fallback for g_spawn_command_line_async_utf8, alone in its object so that
// the static link takes it only where no library before it defines the name.
#include "tolvering/toolkit_extensions/glib_wrappers.hpp"

namespace Glib::Wrappers {
extern "C" [[gnu::weak]] gboolean g_spawn_command_line_async_utf8(const gchar* Command_Line,
                                                                  GError** Error) {
  return g_spawn_command_line_async(Command_Line, Error);
}
}
