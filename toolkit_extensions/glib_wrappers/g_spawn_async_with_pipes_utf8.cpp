// Fallback for g_spawn_async_with_pipes_utf8, alone in its object so that
// the static link takes it only where no library before it defines the name.
#include "tolvering/toolkit_extensions/glib_wrappers.hpp"

namespace Glib::Wrappers {
extern "C" [[gnu::weak]] gboolean g_spawn_async_with_pipes_utf8(
    const gchar* Working_Directory, gchar** Argv, gchar** Envp, GSpawnFlags Flags,
    GSpawnChildSetupFunc Child_Setup, gpointer User_Data, GPid* Child_Pid, gint* Standard_Input,
    gint* Standard_Output, gint* Standard_Error, GError** Error) {
  return g_spawn_async_with_pipes(Working_Directory, Argv, Envp, Flags, Child_Setup, User_Data,
                                  Child_Pid, Standard_Input, Standard_Output, Standard_Error,
                                  Error);
}
}
