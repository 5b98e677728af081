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

fs::path Make_Scratch_Dir() {
  gchar* Made = g_dir_make_tmp("tolvering-files-XXXXXX", nullptr);
  fs::path Path = Made;
  g_free(Made);
  return Path;
}

// A home of our own with two special directories configured, set before
// the first test so that GLib's caches of the home and configuration
// directories see it. Made once: GLib keeps what it saw first, repeats too.
class Home_Environment : public testing::Environment {
 public:
  ~Home_Environment() override {
    if (!Home.empty()) fs::remove_all(Home);
  }
  void SetUp() override {
    if (!Home.empty()) return;
    Home = Make_Scratch_Dir();
    fs::create_directories(Home / "config");
    std::ofstream(Home / "config" / "user-dirs.dirs")
        << "XDG_DESKTOP_DIR=\"$HOME/Desk-of-test\"\n"
        << "XDG_VIDEOS_DIR=\"$HOME/Videos-of-test\"\n";
    setenv("HOME", Home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Home / "config").c_str(), 1);
  }

  static inline fs::path Home;
};
testing::Environment* const Home_Set_Up =
    testing::AddGlobalTestEnvironment(new Home_Environment);

struct Root_Case {
  std::string Name;
  std::string Root;
  std::string Rest;
};

TEST(Get_Root_And_Skip_Root, SplitANameAtItsRoot) {
  for (const Root_Case& C : std::vector<Root_Case>{
           {"/usr/lib", "/", "usr/lib"},
           {"/", "/", ""},
           {"/usr", "/", "usr"},
           {"//server/share", "//", "server/share"},
           {"/usr/lib/", "/", "usr/lib/"},
       }) {
    EXPECT_EQ(Get_Root(C.Name), C.Root) << C.Name;
    EXPECT_EQ(Skip_Root(C.Name), C.Rest) << C.Name;
    EXPECT_EQ(Get_Root(C.Name) + Skip_Root(C.Name), C.Name);
  }
}

TEST(Get_Root_And_Skip_Root, SeeANameUpToItsFirstNul) {
  // A count-based root of "/usr\0abc" came out as "/usr": root and rest
  // must both be those of the part before the NUL.
  for (const Root_Case& C : std::vector<Root_Case>{
           {"/usr\0abc"s, "/", "usr"},
           {"/\0abc"s, "/", ""},
           {"/usr/lib\0"s, "/", "usr/lib"},
       }) {
    EXPECT_EQ(Get_Root(C.Name), C.Root);
    EXPECT_EQ(Skip_Root(C.Name), C.Rest);
  }
  EXPECT_THROW(Get_Root("usr\0/abc"s), Runtime::Use_Error);
  EXPECT_THROW(Skip_Root("\0/abc"s), Runtime::Use_Error);
}

template <typename Operation>
std::string Use_Error_Message(Operation Op, const std::string& Name) {
  try {
    Op(Name);
  } catch (const Runtime::Use_Error& Error) {
    return Error.Message();
  }
  ADD_FAILURE() << "no Use_Error for \"" << Name << "\"";
  return {};
}

// "gtk_missed_files.cpp:" and a line number.
bool Is_Location(const std::string& Message) {
  const std::string File = "gtk_missed_files.cpp:";
  return Message.size() > File.size() && Message.starts_with(File) &&
         Message.find_first_not_of("0123456789", File.size()) ==
             std::string::npos;
}

TEST(Get_Root_And_Skip_Root, RaiseUseErrorForANameWithoutRoot) {
  for (const std::string Name : {"usr/lib", "", "./usr", "lib"}) {
    const std::string From_Root = Use_Error_Message(Get_Root, Name);
    const std::string From_Skip = Use_Error_Message(Skip_Root, Name);
    EXPECT_TRUE(Is_Location(From_Root)) << From_Root;
    EXPECT_TRUE(Is_Location(From_Skip)) << From_Skip;
    EXPECT_NE(From_Root, From_Skip);
  }
}

std::string Glibs_Join(const std::vector<std::string>& Parts) {
  std::vector<gchar*> Vector;
  for (const auto& Part : Parts) {
    Vector.push_back(const_cast<gchar*>(Part.c_str()));
  }
  Vector.push_back(nullptr);
  gchar* Joined = g_build_filenamev(Vector.data());
  std::string Result = Joined;
  g_free(Joined);
  return Result;
}

std::string Our_Join(const std::vector<std::string>& P) {
  switch (P.size()) {
    case 2:
      return Build_Filename(P[0], P[1]);
    case 3:
      return Build_Filename(P[0], P[1], P[2]);
    case 4:
      return Build_Filename(P[0], P[1], P[2], P[3]);
    case 5:
      return Build_Filename(P[0], P[1], P[2], P[3], P[4]);
  }
  ADD_FAILURE() << P.size() << " parts";
  return {};
}

TEST(Build_Filename, JoinsAsGlibDoes) {
  for (const std::vector<std::string>& Parts :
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
    EXPECT_EQ(Our_Join(Parts), Glibs_Join(Parts)) << Parts.size() << " parts";
  }
  EXPECT_EQ(Build_Filename("usr", "lib"), "usr/lib");
  EXPECT_EQ(Build_Filename("/usr/", "/lib"), "/usr/lib");
  EXPECT_EQ(Build_Filename("c", "b", "a"), "c/b/a");
}

TEST(File_Test, AnswersAsGlibDoes) {
  const fs::path Dir = Make_Scratch_Dir();
  const fs::path File = Dir / "file";
  std::ofstream(File) << "x";
  const fs::path Link = Dir / "link";
  fs::create_symlink(File, Link);
  const fs::path Missing = Dir / "missing";

  static_assert((File_Test_Is_Dir | File_Test_Exists) == 20);
  const Gtk::Missed::GFileTest Dir_Or_Exists =
      File_Test_Is_Dir | File_Test_Exists;
  EXPECT_TRUE(File_Test(Dir, Dir_Or_Exists));
  EXPECT_TRUE(File_Test(File, Dir_Or_Exists));
  EXPECT_FALSE(File_Test(Missing, Dir_Or_Exists));
  EXPECT_FALSE(File_Test(File, File_Test_Is_Dir));

  for (const fs::path& Name : {Dir, File, Link, Missing}) {
    for (const Gtk::Missed::GFileTest Flags :
         {File_Test_Is_Regular, File_Test_Is_Symlink, File_Test_Is_Dir,
          File_Test_Is_Executable, File_Test_Exists, Dir_Or_Exists}) {
      EXPECT_EQ(File_Test(Name, Flags),
                g_file_test(Name.c_str(), static_cast<::GFileTest>(Flags)) != 0)
          << Name << " " << Flags;
    }
  }
  fs::remove_all(Dir);
}

TEST(Find_Program_In_Path, GivesTheFullNameOrEmpty) {
  gchar* Glibs = g_find_program_in_path("sh");
  ASSERT_NE(Glibs, nullptr);
  EXPECT_EQ(Find_Program_In_Path("sh"), Glibs);
  g_free(Glibs);
  EXPECT_EQ(Find_Program_In_Path("tolvering-no-such-program"), "");
}

TEST(Get_Current_Dir, IsGlibsCurrentDir) {
  gchar* Glibs = g_get_current_dir();
  EXPECT_EQ(Get_Current_Dir(), Glibs);
  g_free(Glibs);
}

TEST(Get_Basename_And_Get_Dirname, AreGlibsParts) {
  struct Case {
    std::string Name, Base, Dir;
  };
  for (const Case& C : std::vector<Case>{
           {"/usr/lib", "lib", "/usr"},
           {"/usr/lib/", "lib", "/usr/lib"},
           {"lib", "lib", "."},
           {"/", "/", "/"},
           {"", ".", "."},
           {"a/b\0/c"s, "b", "a"},
       }) {
    EXPECT_EQ(Get_Basename(C.Name), C.Base) << C.Name;
    EXPECT_EQ(Get_Dirname(C.Name), C.Dir) << C.Name;
  }
}

TEST(Is_Absolute, FollowsGlib) {
  struct Case {
    std::string Name;
    bool Absolute;
  };
  for (const Case& C : std::vector<Case>{{"/usr", true},
                                         {"/", true},
                                         {"usr", false},
                                         {"./usr", false},
                                         {"", false},
                                         {"\0/usr"s, false}}) {
    EXPECT_EQ(Is_Absolute(C.Name), C.Absolute) << C.Name;
  }
}

TEST(Texts_With_A_Nul, StandForTheirPartBeforeIt) {
  const fs::path Dir = Make_Scratch_Dir();
  EXPECT_TRUE(File_Test(Dir.string() + "\0/missing"s, File_Test_Is_Dir));
  EXPECT_EQ(Build_Filename("usr\0etc"s, "lib"), "usr/lib");
  EXPECT_EQ(Find_Program_In_Path("sh\0tolvering"s), Find_Program_In_Path("sh"));
  fs::remove_all(Dir);
}

TEST(Get_User_Special_Dir, GivesGlibsDirectoryWithoutReleasingIt) {
  const fs::path& Home = Home_Environment::Home;
  EXPECT_EQ(Get_User_Special_Dir(User_Directory_Desktop),
            Home / "Desk-of-test");
  EXPECT_EQ(Get_User_Special_Dir(User_Directory_Videos),
            Home / "Videos-of-test");
  // GLib keeps its answer: asking again (under ASan a freed text would be
  // caught here) gives the same text.
  EXPECT_EQ(Get_User_Special_Dir(User_Directory_Videos),
            Home / "Videos-of-test");
  EXPECT_STREQ(g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS),
               (Home / "Videos-of-test").c_str());
}

TEST(Get_User_Special_Dir, RaisesDereferenceErrorForAnUnknownDirectory) {
  ASSERT_EQ(g_get_user_special_dir(G_USER_DIRECTORY_MUSIC), nullptr);
  EXPECT_THROW(Get_User_Special_Dir(User_Directory_Music),
               Runtime::Dereference_Error);
}

}  // namespace
