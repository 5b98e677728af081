// A shared library that defines g_file_test_utf8, as GLib does on Windows,
// keeps that name whether it comes before or after the toolkit extensions
// on the link line (two binaries of this file): it answers every call of
// the name, the library's own calls included, while the names that it does
// not define still reach the fallbacks.
// Fault: the fallback answered instead, because all eight fallbacks lived
// in one object that the link took in for the other names.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/toolkit_extensions/stand_in_glib.hpp"
#include "tolvering/toolkit_extensions/glib_wrappers.hpp"
#include "tolvering/toolkit_extensions/gtk_missed.hpp"
#include "toolkit_extensions/gtk_missed_owners.hpp"

namespace {

using Tolvering_Test::Stand_In_Answer;

using Text = Gtk::Missed::Owners::Text;

TEST(Shared_Definition, AnswersCallsOfItsName) {
  for (const GFileTest test : {G_FILE_TEST_EXISTS, G_FILE_TEST_IS_DIR, G_FILE_TEST_IS_REGULAR}) {
    EXPECT_EQ(Glib::Wrappers::g_file_test_utf8("/", test), Stand_In_Answer(test)) << test;
  }
}

TEST(Shared_Definition, AnswersTheLibrarysOwnCalls) {
  // g_file_test says no for a name that does not exist; the stand-in's
  // answer is never zero.
  EXPECT_TRUE(Gtk::Missed::File_Test("/tolvering/no-such-file", Gtk::Missed::File_Test_Exists));
}

TEST(Shared_Definition, LeavesTheOtherFallbacksInUse) {
  const Text ours(Glib::Wrappers::g_get_current_dir_utf8());
  const Text glibs(g_get_current_dir());
  ASSERT_NE(ours, nullptr);
  EXPECT_STREQ(ours.get(), glibs.get());
  EXPECT_EQ(Gtk::Missed::Get_Current_Dir(), std::string(glibs.get()));
}

}
