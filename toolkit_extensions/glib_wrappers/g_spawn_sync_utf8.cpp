// Fallback for g_spawn_sync_utf8, alone in its object so that the static
// link takes it only where no library before it defines the name.
#include "tolvering/toolkit_extensions/glib_wrappers.hpp"

namespace Glib::Wrappers {
extern "C" [[gnu::weak]] gboolean g_spawn_sync_utf8(
    const gchar* Working_Directory, gchar** Argv, gchar** Envp, GSpawnFlags Flags,
    GSpawnChildSetupFunc Child_Setup, gpointer User_Data, gchar** Standard_Output,
    gchar** Standard_Error, gint* Exit_Status, GError** Error) {
  return g_spawn_sync(Working_Directory, Argv, Envp, Flags, Child_Setup, User_Data,
                      Standard_Output, Standard_Error, Exit_Status, Error);
}
}
