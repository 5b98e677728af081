// Gtk::Missed: small utilities that the toolkit lacks: file names and
// special directories, tree-path relations, resource-file styles, widget
// and object helpers, and the log domain of the library.
// GUI thread only, unless an operation says otherwise.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>

namespace Gtk::Missed {

// ---- Widget, style and object helpers ----------------------------------

// The log domain under which the router logs failed asynchronous messages.
inline constexpr char Tolvering_Domain[] = "Tolvering+";

// Register `Style` with the toolkit's resource-file machinery for the
// widgets whose class hierarchy, class path or name path matches `Pattern`
// (the toolkit's pattern syntax). The registration holds a reference of its
// own to `Style` for the rest of the process, so the caller may drop its
// reference. Widgets pick the style up when their style is next looked up.
void Add_Class_Style(GtkRcStyle* Style, const std::string& Pattern);
void Add_Widget_Class_Style(GtkRcStyle* Style, const std::string& Pattern);
void Add_Widget_Name_Style(GtkRcStyle* Style, const std::string& Pattern);

// Removes every (non-internal) child from `Container`. A child that only
// the container held is destroyed by its removal.
// Throws Runtime::Constraint_Error for a null container.
void Erase(GtkContainer* Container);

// Whether `Element` is a direct child of `Container`; grandchildren and the
// container itself are not. Throws Runtime::Constraint_Error when either
// argument is null.
bool Is_In(GtkContainer* Container, GtkWidget* Element);

// Whether type `Derived` is `Ancestor` or derives from it (a type is a
// descendant of itself; interfaces count as the toolkit counts them).
bool Is_A(GType Derived, GType Ancestor);

// The current size of `Window`, as gtk_window_get_size reports it.
void Get_Size(GtkWindow* Window, gint& Width, gint& Height);

// The UTF-8 text of the character of `Key_Val`, 1 to 6 bytes; a key value
// without a character gives one NUL character, never an empty text.
std::string Keyval_To_UTF8(guint Key_Val);

// Sets the float property `Name` (NUL-terminated) of `Object` to `Value`.
// Throws Runtime::Constraint_Error for a NaN or an infinity, leaving the
// property untouched. An unknown name or a property of another type is
// left to the toolkit's own diagnostics.
void Set_Property(GObject* Object, const char* Name, float Value);

// ---- Tree-path relations -------------------------------------------------
//
// A row is given as a tree path or as an iterator of `Model`. A null path
// and the null iterator, GtkTreeIter{} (all four fields zero), both stand
// for the root, the invisible parent of the top-level rows. Paths and
// iterators are never kept or changed; the paths made on the way are freed
// before return. Each relation first makes the tests on null rows of its
// table and consults `Model` only where they do not settle the answer, so
// `Model` may be null for paths alone; where the model must be asked, a
// null `Model` throws Runtime::Constraint_Error. Rows that do not belong to
// the model go to the toolkit as they are.

enum class Row_Order { Before, Equal, After };

// The order of A relative to B in a depth-first walk; the root comes first.
Row_Order Compare(GtkTreeModel* Model, GtkTreePath* A, GtkTreePath* B);
Row_Order Compare(GtkTreeModel* Model, const GtkTreeIter& A, GtkTreePath* B);
Row_Order Compare(GtkTreeModel* Model, GtkTreePath* A, const GtkTreeIter& B);
Row_Order Compare(GtkTreeModel* Model, const GtkTreeIter& A, const GtkTreeIter& B);

// Whether A lies strictly inside B's subtree: every row is inside the root,
// the root is inside nothing, no row is inside itself.
bool Is_In(GtkTreeModel* Model, GtkTreePath* A, GtkTreePath* B);
bool Is_In(GtkTreeModel* Model, const GtkTreeIter& A, GtkTreePath* B);
bool Is_In(GtkTreeModel* Model, GtkTreePath* A, const GtkTreeIter& B);
bool Is_In(GtkTreeModel* Model, const GtkTreeIter& A, const GtkTreeIter& B);

// Whether A is B's immediate parent; the root B has no parent. For the root
// A, the first three forms answer whether B is a top-level row, while the
// iterator/iterator form answers true for every B that is not the root.
bool Is_Parent(GtkTreeModel* Model, GtkTreePath* A, GtkTreePath* B);
bool Is_Parent(GtkTreeModel* Model, const GtkTreeIter& A, GtkTreePath* B);
bool Is_Parent(GtkTreeModel* Model, GtkTreePath* A, const GtkTreeIter& B);
bool Is_Parent(GtkTreeModel* Model, const GtkTreeIter& A, const GtkTreeIter& B);

// Whether A and B have the same parent; a row is its own sibling, the root
// is a sibling of the root only.
bool Is_Sibling(GtkTreeModel* Model, GtkTreePath* A, GtkTreePath* B);
bool Is_Sibling(GtkTreeModel* Model, const GtkTreeIter& A, GtkTreePath* B);
bool Is_Sibling(GtkTreeModel* Model, GtkTreePath* A, const GtkTreeIter& B);
bool Is_Sibling(GtkTreeModel* Model, const GtkTreeIter& A, const GtkTreeIter& B);

// The row's 0-based position among its siblings, -1 for the root (a null or
// empty path). The path form does not consult `Model`; the iterator form
// always does, and -1 is also its answer when the model gives no path.
gint Get_Row_No(GtkTreeModel* Model, GtkTreePath* Path);
gint Get_Row_No(GtkTreeModel* Model, const GtkTreeIter& Iter);

// The background rectangle of the cell at `Path` and `Column`, as
// gtk_tree_view_get_background_area fills it; either may be null.
GdkRectangle Get_Background_Area(GtkTreeView* Tree_View, GtkTreePath* Path,
                                 GtkTreeViewColumn* Column);

// The tree-view column whose pointer `Value` holds, a value of pointer or
// of object type; null for a null pointer. Throws Runtime::Constraint_Error
// for a value of any other fundamental type (an integer, a string, an
// interface, an unset value) and when the object is not a tree-view column.
GtkTreeViewColumn* Get_Column(const GValue& Value);

// The 0-based position of `Column` in `Tree_View`, -1 when the view does
// not hold it. Throws Runtime::Constraint_Error for a null tree view.
gint Get_Column_No(GtkTreeView* Tree_View, GtkTreeViewColumn* Column);

// The first and the last visible row of `Tree_View`; both null when the
// view is not realized or shows no rows. The caller owns the paths and
// frees each that is not null with gtk_tree_path_free.
void Get_Visible_Range(GtkTreeView* Tree_View, GtkTreePath*& Start_Path,
                       GtkTreePath*& End_Path);

// ---- File-name and directory utilities ------------------------------------
//
// UTF-8 forms of GLib's functions for file names, the search path, the
// current directory, the user's special directories and the application's
// names. Any thread: they keep no state and take no lock, so a call is as
// safe as the GLib function that it reaches.
//
// Texts are UTF-8; their bytes reach GLib and come back unchecked and
// unconverted. GLib reads each argument as a C text, up to its first NUL
// character, so a text that holds a NUL stands for its part before that NUL,
// alike in every operation: Get_Root and Skip_Root of "/usr\0x" are "/" and
// "usr". Every text result is a new text owned by the caller.

// The user's special directories, in GLib's order: the position is GLib's
// GUserDirectory value.
enum User_Directory : int {
  User_Directory_Desktop,
  User_Directory_Documents,
  User_Directory_Download,
  User_Directory_Music,
  User_Directory_Pictures,
  User_Directory_Public_Share,
  User_Directory_Templates,
  User_Directory_Videos,
};

// A set of GLib's file-test flags, combined with | and passed unchanged.
using GFileTest = std::uint32_t;
inline constexpr GFileTest File_Test_Is_Regular = 1;
inline constexpr GFileTest File_Test_Is_Symlink = 2;
inline constexpr GFileTest File_Test_Is_Dir = 4;
inline constexpr GFileTest File_Test_Is_Executable = 8;
inline constexpr GFileTest File_Test_Exists = 16;

// The parts joined into one file name by g_build_filenamev, in argument
// order; separators and empty parts follow GLib's rules alone.
// Runtime::Dereference_Error should GLib answer null.
std::string Build_Filename(const std::string& First_Element,
                           const std::string& Second_Element);
std::string Build_Filename(const std::string& First_Element,
                           const std::string& Second_Element,
                           const std::string& Third_Element);
std::string Build_Filename(const std::string& First_Element,
                           const std::string& Second_Element,
                           const std::string& Third_Element,
                           const std::string& Fourth_Element);
std::string Build_Filename(const std::string& First_Element,
                           const std::string& Second_Element,
                           const std::string& Third_Element,
                           const std::string& Fourth_Element,
                           const std::string& Fifth_Element);

// True when g_file_test answers non-zero: the file passes any one of the
// tests in Flags.
bool File_Test(const std::string& File_Name, GFileTest Flags);

// The full name under which Program is found on the search path; "" when
// it is not found.
std::string Find_Program_In_Path(const std::string& Program);

// The application's name (GLib falls back to the program's name).
// Runtime::Dereference_Error while GLib has neither.
std::string Get_Application_Name();

// The last component of File_Name, as g_path_get_basename gives it.
std::string Get_Basename(const std::string& File_Name);

std::string Get_Current_Dir();

// The directory part of File_Name, as g_path_get_dirname gives it.
std::string Get_Dirname(const std::string& File_Name);

// The program's name. Runtime::Dereference_Error while none is set (the
// toolkit's initialisation sets one).
std::string Get_Prgname();

// The root of File_Name ("/" for "/usr/lib"); Get_Root followed by
// Skip_Root gives the name back. Runtime::Use_Error for a name without a
// root: a relative name or "".
std::string Get_Root(const std::string& File_Name);

// The file name of the user's special directory. Runtime::Dereference_Error
// when GLib knows none for it.
std::string Get_User_Special_Dir(User_Directory Directory);

// True when File_Name is absolute.
bool Is_Absolute(const std::string& File_Name);

// File_Name after its root ("usr/lib" for "/usr/lib", "" for "/").
// Runtime::Use_Error for a name without a root: a relative name or "".
std::string Skip_Root(const std::string& File_Name);

}
