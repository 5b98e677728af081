// A program that defines g_file_test_utf8 itself: its strong definition,
// not the library's weak fallback, answers every call of that name, the
// library's own calls included, while the other fallbacks stay in use. The
// second binary of this file links every fallback in (--whole-archive), so
// that the weak definition of the name is in the link too and must give way.
#include <gtest/gtest.h>

#include <string>

#include "tolvering/toolkit_extensions/glib_wrappers.hpp"
#include "tolvering/toolkit_extensions/gtk_missed.hpp"

namespace {

// What the strong definition last received and what it answers next.
struct {
  int calls = 0;
  std::string file_name;
  int test = -1;
  gboolean answer = 0;
} probe;

}

namespace Glib::Wrappers {
// Not inlined: the calls below must reach it through its name, as the
// calls of a program's other files would.
extern "C" [[gnu::noinline]] gboolean g_file_test_utf8(const gchar* file_name, GFileTest test) {
  ++probe.calls;
  probe.file_name = file_name;
  probe.test = static_cast<int>(test);
  return probe.answer;
}
}

namespace {

TEST(Strong_Definition, AnswersCallsOfItsName) {
  probe = {};
  probe.answer = 42;
  EXPECT_EQ(Glib::Wrappers::g_file_test_utf8("/", G_FILE_TEST_EXISTS), 42);
  EXPECT_EQ(probe.calls, 1);
}

TEST(Strong_Definition, AnswersFileTest) {
  // File_Test passes Flags unchanged and is True exactly for a non-zero
  // answer.
  struct Case {
    gboolean answer;
    bool expected;
  };
  for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{-1, true}}) {
    probe = {};
    probe.answer = c.answer;
    EXPECT_EQ(Gtk::Missed::File_Test("some/name",
                                     Gtk::Missed::File_Test_Is_Dir | Gtk::Missed::File_Test_Exists),
              c.expected)
        << c.answer;
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.file_name, "some/name");
    EXPECT_EQ(probe.test, 20);
  }
}

TEST(Strong_Definition, LeavesTheOtherFallbacksInUse) {
  gchar* ours = Glib::Wrappers::g_get_current_dir_utf8();
  gchar* glibs = g_get_current_dir();
  EXPECT_STREQ(ours, glibs);
  g_free(ours);
  g_free(glibs);
}

}
