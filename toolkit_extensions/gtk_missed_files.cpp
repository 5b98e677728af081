// The file-name and directory utilities of Gtk::Missed. Any thread.
//
// Every argument reaches GLib as its own c_str(): a NUL-terminated text that
// lives for the whole call, which is all that GLib reads. GLib's answers
// come in three kinds, kept apart below: a new text that we copy and then
// release (Owners::Text), a text that GLib keeps and we only copy, and a
// position inside our argument's own text (g_path_skip_root).

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tolvering/runtime/errors.hpp"
#include "tolvering/toolkit_extensions/glib_wrappers.hpp"
#include "tolvering/toolkit_extensions/gtk_missed.hpp"
#include "toolkit_extensions/gtk_missed_owners.hpp"

namespace Gtk::Missed {

namespace {
constexpr bool Same(User_Directory ours, GUserDirectory glibs) {
  return static_cast<int>(ours) == static_cast<int>(glibs);
}
}
static_assert(Same(User_Directory_Desktop, G_USER_DIRECTORY_DESKTOP));
static_assert(Same(User_Directory_Documents, G_USER_DIRECTORY_DOCUMENTS));
static_assert(Same(User_Directory_Download, G_USER_DIRECTORY_DOWNLOAD));
static_assert(Same(User_Directory_Music, G_USER_DIRECTORY_MUSIC));
static_assert(Same(User_Directory_Pictures, G_USER_DIRECTORY_PICTURES));
static_assert(Same(User_Directory_Public_Share, G_USER_DIRECTORY_PUBLIC_SHARE));
static_assert(Same(User_Directory_Templates, G_USER_DIRECTORY_TEMPLATES));
static_assert(Same(User_Directory_Videos, G_USER_DIRECTORY_VIDEOS));

static_assert(File_Test_Is_Regular == G_FILE_TEST_IS_REGULAR);
static_assert(File_Test_Is_Symlink == G_FILE_TEST_IS_SYMLINK);
static_assert(File_Test_Is_Dir == G_FILE_TEST_IS_DIR);
static_assert(File_Test_Is_Executable == G_FILE_TEST_IS_EXECUTABLE);
static_assert(File_Test_Exists == G_FILE_TEST_EXISTS);

namespace {

// The copying step of an answer that is not tested beforehand: a null
// answer is the caller's Dereference_Error, raised before anything else.
std::string Copy_Of(const gchar* text, const char* function) {
  if (text == nullptr) {
    throw Runtime::Dereference_Error(std::string(function) + " answered null");
  }
  return std::string(text);
}

// The Use_Error of a name without a root, its message the place of the
// call: this source file's name, a colon and the line. The builtins stand
// in for std::source_location, which clang 14 lacks with libstdc++ 12.
[[noreturn]] void Raise_No_Root(const char* file_name = __builtin_FILE(),
                                int line = __builtin_LINE()) {
  std::string_view file = file_name;
  if (const auto slash = file.find_last_of('/');
      slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  throw Runtime::Use_Error(std::string(file) + ":" + std::to_string(line));
}

std::string Join(std::initializer_list<const std::string*> parts) {
  // g_build_filenamev takes gchar** but only reads the vector and texts.
  std::vector<gchar*> vector;
  vector.reserve(parts.size() + 1);
  for (const std::string* part : parts) {
    vector.push_back(const_cast<gchar*>(part->c_str()));
  }
  vector.push_back(nullptr);
  const Owners::Text joined(g_build_filenamev(vector.data()));
  return Copy_Of(joined.get(), "g_build_filenamev");
}

// Where the rest after the root of name begins, within name's own text.
const gchar* After_Root(const std::string& name) {
  return g_path_skip_root(name.c_str());
}

}

std::string Build_Filename(const std::string& First_Element,
                           const std::string& Second_Element) {
  return Join({&First_Element, &Second_Element});
}

std::string Build_Filename(const std::string& First_Element,
                           const std::string& Second_Element,
                           const std::string& Third_Element) {
  return Join({&First_Element, &Second_Element, &Third_Element});
}

std::string Build_Filename(const std::string& First_Element,
                           const std::string& Second_Element,
                           const std::string& Third_Element,
                           const std::string& Fourth_Element) {
  return Join(
      {&First_Element, &Second_Element, &Third_Element, &Fourth_Element});
}

std::string Build_Filename(const std::string& First_Element,
                           const std::string& Second_Element,
                           const std::string& Third_Element,
                           const std::string& Fourth_Element,
                           const std::string& Fifth_Element) {
  return Join({&First_Element, &Second_Element, &Third_Element, &Fourth_Element,
               &Fifth_Element});
}

bool File_Test(const std::string& File_Name, GFileTest Flags) {
  return Glib::Wrappers::g_file_test_utf8(File_Name.c_str(),
                                          static_cast<::GFileTest>(Flags)) != 0;
}

std::string Find_Program_In_Path(const std::string& Program) {
  const Owners::Text found(
      Glib::Wrappers::g_find_program_in_path_utf8(Program.c_str()));
  if (found.get() == nullptr) {
    return "";
  }
  return std::string(found.get());
}

std::string Get_Application_Name() {
  return Copy_Of(g_get_application_name(), "g_get_application_name");
}

std::string Get_Basename(const std::string& File_Name) {
  const Owners::Text base(g_path_get_basename(File_Name.c_str()));
  return Copy_Of(base.get(), "g_path_get_basename");
}

std::string Get_Current_Dir() {
  const Owners::Text current(Glib::Wrappers::g_get_current_dir_utf8());
  return Copy_Of(current.get(), "g_get_current_dir_utf8");
}

std::string Get_Dirname(const std::string& File_Name) {
  const Owners::Text directory(g_path_get_dirname(File_Name.c_str()));
  return Copy_Of(directory.get(), "g_path_get_dirname");
}

std::string Get_Prgname() { return Copy_Of(g_get_prgname(), "g_get_prgname"); }

// The root is the part of the name before the rest. GLib sees the name only
// up to its first NUL, and so does this: the root and the rest together
// give back the name up to that NUL.
std::string Get_Root(const std::string& File_Name) {
  const gchar* const rest = After_Root(File_Name);
  if (rest == nullptr) {
    Raise_No_Root();
  }
  return std::string(File_Name.c_str(), rest);
}

std::string Get_User_Special_Dir(User_Directory Directory) {
  return Copy_Of(g_get_user_special_dir(static_cast<GUserDirectory>(Directory)),
                 "g_get_user_special_dir");
}

bool Is_Absolute(const std::string& File_Name) {
  return g_path_is_absolute(File_Name.c_str()) != 0;
}

std::string Skip_Root(const std::string& File_Name) {
  const gchar* const rest = After_Root(File_Name);
  if (rest == nullptr) {
    Raise_No_Root();
  }
  return std::string(rest);
}

}
