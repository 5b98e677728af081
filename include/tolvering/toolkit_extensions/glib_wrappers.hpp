// Glib::Wrappers: the UTF-8 entry points that GLib exports only on some
// platforms (g_file_test_utf8 beside g_file_test, ...), supplied here as
// weak fallbacks that forward to the plain-named functions. Any thread from
// which the plain-named function may be called.
//
// Where the GLib library that a program links with defines one of these
// names, GLib's definition is the one called; the fallback is used only for
// the names that nothing else defines. Two things see to that:
// - Each fallback is alone in its object of the archive
//   tolvering_glib_wrappers, which the toolkit extensions link after GLib.
//   The static link takes a member only for a name still undefined when it
//   reaches the archive, so a name that GLib (or any library before the
//   archive) defines never brings its fallback in: an object's definition,
//   once taken, would beat the shared library's, weak or not.
// - Each fallback is a weak C symbol, so that a program's own strong
//   definition of the name wins even where the fallback is linked in too.
// A link line that names the archive before GLib takes the fallbacks
// whatever GLib has; tolvering.pc names GLib once more before it, since
// pkg-config puts the required packages' libraries last.
//
// Each fallback passes every argument unchanged, null pointers included,
// and returns the plain-named function's result unchanged: it converts,
// checks, copies and frees nothing. What GLib allocates or writes through
// the output parameters belongs to the caller as GLib documents it.
#pragma once

#include <glib.h>

namespace Glib::Wrappers {

extern "C" {

// Forwards to g_file_test.
gboolean g_file_test_utf8(const gchar* File_Name, GFileTest Test);

// Forwards to g_find_program_in_path: a new text to g_free, or null when
// the program is not on the search path.
gchar* g_find_program_in_path_utf8(const gchar* Program);

// Forwards to g_get_current_dir: a new text to g_free.
gchar* g_get_current_dir_utf8(void);

// Forward to the g_spawn_* functions of the same names without _utf8.
gboolean g_spawn_async_utf8(const gchar* Working_Directory, gchar** Argv,
                            gchar** Envp, GSpawnFlags Flags,
                            GSpawnChildSetupFunc Child_Setup,
                            gpointer User_Data, GPid* Child_Pid,
                            GError** Error);

gboolean g_spawn_async_with_pipes_utf8(
    const gchar* Working_Directory, gchar** Argv, gchar** Envp,
    GSpawnFlags Flags, GSpawnChildSetupFunc Child_Setup, gpointer User_Data,
    GPid* Child_Pid, gint* Standard_Input, gint* Standard_Output,
    gint* Standard_Error, GError** Error);

gboolean g_spawn_sync_utf8(const gchar* Working_Directory, gchar** Argv,
                           gchar** Envp, GSpawnFlags Flags,
                           GSpawnChildSetupFunc Child_Setup, gpointer User_Data,
                           gchar** Standard_Output, gchar** Standard_Error,
                           gint* Exit_Status, GError** Error);

gboolean g_spawn_command_line_async_utf8(const gchar* Command_Line,
                                         GError** Error);

gboolean g_spawn_command_line_sync_utf8(const gchar* Command_Line,
                                        gchar** Standard_Output,
                                        gchar** Standard_Error,
                                        gint* Exit_Status, GError** Error);

}

}
