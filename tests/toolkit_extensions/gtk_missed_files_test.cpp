// The file-name and directory utilities of Gtk::Missed against GLib's own
// answers. No display needed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tolvering/runtime/errors.hpp"
#include "tolvering/toolkit_extensions/gtk_missed.hpp"

namespace {

namespace fs = std::filesystem;
using namespace Gtk::Missed;
using namespace std::string_literals;

// g_dir_make_tmp replaces the X's with a unique suffix, creates the directory and returns a newly
// allocated name. The path copies that name, so it can be freed at once. The directory itself is
// the caller's to remove.
fs::path Make_Scratch_Dir() {
  gchar* made = g_dir_make_tmp("tolvering-files-XXXXXX", nullptr);
  fs::path path = made;
  g_free(made);
  return path;
}

// A home of our own with two special directories configured, set before
// the first test so that GLib's caches of the home and configuration
// directories see it. Made once: GLib keeps what it saw first, repeats too.
class Home_Environment : public testing::Environment {
 public:
  // GoogleTest owns the registered environment and deletes it. Home is empty if SetUp did not run,
  // and then there is nothing to remove.
  ~Home_Environment() override {
    if (!Home.empty()) fs::remove_all(Home);
  }
  void SetUp() override {
    // With repeated runs SetUp is called again. A second directory would not match the one GLib
    // has already cached, so the first is kept.
    if (!Home.empty()) return;
    Home = Make_Scratch_Dir();
    fs::create_directories(Home / "config");
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before GLib reads it. GLib expands $HOME itself. The music directory is
    // left out on purpose, since a later test needs one that is not configured.
    std::ofstream(Home / "config" / "user-dirs.dirs")
        << "XDG_DESKTOP_DIR=\"$HOME/Desk-of-test\"\n"
        << "XDG_VIDEOS_DIR=\"$HOME/Videos-of-test\"\n";
    // The final 1 replaces a value inherited from the caller's environment; with 0 the user's real
    // home would stay in force.
    setenv("HOME", Home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Home / "config").c_str(), 1);
  }

  static inline fs::path Home;
};
// The initialiser of this variable registers the environment before main runs, so it is in place
// when the tests start. GoogleTest takes ownership of the pointer, hence the bare new.
testing::Environment* const Home_Set_Up =
    testing::AddGlobalTestEnvironment(new Home_Environment);

// The fields are std::string rather than const char* so that a name can carry NUL bytes along with
// its full length.
struct Root_Case {
  std::string name;
  std::string root;
  std::string rest;
};

TEST(Get_Root_And_Skip_Root, SplitANameAtItsRoot) {
  for (const Root_Case& c : std::vector<Root_Case>{
           {"/usr/lib", "/", "usr/lib"},
           {"/", "/", ""},
           {"/usr", "/", "usr"},
           {"//server/share", "//", "server/share"},
           {"/usr/lib/", "/", "usr/lib/"},
       }) {
    EXPECT_EQ(Get_Root(c.name), c.root) << c.name;
    EXPECT_EQ(Skip_Root(c.name), c.rest) << c.name;
    // For a name without a NUL the two parts lose nothing: "//" and "server/share" give back
    // "//server/share". The test on names with a NUL leaves this check out, as the bytes from the
    // NUL onwards are in neither part.
    EXPECT_EQ(Get_Root(c.name) + Skip_Root(c.name), c.name);
  }
}

TEST(Get_Root_And_Skip_Root, SeeANameUpToItsFirstNul) {
  // A count-based root of "/usr\0abc" came out as "/usr": root and rest
  // must both be those of the part before the NUL.
  for (const Root_Case& c : std::vector<Root_Case>{
           {"/usr\0abc"s, "/", "usr"},
           {"/\0abc"s, "/", ""},
           {"/usr/lib\0"s, "/", "usr/lib"},
       }) {
    EXPECT_EQ(Get_Root(c.name), c.root);
    EXPECT_EQ(Skip_Root(c.name), c.rest);
  }
  // A slash behind the NUL does not count: the first name is read as "usr" and the second as an
  // empty one, and neither has a root.
  EXPECT_THROW(Get_Root("usr\0/abc"s), Runtime::Use_Error);
  EXPECT_THROW(Skip_Root("\0/abc"s), Runtime::Use_Error);
}

// Returns the message so that the caller can inspect it. When nothing is thrown, the test is
// marked as failed and the empty result also fails Is_Location. An exception of another type
// passes through to GoogleTest.
template <typename Operation>
std::string Use_Error_Message(Operation op, const std::string& name) {
  try {
    op(name);
  } catch (const Runtime::Use_Error& error) {
    return error.Message();
  }
  ADD_FAILURE() << "no Use_Error for \"" << name << "\"";
  return {};
}

// "gtk_missed_files.cpp:" and a line number.
bool Is_Location(const std::string& message) {
  const std::string file = "gtk_missed_files.cpp:";
  // The size test demands at least one digit. Without it the bare prefix would pass, because a
  // search starting at the end of the text also gives npos.
  return message.size() > file.size() && message.starts_with(file) &&
         message.find_first_not_of("0123456789", file.size()) ==
             std::string::npos;
}

TEST(Get_Root_And_Skip_Root, RaiseUseErrorForANameWithoutRoot) {
  for (const std::string name : {"usr/lib", "", "./usr", "lib"}) {
    const std::string from_root = Use_Error_Message(Get_Root, name);
    const std::string from_skip = Use_Error_Message(Skip_Root, name);
    EXPECT_TRUE(Is_Location(from_root)) << from_root;
    EXPECT_TRUE(Is_Location(from_skip)) << from_skip;
    // The two operations raise at different places, so their line numbers must differ. Equal
    // messages would mean that one reports the other's location.
    EXPECT_NE(from_root, from_skip);
  }
}

// g_build_filenamev wants a null-terminated array of mutable pointers but does not write to the
// texts, which is why the const_cast is acceptable. The array borrows from `parts`, which outlives
// the call.
std::string Glibs_Join(const std::vector<std::string>& parts) {
  std::vector<gchar*> vector;
  for (const auto& part : parts) {
    vector.push_back(const_cast<gchar*>(part.c_str()));
  }
  vector.push_back(nullptr);
  gchar* joined = g_build_filenamev(vector.data());
  std::string result = joined;
  g_free(joined);
  return result;
}

// Maps a run-time number of parts to the call with that many arguments, from two to five. Another
// size fails the test rather than being skipped quietly.
std::string Our_Join(const std::vector<std::string>& p) {
  switch (p.size()) {
    case 2:
      return Build_Filename(p[0], p[1]);
    case 3:
      return Build_Filename(p[0], p[1], p[2]);
    case 4:
      return Build_Filename(p[0], p[1], p[2], p[3]);
    case 5:
      return Build_Filename(p[0], p[1], p[2], p[3], p[4]);
  }
  ADD_FAILURE() << p.size() << " parts";
  return {};
}

TEST(Build_Filename, JoinsAsGlibDoes) {
  for (const std::vector<std::string>& parts :
       std::vector<std::vector<std::string>>{
           {"usr", "lib"},
           {"/usr/", "/lib"},
           {"", "lib"},
           {"usr", ""},
           {"", ""},
           {"/", "/"},
           {"a", "", "b"},
           {"/", "usr", "lib"},
           {"a/", "/b/", "c", "d/"},
           {"a", "b", "c", "d", "e"},
           {"//", "a//", "//b", "c/", "/"},
           {"", "", "", "", ""},
       }) {
    EXPECT_EQ(Our_Join(parts), Glibs_Join(parts)) << parts.size() << " parts";
  }
  // Fixed answers, so that the test does not rest on the comparison alone. "c", "b", "a" would
  // show arguments passed in the wrong order.
  EXPECT_EQ(Build_Filename("usr", "lib"), "usr/lib");
  EXPECT_EQ(Build_Filename("/usr/", "/lib"), "/usr/lib");
  EXPECT_EQ(Build_Filename("c", "b", "a"), "c/b/a");
}

TEST(File_Test, AnswersAsGlibDoes) {
  const fs::path dir = Make_Scratch_Dir();
  const fs::path file = dir / "file";
  std::ofstream(file) << "x";
  const fs::path link = dir / "link";
  fs::create_symlink(file, link);
  const fs::path missing = dir / "missing";

  // The flags must have GLib's own bit values, 4 and 16 here, because the loop below casts them
  // straight to ::GFileTest.
  static_assert((File_Test_Is_Dir | File_Test_Exists) == 20);
  const Gtk::Missed::GFileTest dir_or_exists =
      File_Test_Is_Dir | File_Test_Exists;
  EXPECT_TRUE(File_Test(dir, dir_or_exists));
  // Combined flags ask whether at least one holds: the plain file is no directory but exists, so
  // the answer is true.
  EXPECT_TRUE(File_Test(file, dir_or_exists));
  EXPECT_FALSE(File_Test(missing, dir_or_exists));
  EXPECT_FALSE(File_Test(file, File_Test_Is_Dir));

  for (const fs::path& name : {dir, file, link, missing}) {
    for (const Gtk::Missed::GFileTest flags :
         {File_Test_Is_Regular, File_Test_Is_Symlink, File_Test_Is_Dir,
          File_Test_Is_Executable, File_Test_Exists, dir_or_exists}) {
      // GLib returns a gboolean, and the comparison with 0 makes it a bool like ours. The link is
      // included because GLib follows it for the other flags but looks at the link itself for the
      // symlink flag.
      EXPECT_EQ(File_Test(name, flags),
                g_file_test(name.c_str(), static_cast<::GFileTest>(flags)) != 0)
          << name << " " << flags;
    }
  }
  fs::remove_all(dir);
}

TEST(Find_Program_In_Path, GivesTheFullNameOrEmpty) {
  gchar* glibs = g_find_program_in_path("sh");
  // A null here would make the comparison below build a string from a null pointer, so the test
  // stops first.
  ASSERT_NE(glibs, nullptr);
  EXPECT_EQ(Find_Program_In_Path("sh"), glibs);
  g_free(glibs);
  EXPECT_EQ(Find_Program_In_Path("tolvering-no-such-program"), "");
}

TEST(Get_Current_Dir, IsGlibsCurrentDir) {
  gchar* glibs = g_get_current_dir();
  EXPECT_EQ(Get_Current_Dir(), glibs);
  g_free(glibs);
}

// The two parts need not add up to the name: a trailing slash is ignored for the base name, while
// the directory part of "/usr/lib/" is "/usr/lib". An empty name gives "." for both.
TEST(Get_Basename_And_Get_Dirname, AreGlibsParts) {
  struct Case {
    std::string name, base, dir;
  };
  for (const Case& c : std::vector<Case>{
           {"/usr/lib", "lib", "/usr"},
           {"/usr/lib/", "lib", "/usr/lib"},
           {"lib", "lib", "."},
           {"/", "/", "/"},
           {"", ".", "."},
           {"a/b\0/c"s, "b", "a"},
       }) {
    EXPECT_EQ(Get_Basename(c.name), c.base) << c.name;
    EXPECT_EQ(Get_Dirname(c.name), c.dir) << c.name;
  }
}

TEST(Is_Absolute, FollowsGlib) {
  struct Case {
    std::string name;
    bool absolute;
  };
  for (const Case& c : std::vector<Case>{{"/usr", true},
                                         {"/", true},
                                         {"usr", false},
                                         {"./usr", false},
                                         {"", false},
                                         {"\0/usr"s, false}}) {
    EXPECT_EQ(Is_Absolute(c.name), c.absolute) << c.name;
  }
}

TEST(Texts_With_A_Nul, StandForTheirPartBeforeIt) {
  const fs::path dir = Make_Scratch_Dir();
  // If the bytes behind the NUL were used, the name would be that of a missing entry and the
  // answer false.
  EXPECT_TRUE(File_Test(dir.string() + "\0/missing"s, File_Test_Is_Dir));
  EXPECT_EQ(Build_Filename("usr\0etc"s, "lib"), "usr/lib");
  EXPECT_EQ(Find_Program_In_Path("sh\0tolvering"s), Find_Program_In_Path("sh"));
  fs::remove_all(dir);
}

TEST(Get_User_Special_Dir, GivesGlibsDirectoryWithoutReleasingIt) {
  const fs::path& home = Home_Environment::Home;
  EXPECT_EQ(Get_User_Special_Dir(User_Directory_Desktop),
            home / "Desk-of-test");
  EXPECT_EQ(Get_User_Special_Dir(User_Directory_Videos),
            home / "Videos-of-test");
  // GLib keeps its answer: asking again (under ASan a freed text would be
  // caught here) gives the same text.
  EXPECT_EQ(Get_User_Special_Dir(User_Directory_Videos),
            home / "Videos-of-test");
  // GLib's own text is compared last, after the calls above, to show that they left it intact.
  EXPECT_STREQ(g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS),
               (home / "Videos-of-test").c_str());
}

TEST(Get_User_Special_Dir, RaisesDereferenceErrorForAnUnknownDirectory) {
  // Checks the precondition: with the music directory absent from the configuration GLib answers
  // null, which the wrapper turns into the exception.
  ASSERT_EQ(g_get_user_special_dir(G_USER_DIRECTORY_MUSIC), nullptr);
  EXPECT_THROW(Get_User_Special_Dir(User_Directory_Music),
               Runtime::Dereference_Error);
}

}
