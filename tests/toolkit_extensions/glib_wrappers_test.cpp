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

// Turns null into "(null)", since a std::string cannot be built from a null pointer; two null
// answers therefore compare equal, and a test that cares about null must check for it separately.
std::string Str(const Text& t) { return t ? std::string(t.get()) : "(null)"; }

class Scratch_Dir {
 public:
  // GLib replaces the X's to make a unique directory and hands over the name, so the path copies
  // it before g_free.
  Scratch_Dir() {
    gchar* made = g_dir_make_tmp("tolvering-wrappers-XXXXXX", nullptr);
    path_ = made;
    g_free(made);
  }
  // A test declares its Scratch_Dir first, so the directory outlives the locals that use it.
  // remove_all deletes a symlink itself, not its target.
  ~Scratch_Dir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(File_Test_Utf8, AnswersWhatGFileTestAnswers) {
  const Scratch_Dir dir;
  const auto file = dir.Path() / "file";
  std::ofstream(file) << "x";
  const auto link = dir.Path() / "link";
  std::filesystem::create_symlink(file, link);
  const std::vector<std::string> names = {dir.Path(), file, link,
                                          dir.Path() / "missing", ""};
  // No bit, each of the five flags alone, then combinations. GLib says yes when one requested test
  // holds: 4 | 16 on the plain file is true because it exists, although it is not a directory.
  const std::vector<int> tests = {0, 1, 2, 4, 8, 16, 4 | 16, 1 | 2, 31};
  for (const auto& name : names) {
    for (const int bits : tests) {
      const auto flags = static_cast<GFileTest>(bits);
      EXPECT_EQ(g_file_test_utf8(name.c_str(), flags),
                g_file_test(name.c_str(), flags))
          << name << " with " << bits;
    }
  }
}

TEST(Find_Program_In_Path_Utf8, AnswersWhatGLibAnswers) {
  // A name found through PATH, one that is not there, an empty name and an absolute path, which
  // needs no search.
  for (const char* program :
       {"sh", "tolvering-no-such-program", "", "/bin/sh"}) {
    const Text ours(g_find_program_in_path_utf8(program));
    const Text glibs(g_find_program_in_path(program));
    EXPECT_EQ(Str(ours), Str(glibs)) << program;
  }
  // The loop compares through Str, which hides null behind text, so the null pointer itself is
  // checked here.
  EXPECT_EQ(Text(g_find_program_in_path_utf8("tolvering-no-such-program")),
            nullptr);
}

TEST(Get_Current_Dir_Utf8, AnswersWhatGLibAnswers) {
  const Text ours(g_get_current_dir_utf8());
  const Text glibs(g_get_current_dir());
  // Without this, two null answers would both read "(null)" and pass the comparison below.
  ASSERT_NE(ours, nullptr);
  EXPECT_EQ(Str(ours), Str(glibs));
}

// Points this process's descriptor fd at a file while it lives; a child
// spawned meanwhile without pipes writes there.
class Redirected {
 public:
  // saved_ duplicates the descriptor before the body replaces it, which is what lets the
  // destructor put it back.
  Redirected(int fd, const std::filesystem::path& to)
      : fd_(fd), saved_(dup(fd)) {
    // Text still buffered by stdio belongs to the old destination, so it must leave before the
    // descriptor changes.
    std::fflush(nullptr);
    const int target = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(target, fd);
    // After dup2 the descriptor fd itself holds the file open, so this extra one can go.
    close(target);
  }
  ~Redirected() {
    // Text buffered during the redirection goes to the file before the old destination returns.
    std::fflush(nullptr);
    dup2(saved_, fd_);
    close(saved_);
  }
  // A copy would restore and close the same saved descriptor a second time.
  Redirected(const Redirected&) = delete;
  Redirected& operator=(const Redirected&) = delete;

 private:
  int fd_;
  int saved_;
};

// An empty file gives an empty string: the insertion then sets only the stream's fail bit, which
// str() ignores.
std::string Contents(const std::filesystem::path& file) {
  std::ostringstream out;
  out << std::ifstream(file).rdbuf();
  return out.str();
}

TEST(Spawn_Command_Line_Sync_Utf8, PassesNullOutputsThrough) {
  // Null output locations make GLib leave the child's stdout and stderr on
  // ours, unredirected, and report no status: a fallback that put its own
  // locations in would capture the two lines instead.
  const Scratch_Dir dir;
  // Declared outside the block so that the checks run once both descriptors are restored; a
  // failure report printed earlier would land in the scratch file.
  gboolean ok = FALSE;
  {
    const Redirected out(STDOUT_FILENO, dir.Path() / "out");
    const Redirected err(STDERR_FILENO, dir.Path() / "err");
    ok = g_spawn_command_line_sync_utf8(
        "sh -c 'echo to-out; echo to-err >&2; exit 3'", nullptr, nullptr,
        nullptr, nullptr);
  }
  // The call succeeds because the child ran; its exit code 3 would show only in the status, which
  // was not asked for.
  EXPECT_TRUE(ok);
  EXPECT_EQ(Contents(dir.Path() / "out"), "to-out\n");
  EXPECT_EQ(Contents(dir.Path() / "err"), "to-err\n");

  // A null error location on failure: GLib's answer, and nothing written.
  EXPECT_EQ(
      g_spawn_command_line_sync_utf8("'", nullptr, nullptr, nullptr, nullptr),
      g_spawn_command_line_sync("'", nullptr, nullptr, nullptr, nullptr));
}

TEST(Spawn_Command_Line_Sync_Utf8, HandsGLibsOutputsToTheCaller) {
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = -1;
  GError* raw_error = nullptr;
  ASSERT_TRUE(g_spawn_command_line_sync_utf8(
      "sh -c 'echo to-out; echo to-err >&2; exit 3'", &out, &err, &status,
      &raw_error));
  // The caller owns both texts and any error, so the owners take them as soon as the call has
  // filled the raw pointers.
  const Text owned_out(out), owned_err(err);
  const Error_Record error(raw_error);
  EXPECT_EQ(Str(owned_out), "to-out\n");
  EXPECT_EQ(Str(owned_err), "to-err\n");
  // The status is in waitpid's encoding, not a bare exit code, hence the macros that extract the
  // 3.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(error, nullptr);
}

TEST(Spawn_Command_Line_Async_Utf8, ReportsThroughTheErrorRecord) {
  EXPECT_TRUE(g_spawn_command_line_async_utf8("true", nullptr));
  GError* raw_error = nullptr;
  // The unmatched quote fails while the command line is being parsed, before any child is started,
  // which is why the error comes from the shell-parsing domain.
  EXPECT_FALSE(g_spawn_command_line_async_utf8("'", &raw_error));
  const Error_Record error(raw_error);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->domain, G_SHELL_ERROR);
}

// Runs in the child between fork and exec, so the test process keeps its own working directory.
void Change_To(gpointer directory) {
  chdir(static_cast<const char*>(directory));
}

TEST(Spawn_Sync_Utf8, PassesEveryArgumentThrough) {
  const Scratch_Dir dir;
  const std::string where = dir.Path();
  gchar sh[] = "sh", dash_c[] = "-c";
  gchar script[] = "pwd; echo \"$0 $TOLVERING_MARK\" >&2";
  gchar zero[] = "zero", mark[] = "TOLVERING_MARK=marked";
  // After -c and the script, the shell takes the next argument as $0, so "zero" shows that the
  // whole vector arrived.
  gchar* argv[] = {sh, dash_c, script, zero, nullptr};
  // This replaces the child's entire environment. The shell is still found, because
  // G_SPAWN_SEARCH_PATH uses the parent's PATH, and pwd and echo are built into it.
  gchar* envp[] = {mark, nullptr};
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = -1;
  GError* raw_error = nullptr;
  // The working directory is "/", then the child-setup function moves the
  // child to the scratch directory that its data names.
  ASSERT_TRUE(g_spawn_sync_utf8("/", argv, envp, G_SPAWN_SEARCH_PATH, Change_To,
                                const_cast<char*>(where.c_str()), &out, &err,
                                &status, &raw_error));
  const Text owned_out(out), owned_err(err);
  const Error_Record error(raw_error);
  // With no PWD in its environment the shell prints the physical path, so symlinks in the
  // temporary directory's name must be resolved before comparing.
  EXPECT_EQ(Str(owned_out),
            std::filesystem::canonical(dir.Path()).string() + "\n");
  EXPECT_EQ(Str(owned_err), "zero marked\n");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  gchar missing[] = "/tolvering/no-such-program";
  gchar* missing_argv[] = {missing, nullptr};
  // Each call gets its own error location, so that the two failures can be compared by domain and
  // code.
  GError* raw_ours = nullptr;
  GError* raw_glibs = nullptr;
  EXPECT_FALSE(g_spawn_sync_utf8(nullptr, missing_argv, nullptr,
                                 G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, &raw_ours));
  EXPECT_FALSE(g_spawn_sync(nullptr, missing_argv, nullptr, G_SPAWN_DEFAULT,
                            nullptr, nullptr, nullptr, nullptr, nullptr,
                            &raw_glibs));
  const Error_Record ours(raw_ours), glibs(raw_glibs);
  ASSERT_NE(ours, nullptr);
  ASSERT_NE(glibs, nullptr);
  EXPECT_EQ(ours->domain, glibs->domain);
  EXPECT_EQ(ours->code, glibs->code);
}

TEST(Spawn_Async_Utf8, GivesTheChildsProcessId) {
  gchar sh[] = "sh", dash_c[] = "-c", script[] = "exit 7";
  gchar* argv[] = {sh, dash_c, script, nullptr};
  GPid child = 0;
  GError* raw_error = nullptr;
  ASSERT_TRUE(g_spawn_async_utf8(
      nullptr, argv, nullptr,
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
      nullptr, nullptr, &child, &raw_error));
  const Error_Record error(raw_error);
  // waitpid treats zero and negative ids as groups of children, so the id must be positive before
  // it is used.
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  g_spawn_close_pid(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
}

TEST(Spawn_Async_With_Pipes_Utf8, GivesThePipes) {
  gchar cat[] = "cat";
  gchar* argv[] = {cat, nullptr};
  GPid child = 0;
  gint in = -1, out = -1;
  GError* raw_error = nullptr;
  // Standard_Error null: the child keeps ours.
  ASSERT_TRUE(g_spawn_async_with_pipes_utf8(
      nullptr, argv, nullptr,
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
      nullptr, nullptr, &child, &in, &out, nullptr, &raw_error));
  const Error_Record error(raw_error);
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  ASSERT_EQ(write(in, "ping", 4), 4);
  // cat ends only at end of input; with this end still open, the read loop below would wait
  // forever.
  close(in);
  std::string echo;
  char buffer[16];
  // A pipe may deliver the text in pieces, so they are gathered until read returns 0, once cat has
  // exited and closed its end.
  for (ssize_t got; (got = read(out, buffer, sizeof buffer)) > 0;) {
    echo.append(buffer, static_cast<std::size_t>(got));
  }
  close(out);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  g_spawn_close_pid(child);
  EXPECT_EQ(echo, "ping");
}

}
