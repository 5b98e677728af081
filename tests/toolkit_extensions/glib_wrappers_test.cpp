// The UTF-8 fallbacks answer exactly what the plain-named GLib functions
// answer and pass every argument through, null output locations included.
#include "tolvering/toolkit_extensions/glib_wrappers.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit_extensions/gtk_missed_owners.hpp"

namespace {

using namespace Glib::Wrappers;

using Text = Gtk::Missed::Owners::Text;
using Error_Record = Gtk::Missed::Owners::Error;

std::string Str(const Text& T) { return T ? std::string(T.get()) : "(null)"; }

class Scratch_Dir {
 public:
  Scratch_Dir() {
    gchar* Made = g_dir_make_tmp("tolvering-wrappers-XXXXXX", nullptr);
    path_ = Made;
    g_free(Made);
  }
  ~Scratch_Dir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(File_Test_Utf8, AnswersWhatGFileTestAnswers) {
  const Scratch_Dir Dir;
  const auto File = Dir.Path() / "file";
  std::ofstream(File) << "x";
  const auto Link = Dir.Path() / "link";
  std::filesystem::create_symlink(File, Link);
  const std::vector<std::string> Names = {Dir.Path(), File, Link,
                                          Dir.Path() / "missing", ""};
  const std::vector<int> Tests = {0, 1, 2, 4, 8, 16, 4 | 16, 1 | 2, 31};
  for (const auto& Name : Names) {
    for (const int Bits : Tests) {
      const auto Flags = static_cast<GFileTest>(Bits);
      EXPECT_EQ(g_file_test_utf8(Name.c_str(), Flags),
                g_file_test(Name.c_str(), Flags))
          << Name << " with " << Bits;
    }
  }
}

TEST(Find_Program_In_Path_Utf8, AnswersWhatGLibAnswers) {
  for (const char* Program :
       {"sh", "tolvering-no-such-program", "", "/bin/sh"}) {
    const Text Ours(g_find_program_in_path_utf8(Program));
    const Text Glibs(g_find_program_in_path(Program));
    EXPECT_EQ(Str(Ours), Str(Glibs)) << Program;
  }
  EXPECT_EQ(Text(g_find_program_in_path_utf8("tolvering-no-such-program")),
            nullptr);
}

TEST(Get_Current_Dir_Utf8, AnswersWhatGLibAnswers) {
  const Text Ours(g_get_current_dir_utf8());
  const Text Glibs(g_get_current_dir());
  ASSERT_NE(Ours, nullptr);
  EXPECT_EQ(Str(Ours), Str(Glibs));
}

// Points this process's descriptor Fd at a file while it lives; a child
// spawned meanwhile without pipes writes there.
class Redirected {
 public:
  Redirected(int Fd, const std::filesystem::path& To)
      : fd_(Fd), saved_(dup(Fd)) {
    std::fflush(nullptr);
    const int Target = open(To.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(Target, Fd);
    close(Target);
  }
  ~Redirected() {
    std::fflush(nullptr);
    dup2(saved_, fd_);
    close(saved_);
  }
  Redirected(const Redirected&) = delete;
  Redirected& operator=(const Redirected&) = delete;

 private:
  int fd_;
  int saved_;
};

std::string Contents(const std::filesystem::path& File) {
  std::ostringstream Out;
  Out << std::ifstream(File).rdbuf();
  return Out.str();
}

TEST(Spawn_Command_Line_Sync_Utf8, PassesNullOutputsThrough) {
  // Null output locations make GLib leave the child's stdout and stderr on
  // ours, unredirected, and report no status: a fallback that put its own
  // locations in would capture the two lines instead.
  const Scratch_Dir Dir;
  gboolean Ok = FALSE;
  {
    const Redirected Out(STDOUT_FILENO, Dir.Path() / "out");
    const Redirected Err(STDERR_FILENO, Dir.Path() / "err");
    Ok = g_spawn_command_line_sync_utf8(
        "sh -c 'echo to-out; echo to-err >&2; exit 3'", nullptr, nullptr,
        nullptr, nullptr);
  }
  EXPECT_TRUE(Ok);
  EXPECT_EQ(Contents(Dir.Path() / "out"), "to-out\n");
  EXPECT_EQ(Contents(Dir.Path() / "err"), "to-err\n");

  // A null error location on failure: GLib's answer, and nothing written.
  EXPECT_EQ(
      g_spawn_command_line_sync_utf8("'", nullptr, nullptr, nullptr, nullptr),
      g_spawn_command_line_sync("'", nullptr, nullptr, nullptr, nullptr));
}

TEST(Spawn_Command_Line_Sync_Utf8, HandsGLibsOutputsToTheCaller) {
  gchar* Out = nullptr;
  gchar* Err = nullptr;
  gint Status = -1;
  GError* Raw_Error = nullptr;
  ASSERT_TRUE(g_spawn_command_line_sync_utf8(
      "sh -c 'echo to-out; echo to-err >&2; exit 3'", &Out, &Err, &Status,
      &Raw_Error));
  const Text Owned_Out(Out), Owned_Err(Err);
  const Error_Record Error(Raw_Error);
  EXPECT_EQ(Str(Owned_Out), "to-out\n");
  EXPECT_EQ(Str(Owned_Err), "to-err\n");
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 3);
  EXPECT_EQ(Error, nullptr);
}

TEST(Spawn_Command_Line_Async_Utf8, ReportsThroughTheErrorRecord) {
  EXPECT_TRUE(g_spawn_command_line_async_utf8("true", nullptr));
  GError* Raw_Error = nullptr;
  EXPECT_FALSE(g_spawn_command_line_async_utf8("'", &Raw_Error));
  const Error_Record Error(Raw_Error);
  ASSERT_NE(Error, nullptr);
  EXPECT_EQ(Error->domain, G_SHELL_ERROR);
}

void Change_To(gpointer Directory) {
  chdir(static_cast<const char*>(Directory));
}

TEST(Spawn_Sync_Utf8, PassesEveryArgumentThrough) {
  const Scratch_Dir Dir;
  const std::string Where = Dir.Path();
  gchar Sh[] = "sh", Dash_C[] = "-c";
  gchar Script[] = "pwd; echo \"$0 $TOLVERING_MARK\" >&2";
  gchar Zero[] = "zero", Mark[] = "TOLVERING_MARK=marked";
  gchar* Argv[] = {Sh, Dash_C, Script, Zero, nullptr};
  gchar* Envp[] = {Mark, nullptr};
  gchar* Out = nullptr;
  gchar* Err = nullptr;
  gint Status = -1;
  GError* Raw_Error = nullptr;
  // The working directory is "/", then the child-setup function moves the
  // child to the scratch directory that its data names.
  ASSERT_TRUE(g_spawn_sync_utf8("/", Argv, Envp, G_SPAWN_SEARCH_PATH, Change_To,
                                const_cast<char*>(Where.c_str()), &Out, &Err,
                                &Status, &Raw_Error));
  const Text Owned_Out(Out), Owned_Err(Err);
  const Error_Record Error(Raw_Error);
  EXPECT_EQ(Str(Owned_Out),
            std::filesystem::canonical(Dir.Path()).string() + "\n");
  EXPECT_EQ(Str(Owned_Err), "zero marked\n");
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);

  gchar Missing[] = "/tolvering/no-such-program";
  gchar* Missing_Argv[] = {Missing, nullptr};
  GError* Raw_Ours = nullptr;
  GError* Raw_Glibs = nullptr;
  EXPECT_FALSE(g_spawn_sync_utf8(nullptr, Missing_Argv, nullptr,
                                 G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, &Raw_Ours));
  EXPECT_FALSE(g_spawn_sync(nullptr, Missing_Argv, nullptr, G_SPAWN_DEFAULT,
                            nullptr, nullptr, nullptr, nullptr, nullptr,
                            &Raw_Glibs));
  const Error_Record Ours(Raw_Ours), Glibs(Raw_Glibs);
  ASSERT_NE(Ours, nullptr);
  ASSERT_NE(Glibs, nullptr);
  EXPECT_EQ(Ours->domain, Glibs->domain);
  EXPECT_EQ(Ours->code, Glibs->code);
}

TEST(Spawn_Async_Utf8, GivesTheChildsProcessId) {
  gchar Sh[] = "sh", Dash_C[] = "-c", Script[] = "exit 7";
  gchar* Argv[] = {Sh, Dash_C, Script, nullptr};
  GPid Child = 0;
  GError* Raw_Error = nullptr;
  ASSERT_TRUE(g_spawn_async_utf8(
      nullptr, Argv, nullptr,
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
      nullptr, nullptr, &Child, &Raw_Error));
  const Error_Record Error(Raw_Error);
  ASSERT_GT(Child, 0);
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  g_spawn_close_pid(Child);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 7);
}

TEST(Spawn_Async_With_Pipes_Utf8, GivesThePipes) {
  gchar Cat[] = "cat";
  gchar* Argv[] = {Cat, nullptr};
  GPid Child = 0;
  gint In = -1, Out = -1;
  GError* Raw_Error = nullptr;
  // Standard_Error null: the child keeps ours.
  ASSERT_TRUE(g_spawn_async_with_pipes_utf8(
      nullptr, Argv, nullptr,
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
      nullptr, nullptr, &Child, &In, &Out, nullptr, &Raw_Error));
  const Error_Record Error(Raw_Error);
  ASSERT_GE(In, 0);
  ASSERT_GE(Out, 0);
  ASSERT_EQ(write(In, "ping", 4), 4);
  close(In);
  std::string Echo;
  char Buffer[16];
  for (ssize_t Got; (Got = read(Out, Buffer, sizeof Buffer)) > 0;) {
    Echo.append(Buffer, static_cast<std::size_t>(Got));
  }
  close(Out);
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  g_spawn_close_pid(Child);
  EXPECT_EQ(Echo, "ping");
}

}  // namespace
