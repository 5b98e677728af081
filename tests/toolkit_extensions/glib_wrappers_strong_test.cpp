// A program that defines g_file_test_utf8 itself: its strong definition,
// not the library's weak fallback, answers every call of that name, the
// library's own calls included, while the other fallbacks stay in use.
#include <gtest/gtest.h>

#include <string>

#include "tolvering/toolkit_extensions/glib_wrappers.hpp"
#include "tolvering/toolkit_extensions/gtk_missed.hpp"

namespace {

// What the strong definition last received and what it answers next.
struct {
  int Calls = 0;
  std::string File_Name;
  int Test = -1;
  gboolean Answer = 0;
} Probe;

}  // namespace

namespace Glib::Wrappers {
extern "C" gboolean g_file_test_utf8(const gchar* File_Name, GFileTest Test) {
  ++Probe.Calls;
  Probe.File_Name = File_Name;
  Probe.Test = static_cast<int>(Test);
  return Probe.Answer;
}
}  // namespace Glib::Wrappers

namespace {

TEST(Strong_Definition, AnswersCallsOfItsName) {
  Probe = {};
  Probe.Answer = 42;
  EXPECT_EQ(Glib::Wrappers::g_file_test_utf8("/", G_FILE_TEST_EXISTS), 42);
  EXPECT_EQ(Probe.Calls, 1);
}

TEST(Strong_Definition, AnswersFileTest) {
  // File_Test passes Flags unchanged and is True exactly for a non-zero
  // answer.
  struct Case {
    gboolean Answer;
    bool Expected;
  };
  for (const Case C :
       {Case{0, false}, Case{1, true}, Case{2, true}, Case{-1, true}}) {
    Probe = {};
    Probe.Answer = C.Answer;
    EXPECT_EQ(
        Gtk::Missed::File_Test("some/name", Gtk::Missed::File_Test_Is_Dir |
                                                Gtk::Missed::File_Test_Exists),
        C.Expected)
        << C.Answer;
    EXPECT_EQ(Probe.Calls, 1);
    EXPECT_EQ(Probe.File_Name, "some/name");
    EXPECT_EQ(Probe.Test, 20);
  }
}

TEST(Strong_Definition, LeavesTheOtherFallbacksInUse) {
  // This call links the object of the weak fallbacks into the program, so
  // the strong definition above beat a weak one of the same name.
  gchar* Ours = Glib::Wrappers::g_get_current_dir_utf8();
  gchar* Glibs = g_get_current_dir();
  EXPECT_STREQ(Ours, Glibs);
  g_free(Ours);
  g_free(Glibs);
}

}  // namespace
