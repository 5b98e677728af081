// A stand-in for a GLib that defines g_file_test_utf8 itself, as GLib does
// on Windows: a tiny shared library, linked into the tests of which library
// a call of that name reaches. Any thread.
#pragma once

#include <glib.h>

namespace Tolvering_Test {

// What the stand-in's g_file_test_utf8 answers for `test`: a value that
// GLib's g_file_test (TRUE or FALSE) never gives.
constexpr gboolean Stand_In_Answer(GFileTest test) { return 0x5E00 + static_cast<gboolean>(test); }

}
