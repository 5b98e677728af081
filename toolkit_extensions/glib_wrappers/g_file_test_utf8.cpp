// Fallback for g_file_test_utf8, alone in its object so that the static
// link takes it only where no library before it defines the name.
#include "tolvering/toolkit_extensions/glib_wrappers.hpp"

namespace Glib::Wrappers {
extern "C" [[gnu::weak]] gboolean g_file_test_utf8(const gchar* File_Name, GFileTest Test) {
  return g_file_test(File_Name, Test);
}
}
