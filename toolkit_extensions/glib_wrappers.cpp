// Weak fallbacks for GLib's _utf8 entry points. GCC's weak attribute gives
// each definition weak binding in the object file, so that any strong
// definition of the name in the same link replaces it.

#include "tolvering/toolkit_extensions/glib_wrappers.hpp"

namespace Glib::Wrappers {

extern "C" {

// Each function hands its arguments unchanged to the GLib function of the same name without the
// suffix and returns that answer as it comes, so results, errors and ownership are GLib's own. The
// functions share no state and need no order of calls. C linkage keeps the namespace out of the
// symbol names, which lets a library's plain C definition take their place.
[[gnu::weak]] gboolean g_file_test_utf8(const gchar* File_Name,
                                        GFileTest Test) {
  return g_file_test(File_Name, Test);
}

[[gnu::weak]] gchar* g_find_program_in_path_utf8(const gchar* Program) {
  // Null means that no program was found; otherwise the caller owns the text and must release it
  // with g_free.
  return g_find_program_in_path(Program);
}

[[gnu::weak]] gchar* g_get_current_dir_utf8(void) {
  return g_get_current_dir();
}

[[gnu::weak]] gboolean g_spawn_async_utf8(const gchar* Working_Directory,
                                          gchar** Argv, gchar** Envp,
                                          GSpawnFlags Flags,
                                          GSpawnChildSetupFunc Child_Setup,
                                          gpointer User_Data, GPid* Child_Pid,
                                          GError** Error) {
  return g_spawn_async(Working_Directory, Argv, Envp, Flags, Child_Setup,
                       User_Data, Child_Pid, Error);
}

[[gnu::weak]] gboolean g_spawn_async_with_pipes_utf8(
    const gchar* Working_Directory, gchar** Argv, gchar** Envp,
    GSpawnFlags Flags, GSpawnChildSetupFunc Child_Setup, gpointer User_Data,
    GPid* Child_Pid, gint* Standard_Input, gint* Standard_Output,
    gint* Standard_Error, GError** Error) {
  // A null descriptor pointer asks for no pipe on that stream; the caller must close each
  // descriptor it does receive.
  return g_spawn_async_with_pipes(
      Working_Directory, Argv, Envp, Flags, Child_Setup, User_Data, Child_Pid,
      Standard_Input, Standard_Output, Standard_Error, Error);
}

[[gnu::weak]] gboolean g_spawn_sync_utf8(
    const gchar* Working_Directory, gchar** Argv, gchar** Envp,
    GSpawnFlags Flags, GSpawnChildSetupFunc Child_Setup, gpointer User_Data,
    gchar** Standard_Output, gchar** Standard_Error, gint* Exit_Status,
    GError** Error) {
  // Blocks until the child ends. Exit_Status receives a wait status, not the plain exit code: on
  // Unix, exit code 3 arrives as 768 (3 * 256).
  return g_spawn_sync(Working_Directory, Argv, Envp, Flags, Child_Setup,
                      User_Data, Standard_Output, Standard_Error, Exit_Status,
                      Error);
}

[[gnu::weak]] gboolean g_spawn_command_line_async_utf8(
    const gchar* Command_Line, GError** Error) {
  // GLib splits the line into arguments by shell quoting rules but runs no shell, so a pipe or
  // redirection sign reaches the program as an ordinary argument.
  return g_spawn_command_line_async(Command_Line, Error);
}

[[gnu::weak]] gboolean g_spawn_command_line_sync_utf8(const gchar* Command_Line,
                                                      gchar** Standard_Output,
                                                      gchar** Standard_Error,
                                                      gint* Exit_Status,
                                                      GError** Error) {
  return g_spawn_command_line_sync(Command_Line, Standard_Output,
                                   Standard_Error, Exit_Status, Error);
}

}  // extern "C"

}  // namespace Glib::Wrappers
