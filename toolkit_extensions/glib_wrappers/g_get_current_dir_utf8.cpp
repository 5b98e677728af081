// Fallback for g_get_current_dir_utf8, alone in its object so that the
// static link takes it only where no library before it defines the name.
#include "tolvering/toolkit_extensions/glib_wrappers.hpp"

namespace Glib::Wrappers {
extern "C" [[gnu::weak]] gchar* g_get_current_dir_utf8(void) { return g_get_current_dir(); }
}
