/*
 * Answers g_file_test_utf8 from the test flags alone, ignoring the file name.
 */
#include "tests/toolkit_extensions/stand_in_glib.hpp"

// C linkage keeps the name unmangled, so C-declared calls can bind here.
extern "C" gboolean g_file_test_utf8(const gchar* /*File_Name*/, GFileTest test) {
  return Tolvering_Test::Stand_In_Answer(test);
}
