// Gtk::Missed: the tree-path relations and the tree-view helpers.
// GUI thread only.
#include <algorithm>
#include <cstddef>
#include <span>
#include <type_traits>

#include "tolvering/runtime/errors.hpp"
#include "tolvering/toolkit_extensions/gtk_missed.hpp"
#include "toolkit_extensions/gtk_missed_cast.hpp"
#include "toolkit_extensions/gtk_missed_owners.hpp"

namespace Gtk::Missed {

namespace {

using Path = GtkTreePath*;

bool Is_Null(Path p) noexcept { return p == nullptr; }

bool Is_Null(const GtkTreeIter& i) noexcept {
  return i.stamp == 0 && i.user_data == nullptr && i.user_data2 == nullptr &&
         i.user_data3 == nullptr;
}

bool Same(const GtkTreeIter& l, const GtkTreeIter& r) noexcept {
  return l.stamp == r.stamp && l.user_data == r.user_data && l.user_data2 == r.user_data2 &&
         l.user_data3 == r.user_data3;
}

template <typename A_Row, typename B_Row>
inline constexpr bool Are_Paths = std::is_same_v<A_Row, Path> && std::is_same_v<B_Row, Path>;

GtkTreeModel* Required(GtkTreeModel* model) {
  if (model == nullptr) throw Runtime::Constraint_Error("null tree model");
  return model;
}

// The indices of a path, one per level from the top; empty at depth 0,
// whether or not the toolkit gives an index array there.
std::span<const gint> Indices_Of(Path p) {
  const gint depth = gtk_tree_path_get_depth(p);
  if (depth <= 0) return {};
  return {gtk_tree_path_get_indices(p), static_cast<std::size_t>(depth)};
}

// The toolkit's signatures take iterators by non-const pointer; ours are
// never changed, so it gets a copy.
Owners::Tree_Path Path_Of(GtkTreeModel* model, const GtkTreeIter& iter) {
  GtkTreeIter copy = iter;
  return Owners::Tree_Path(gtk_tree_model_get_path(Required(model), &copy));
}

// The parent of `child`; the null iterator when the model reports none
// (also if the model wrote to the receiving iterator before saying so).
GtkTreeIter Parent_Of(GtkTreeModel* model, const GtkTreeIter& child) {
  GtkTreeIter parent{};
  GtkTreeIter copy = child;
  if (gtk_tree_model_iter_parent(Required(model), &parent, &copy) == FALSE) return GtkTreeIter{};
  return parent;
}

// The paths of two rows for the path rules: a path is lent as it stands,
// an iterator becomes the path that the model makes, A's before B's; the
// made paths are freed in the same order.
template <typename A_Row, typename B_Row>
class Row_Paths {
 public:
  Row_Paths(GtkTreeModel* model, const A_Row& a, const B_Row& b)
      : made_a_(Make(model, a)), made_b_(Make(model, b)), a_(View(a, made_a_)),
        b_(View(b, made_b_)) {}
  Row_Paths(const Row_Paths&) = delete;
  Row_Paths& operator=(const Row_Paths&) = delete;
  ~Row_Paths() {
    made_a_.reset();
    made_b_.reset();
  }

  Path A() const noexcept { return a_; }
  Path B() const noexcept { return b_; }

 private:
  static Owners::Tree_Path Make(GtkTreeModel*, Path) { return {}; }
  static Owners::Tree_Path Make(GtkTreeModel* model, const GtkTreeIter& iter) {
    return Path_Of(model, iter);
  }
  static Path View(Path lent, const Owners::Tree_Path&) noexcept { return lent; }
  static Path View(const GtkTreeIter&, const Owners::Tree_Path& made) noexcept {
    return made.get();
  }

  Owners::Tree_Path made_a_;
  Owners::Tree_Path made_b_;
  Path a_;
  Path b_;
};

// Each relation below is one table: the tests on null rows, on the rows as
// passed; then, for two paths, the toolkit or the indices; otherwise the
// same table again on the rows' paths. A path that the model fails to make
// is thus taken for the root rather than handed on to the toolkit as null.

template <typename A_Row, typename B_Row>
Row_Order Compare_Rows(GtkTreeModel* model, const A_Row& a, const B_Row& b) {
  if (Is_Null(a)) return Is_Null(b) ? Row_Order::Equal : Row_Order::Before;
  if (Is_Null(b)) return Row_Order::After;
  if constexpr (Are_Paths<A_Row, B_Row>) {
    const gint order = gtk_tree_path_compare(a, b);
    if (order < 0) return Row_Order::Before;
    return order == 0 ? Row_Order::Equal : Row_Order::After;
  } else {
    const Row_Paths paths(model, a, b);
    return Compare_Rows(model, paths.A(), paths.B());
  }
}

template <typename A_Row, typename B_Row>
bool Is_In_Rows(GtkTreeModel* model, const A_Row& a, const B_Row& b) {
  if (Is_Null(a)) return false;
  if (Is_Null(b)) return true;
  if constexpr (Are_Paths<A_Row, B_Row>) {
    return gtk_tree_path_is_descendant(a, b) != FALSE;
  } else {
    const Row_Paths paths(model, a, b);
    return Is_In_Rows(model, paths.A(), paths.B());
  }
}

// The forms whose B is a path.
template <typename A_Row>
bool Is_Parent_Of_Path(GtkTreeModel* model, const A_Row& a, Path b) {
  if (Is_Null(b)) return false;
  if (Is_Null(a)) return gtk_tree_path_get_depth(b) == 1;
  if constexpr (std::is_same_v<A_Row, Path>) {
    const std::span<const gint> of_a = Indices_Of(a);
    const std::span<const gint> of_b = Indices_Of(b);
    return of_b.size() == of_a.size() + 1 && std::equal(of_a.begin(), of_a.end(), of_b.begin());
  } else {
    const Row_Paths paths(model, a, b);
    return Is_Parent_Of_Path(model, paths.A(), paths.B());
  }
}

// All forms but iterator/iterator, which compares parent iterators.
template <typename A_Row, typename B_Row>
bool Is_Sibling_Rows(GtkTreeModel* model, const A_Row& a, const B_Row& b) {
  if (Is_Null(b)) return Is_Null(a);
  if (Is_Null(a)) return false;
  if constexpr (Are_Paths<A_Row, B_Row>) {
    const std::span<const gint> of_a = Indices_Of(a);
    const std::span<const gint> of_b = Indices_Of(b);
    if (of_a.size() != of_b.size()) return false;
    if (of_a.size() < 2) return true;
    return std::equal(of_a.begin(), of_a.end() - 1, of_b.begin());
  } else {
    const Row_Paths paths(model, a, b);
    return Is_Sibling_Rows(model, paths.A(), paths.B());
  }
}

}

Row_Order Compare(GtkTreeModel* Model, GtkTreePath* A, GtkTreePath* B) {
  return Compare_Rows(Model, A, B);
}
Row_Order Compare(GtkTreeModel* Model, const GtkTreeIter& A, GtkTreePath* B) {
  return Compare_Rows(Model, A, B);
}
Row_Order Compare(GtkTreeModel* Model, GtkTreePath* A, const GtkTreeIter& B) {
  return Compare_Rows(Model, A, B);
}
Row_Order Compare(GtkTreeModel* Model, const GtkTreeIter& A, const GtkTreeIter& B) {
  return Compare_Rows(Model, A, B);
}

bool Is_In(GtkTreeModel* Model, GtkTreePath* A, GtkTreePath* B) { return Is_In_Rows(Model, A, B); }
bool Is_In(GtkTreeModel* Model, const GtkTreeIter& A, GtkTreePath* B) {
  return Is_In_Rows(Model, A, B);
}
bool Is_In(GtkTreeModel* Model, GtkTreePath* A, const GtkTreeIter& B) {
  return Is_In_Rows(Model, A, B);
}
bool Is_In(GtkTreeModel* Model, const GtkTreeIter& A, const GtkTreeIter& B) {
  return Is_In_Rows(Model, A, B);
}

bool Is_Parent(GtkTreeModel* Model, GtkTreePath* A, GtkTreePath* B) {
  return Is_Parent_Of_Path(Model, A, B);
}
bool Is_Parent(GtkTreeModel* Model, const GtkTreeIter& A, GtkTreePath* B) {
  return Is_Parent_Of_Path(Model, A, B);
}

// The root A is B's parent when the model gives B no parent.
bool Is_Parent(GtkTreeModel* Model, GtkTreePath* A, const GtkTreeIter& B) {
  if (Is_Null(B)) return false;
  if (Is_Null(A)) return Is_Null(Parent_Of(Model, B));
  const Row_Paths paths(Model, A, B);
  return Is_Parent_Of_Path(Model, paths.A(), paths.B());
}

// Unlike the other forms, the root A counts as the parent of every row.
bool Is_Parent(GtkTreeModel* Model, const GtkTreeIter& A, const GtkTreeIter& B) {
  if (Is_Null(B)) return false;
  if (Is_Null(A)) return true;
  return Same(Parent_Of(Model, B), A);
}

bool Is_Sibling(GtkTreeModel* Model, GtkTreePath* A, GtkTreePath* B) {
  return Is_Sibling_Rows(Model, A, B);
}
bool Is_Sibling(GtkTreeModel* Model, const GtkTreeIter& A, GtkTreePath* B) {
  return Is_Sibling_Rows(Model, A, B);
}
bool Is_Sibling(GtkTreeModel* Model, GtkTreePath* A, const GtkTreeIter& B) {
  return Is_Sibling_Rows(Model, A, B);
}
bool Is_Sibling(GtkTreeModel* Model, const GtkTreeIter& A, const GtkTreeIter& B) {
  if (Is_Null(B)) return Is_Null(A);
  if (Is_Null(A)) return false;
  const GtkTreeIter parent_of_b = Parent_Of(Model, B);
  const GtkTreeIter parent_of_a = Parent_Of(Model, A);
  return Same(parent_of_a, parent_of_b);
}

gint Get_Row_No(GtkTreeModel*, GtkTreePath* Path) {
  if (Path == nullptr) return -1;
  const std::span<const gint> indices = Indices_Of(Path);
  return indices.empty() ? -1 : indices.back();
}

// The iterator goes to the model as it is, the null iterator included.
gint Get_Row_No(GtkTreeModel* Model, const GtkTreeIter& Iter) {
  const Owners::Tree_Path path = Path_Of(Model, Iter);
  return path ? Get_Row_No(Model, path.get()) : -1;
}

GdkRectangle Get_Background_Area(GtkTreeView* Tree_View, GtkTreePath* Path,
                                 GtkTreeViewColumn* Column) {
  GdkRectangle area{};
  gtk_tree_view_get_background_area(Tree_View, Path, Column, &area);
  return area;
}

// The first word of the value's data is its pointer for both the pointer
// and the object types, whose pointers are read alike. A value of another
// fundamental type holds no pointer there, or one to something that is no
// instance (an integer, a string, a boxed record): checking that as an
// object would dereference it, so such a value is refused before its data
// is read.
GtkTreeViewColumn* Get_Column(const GValue& Value) {
  const GType fundamental = G_TYPE_FUNDAMENTAL(G_VALUE_TYPE(&Value));
  if (fundamental != G_TYPE_POINTER && fundamental != G_TYPE_OBJECT) {
    throw Runtime::Constraint_Error("Get_Column: the value is of neither pointer nor object type");
  }
  const gpointer held = Value.data[0].v_pointer;
  if (held == nullptr) return nullptr;
  if (!GTK_IS_TREE_VIEW_COLUMN(held)) {
    throw Runtime::Constraint_Error("Get_Column: the value holds no tree-view column");
  }
  return Checked_Cast<GtkTreeViewColumn>(held);
}

gint Get_Column_No(GtkTreeView* Tree_View, GtkTreeViewColumn* Column) {
  if (Tree_View == nullptr) throw Runtime::Constraint_Error("Get_Column_No: null tree view");
  for (gint index = 0; index < G_MAXINT; ++index) {
    GtkTreeViewColumn* const at_index = gtk_tree_view_get_column(Tree_View, index);
    if (at_index == nullptr) return -1;
    if (at_index == Column) return index;
  }
  return -1;
}

void Get_Visible_Range(GtkTreeView* Tree_View, GtkTreePath*& Start_Path,
                       GtkTreePath*& End_Path) {
  Start_Path = nullptr;
  End_Path = nullptr;
  if (!gtk_widget_get_realized(Checked_Cast<GtkWidget>(Tree_View))) return;
  GtkTreePath* first = nullptr;
  GtkTreePath* last = nullptr;
  const gboolean found = gtk_tree_view_get_visible_range(Tree_View, &first, &last);
  // The toolkit may have made one path before it gave up on the other.
  Owners::Tree_Path first_owned(first);
  Owners::Tree_Path last_owned(last);
  if (found == FALSE) return;
  Start_Path = first_owned.release();
  End_Path = last_owned.release();
}

}
