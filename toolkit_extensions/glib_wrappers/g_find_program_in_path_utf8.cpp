// Fallback for g_find_program_in_path_utf8, alone in its object so that the
// static link takes it only where no library before it defines the name.
#include "tolvering/toolkit_extensions/glib_wrappers.hpp"

namespace Glib::Wrappers {
extern "C" [[gnu::weak]] gchar* g_find_program_in_path_utf8(const gchar* Program) {
  return g_find_program_in_path(Program);
}
}
