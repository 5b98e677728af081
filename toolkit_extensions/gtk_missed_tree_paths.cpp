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

bool Is_Null(Path P) noexcept { return P == nullptr; }

bool Is_Null(const GtkTreeIter& I) noexcept {
  return I.stamp == 0 && I.user_data == nullptr && I.user_data2 == nullptr &&
         I.user_data3 == nullptr;
}

bool Same(const GtkTreeIter& L, const GtkTreeIter& R) noexcept {
  return L.stamp == R.stamp && L.user_data == R.user_data && L.user_data2 == R.user_data2 &&
         L.user_data3 == R.user_data3;
}

template <typename A_Row, typename B_Row>
inline constexpr bool Are_Paths = std::is_same_v<A_Row, Path> && std::is_same_v<B_Row, Path>;

GtkTreeModel* Required(GtkTreeModel* Model) {
  if (Model == nullptr) throw Runtime::Constraint_Error("null tree model");
  return Model;
}

// The indices of a path, one per level from the top; empty at depth 0,
// whether or not the toolkit gives an index array there.
std::span<const gint> Indices_Of(Path P) {
  const gint Depth = gtk_tree_path_get_depth(P);
  if (Depth <= 0) return {};
  return {gtk_tree_path_get_indices(P), static_cast<std::size_t>(Depth)};
}

// The toolkit's signatures take iterators by non-const pointer; ours are
// never changed, so it gets a copy.
Owners::Tree_Path Path_Of(GtkTreeModel* Model, const GtkTreeIter& Iter) {
  GtkTreeIter Copy = Iter;
  return Owners::Tree_Path(gtk_tree_model_get_path(Required(Model), &Copy));
}

// The parent of `Child`; the null iterator when the model reports none
// (also if the model wrote to the receiving iterator before saying so).
GtkTreeIter Parent_Of(GtkTreeModel* Model, const GtkTreeIter& Child) {
  GtkTreeIter Parent{};
  GtkTreeIter Copy = Child;
  if (gtk_tree_model_iter_parent(Required(Model), &Parent, &Copy) == FALSE) return GtkTreeIter{};
  return Parent;
}

// The paths of two rows for the path rules: a path is lent as it stands,
// an iterator becomes the path that the model makes, A's before B's; the
// made paths are freed in the same order.
template <typename A_Row, typename B_Row>
class Row_Paths {
 public:
  Row_Paths(GtkTreeModel* Model, const A_Row& A, const B_Row& B)
      : made_a_(Make(Model, A)), made_b_(Make(Model, B)), a_(View(A, made_a_)),
        b_(View(B, made_b_)) {}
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
  static Owners::Tree_Path Make(GtkTreeModel* Model, const GtkTreeIter& Iter) {
    return Path_Of(Model, Iter);
  }
  static Path View(Path Lent, const Owners::Tree_Path&) noexcept { return Lent; }
  static Path View(const GtkTreeIter&, const Owners::Tree_Path& Made) noexcept {
    return Made.get();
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
Row_Order Compare_Rows(GtkTreeModel* Model, const A_Row& A, const B_Row& B) {
  if (Is_Null(A)) return Is_Null(B) ? Row_Order::Equal : Row_Order::Before;
  if (Is_Null(B)) return Row_Order::After;
  if constexpr (Are_Paths<A_Row, B_Row>) {
    const gint Order = gtk_tree_path_compare(A, B);
    if (Order < 0) return Row_Order::Before;
    return Order == 0 ? Row_Order::Equal : Row_Order::After;
  } else {
    const Row_Paths Paths(Model, A, B);
    return Compare_Rows(Model, Paths.A(), Paths.B());
  }
}

template <typename A_Row, typename B_Row>
bool Is_In_Rows(GtkTreeModel* Model, const A_Row& A, const B_Row& B) {
  if (Is_Null(A)) return false;
  if (Is_Null(B)) return true;
  if constexpr (Are_Paths<A_Row, B_Row>) {
    return gtk_tree_path_is_descendant(A, B) != FALSE;
  } else {
    const Row_Paths Paths(Model, A, B);
    return Is_In_Rows(Model, Paths.A(), Paths.B());
  }
}

// The forms whose B is a path.
template <typename A_Row>
bool Is_Parent_Of_Path(GtkTreeModel* Model, const A_Row& A, Path B) {
  if (Is_Null(B)) return false;
  if (Is_Null(A)) return gtk_tree_path_get_depth(B) == 1;
  if constexpr (std::is_same_v<A_Row, Path>) {
    const std::span<const gint> Of_A = Indices_Of(A);
    const std::span<const gint> Of_B = Indices_Of(B);
    return Of_B.size() == Of_A.size() + 1 && std::equal(Of_A.begin(), Of_A.end(), Of_B.begin());
  } else {
    const Row_Paths Paths(Model, A, B);
    return Is_Parent_Of_Path(Model, Paths.A(), Paths.B());
  }
}

// All forms but iterator/iterator, which compares parent iterators.
template <typename A_Row, typename B_Row>
bool Is_Sibling_Rows(GtkTreeModel* Model, const A_Row& A, const B_Row& B) {
  if (Is_Null(B)) return Is_Null(A);
  if (Is_Null(A)) return false;
  if constexpr (Are_Paths<A_Row, B_Row>) {
    const std::span<const gint> Of_A = Indices_Of(A);
    const std::span<const gint> Of_B = Indices_Of(B);
    if (Of_A.size() != Of_B.size()) return false;
    if (Of_A.size() < 2) return true;
    return std::equal(Of_A.begin(), Of_A.end() - 1, Of_B.begin());
  } else {
    const Row_Paths Paths(Model, A, B);
    return Is_Sibling_Rows(Model, Paths.A(), Paths.B());
  }
}

}  // namespace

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
  const Row_Paths Paths(Model, A, B);
  return Is_Parent_Of_Path(Model, Paths.A(), Paths.B());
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
  const GtkTreeIter Parent_Of_B = Parent_Of(Model, B);
  const GtkTreeIter Parent_Of_A = Parent_Of(Model, A);
  return Same(Parent_Of_A, Parent_Of_B);
}

gint Get_Row_No(GtkTreeModel*, GtkTreePath* Path) {
  if (Path == nullptr) return -1;
  const std::span<const gint> Indices = Indices_Of(Path);
  return Indices.empty() ? -1 : Indices.back();
}

// The iterator goes to the model as it is, the null iterator included.
gint Get_Row_No(GtkTreeModel* Model, const GtkTreeIter& Iter) {
  const Owners::Tree_Path Path = Path_Of(Model, Iter);
  return Path ? Get_Row_No(Model, Path.get()) : -1;
}

GdkRectangle Get_Background_Area(GtkTreeView* Tree_View, GtkTreePath* Path,
                                 GtkTreeViewColumn* Column) {
  GdkRectangle Area{};
  gtk_tree_view_get_background_area(Tree_View, Path, Column, &Area);
  return Area;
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
  for (gint Index = 0; Index < G_MAXINT; ++Index) {
    GtkTreeViewColumn* const At_Index = gtk_tree_view_get_column(Tree_View, Index);
    if (At_Index == nullptr) return -1;
    if (At_Index == Column) return Index;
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

}  // namespace Gtk::Missed
