// Tree-path relations and tree-view helpers of Gtk::Missed, on a real tree
// store; every relation runs in its four forms (path/path, iterator/path,
// path/iterator, iterator/iterator), a null row standing for the root.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tolvering/runtime/errors.hpp"
#include "tests/support/main_loop.hpp"
#include "tolvering/toolkit_extensions/gtk_missed.hpp"
#include "toolkit_extensions/gtk_missed_owners.hpp"

namespace {

namespace Missed = Gtk::Missed;
namespace Owners = Gtk::Missed::Owners;
using Missed::Row_Order;
using Window_Owner = Owners::Owner<GtkWidget, gtk_widget_destroy>;

// The answer of one relation in forms 1 to 4.
template <typename Result>
using Four = std::array<Result, 4>;

// The rows of the store, as path strings:
//   0 .. 5                top level
//   0:0 .. 0:5            children of 0; 0:3 has 0:3:0 and 0:3:1
//   1:0, 1:1              children of 1
//   2:0 .. 2:7            children of 2
class Tree_Paths : public testing::Test {
 protected:
  Tree_Paths() : store_(gtk_tree_store_new(1, G_TYPE_STRING)) {
    // Indexed by top-level row, so row 2 gets eight children and rows 3 to 5 get none.
    const int children_of_top[] = {6, 2, 8, 0, 0, 0};
    for (int top = 0; top < 6; ++top) {
      // Iterators of a GtkTreeStore stay valid while rows are added, so `row` can serve as the
      // parent throughout the inner loop.
      GtkTreeIter row = Append(nullptr, std::to_string(top));
      for (int child = 0; child < children_of_top[top]; ++child) {
        const std::string name = std::to_string(top) + ":" + std::to_string(child);
        GtkTreeIter child_row = Append(&row, name);
        if (name == "0:3") {
          Append(&child_row, "0:3:0");
          Append(&child_row, "0:3:1");
        }
      }
    }
  }

  // A borrowed pointer: the store remains owned by the fixture, so callers must not unreference
  // it.
  GtkTreeModel* Model() const { return GTK_TREE_MODEL(store_.get()); }

  // The row at `where` ("0:3:1"); nullptr gives the root.
  static Owners::Tree_Path Path(const char* where) {
    // The root is an owner holding null here, which differs from a path of depth zero made by
    // gtk_tree_path_new. Tests that need the latter build it themselves.
    return Owners::Tree_Path(where == nullptr ? nullptr : gtk_tree_path_new_from_string(where));
  }
  // A zeroed iterator stands for the root. The check is an EXPECT because the fatal ASSERT form
  // cannot be used in a function that returns a value.
  GtkTreeIter Iter(const char* where) const {
    GtkTreeIter row{};
    if (where != nullptr) {
      EXPECT_TRUE(gtk_tree_model_get_iter_from_string(Model(), &row, where)) << where;
    }
    return row;
  }

  // `Relation` in its four forms on the rows A and B, asking `on_model`.
  template <typename Relation>
  auto In_All_Forms(Relation of, GtkTreeModel* on_model, const char* a, const char* b) const {
    // The owners keep both paths alive for the calls below, which get bare pointers. The iterators
    // come from the fixture's own store even when `on_model` is null, so a test can pair real rows
    // with a null model.
    const Owners::Tree_Path path_a = Path(a);
    const Owners::Tree_Path path_b = Path(b);
    const GtkTreeIter iter_a = Iter(a);
    const GtkTreeIter iter_b = Iter(b);
    // The element type follows from the relation: Row_Order for Compare and bool for the others.
    // The order of the results is that of forms 1 to 4, and expected arrays rely on it: path/path,
    // iterator/path, path/iterator, iterator/iterator.
    return Four<decltype(of(on_model, path_a.get(), path_b.get()))>{
        of(on_model, path_a.get(), path_b.get()), of(on_model, iter_a, path_b.get()),
        of(on_model, path_a.get(), iter_b), of(on_model, iter_a, iter_b)};
  }

 private:
  // A null parent appends at the top level. The new iterator is returned by value so that the
  // caller can pass its address as the parent of further rows. The store copies the text, and -1
  // ends the list of column and value pairs.
  GtkTreeIter Append(GtkTreeIter* parent, const std::string& name) {
    GtkTreeIter row{};
    gtk_tree_store_append(store_.get(), &row, parent);
    gtk_tree_store_set(store_.get(), &row, 0, name.c_str(), -1);
    return row;
  }

  // Takes over the reference that gtk_tree_store_new returns.
  Owners::Ref<GtkTreeStore> store_;
};

// An overloaded function cannot be passed as a template argument by name. These wrappers put off
// the choice of overload until In_All_Forms calls them with a path or an iterator in each
// position.
const auto Compare = [](auto&&... args) { return Missed::Compare(args...); };
const auto Is_In = [](auto&&... args) { return Missed::Is_In(args...); };
const auto Is_Parent = [](auto&&... args) { return Missed::Is_Parent(args...); };
const auto Is_Sibling = [](auto&&... args) { return Missed::Is_Sibling(args...); };

// GTK gives a null text for a path of depth zero, and building a std::string from null is
// undefined, so "null" is put in its place.
std::string Text_Of(GtkTreePath* row) {
  const Owners::Text text(gtk_tree_path_to_string(row));
  return text ? text.get() : "null";
}

// Names both rows in a failure message. Null pointers need the same replacement here, since they
// stand for the root in the case tables.
std::string Label(const char* a, const char* b) {
  return std::string("A = ") + (a ? a : "null") + ", B = " + (b ? b : "null");
}

struct Order_Case {
  const char* a;
  const char* b;
  Row_Order expected;
};

// The first index that differs decides, so "0:3:1" comes before "1" because 0 is less than 1. When
// one path is the beginning of the other, the shorter comes first: "0" is before "0:1".
TEST_F(Tree_Paths, CompareOrdersRowsDepthFirstWithTheRootFirst) {
  const Order_Case cases[] = {
      {"0:3", "0:3", Row_Order::Equal},   {"0", "0:1", Row_Order::Before},
      {"1", "0:5", Row_Order::After},     {"0:1", "0", Row_Order::After},
      {"0:3:1", "1", Row_Order::Before},  {"0:3:1", "0:3:0", Row_Order::After},
      {nullptr, "0", Row_Order::Before},  {"2:7", nullptr, Row_Order::After},
      {nullptr, nullptr, Row_Order::Equal},
  };
  for (const Order_Case& c : cases) {
    const Row_Order e = c.expected;
    // The parentheses around the braced array are needed because the preprocessor would otherwise
    // split the macro's arguments at its commas.
    EXPECT_EQ(In_All_Forms(Compare, Model(), c.a, c.b), (Four<Row_Order>{e, e, e, e}))
        << Label(c.a, c.b);
  }
}

// Form 4 has its own expected value because Is_Parent answers differently there when A is the
// root. For the other relations both values are equal.
struct Relation_Case {
  const char* a;
  const char* b;
  bool forms_1_to_3;
  bool form_4;
};

void Expect_Relation(const Four<bool>& got, const Relation_Case& c) {
  const bool e = c.forms_1_to_3;
  EXPECT_EQ(got, (Four<bool>{e, e, e, c.form_4})) << Label(c.a, c.b);
}

// A row is not inside itself, and neither is the root. The root does contain rows at any depth,
// such as "0:3:1".
TEST_F(Tree_Paths, IsInMeansStrictlyInsideTheSubtree) {
  const Relation_Case cases[] = {
      {"0:1", "0", true, true},          {"0:3:1", "0", true, true},
      {"0", "0:1", false, false},        {"0:3", "0:3", false, false},
      {"1:1", "0", false, false},        {"0:3:1", nullptr, true, true},
      {"5", nullptr, true, true},        {nullptr, "0", false, false},
      {nullptr, nullptr, false, false},
  };
  for (const Relation_Case& c : cases) Expect_Relation(In_All_Forms(Is_In, Model(), c.a, c.b), c);
}

// The iterator/iterator form takes the root for the parent of every row.
TEST_F(Tree_Paths, IsParentMeansTheImmediateParent) {
  // The pairs of the root with "2:0" and "0:3:1" show the difference between the forms. Forms 1 to
  // 3 accept only a top-level B as a child of the root, whereas form 4 accepts these deeper rows
  // too. For "2" the two rules agree.
  const Relation_Case cases[] = {
      {"0", "0:3", true, true},          {"0:3", "0:3:1", true, true},
      {"0", "0:3:1", false, false},      {"1", "0:3", false, false},
      {"0:3", "0:3", false, false},      {nullptr, "2", true, true},
      {nullptr, "2:0", false, true},     {nullptr, "0:3:1", false, true},
      {"0", nullptr, false, false},      {nullptr, nullptr, false, false},
  };
  for (const Relation_Case& c : cases) {
    Expect_Relation(In_All_Forms(Is_Parent, Model(), c.a, c.b), c);
  }
}

TEST_F(Tree_Paths, AnEmptyPathIsTheParentOfTheTopLevelRows) {
  const Owners::Tree_Path empty(gtk_tree_path_new());
  // The path from Path("2") is a temporary that lives until the end of the statement, so the
  // pointer taken from it is valid during the call.
  EXPECT_TRUE(Missed::Is_Parent(Model(), empty.get(), Path("2").get()));
  EXPECT_FALSE(Missed::Is_Parent(Model(), empty.get(), Path("2:0").get()));
}

TEST_F(Tree_Paths, IsSiblingMeansTheSameParent) {
  // A row counts as its own sibling, and so does the root. Equal depth is not enough: "0:1" and
  // "1:1" have different parents.
  const Relation_Case cases[] = {
      {"0:1", "0:4", true, true},        {"0:1", "1:1", false, false},
      {"3", "5", true, true},            {"0:3", "0:3", true, true},
      {"0:3:0", "0:3:1", true, true},    {"0", "0:1", false, false},
      {"0:3:1", "2:1", false, false},    {nullptr, nullptr, true, true},
      {nullptr, "0", false, false},      {"0", nullptr, false, false},
  };
  for (const Relation_Case& c : cases) {
    Expect_Relation(In_All_Forms(Is_Sibling, Model(), c.a, c.b), c);
  }
}

// Where the tests on null rows settle the answer, the model is not asked.
TEST_F(Tree_Paths, ANullModelDoesNotMatterWhenNullRowsSettleTheAnswer) {
  const Order_Case orders[] = {
      {nullptr, nullptr, Row_Order::Equal},
      {nullptr, "0", Row_Order::Before},
      {"0:1", nullptr, Row_Order::After},
  };
  // The rows with a name still give real paths and iterators; it is the null on the other side
  // that makes them irrelevant to the answer.
  for (const Order_Case& c : orders) {
    const Row_Order e = c.expected;
    EXPECT_EQ(In_All_Forms(Compare, nullptr, c.a, c.b), (Four<Row_Order>{e, e, e, e}))
        << Label(c.a, c.b);
  }
  const Relation_Case is_in_cases[] = {{nullptr, "0", false, false}, {"0:1", nullptr, true, true}};
  for (const Relation_Case& c : is_in_cases) {
    Expect_Relation(In_All_Forms(Is_In, nullptr, c.a, c.b), c);
  }
  const Relation_Case is_sibling_cases[] = {{nullptr, nullptr, true, true},
                                            {"0", nullptr, false, false},
                                            {nullptr, "0", false, false}};
  for (const Relation_Case& c : is_sibling_cases) {
    Expect_Relation(In_All_Forms(Is_Sibling, nullptr, c.a, c.b), c);
  }
  // Is_Parent: a null B settles every form; a null A settles all but form 3,
  // which must ask the model for B's parent.
  EXPECT_EQ(In_All_Forms(Is_Parent, nullptr, "0", nullptr), (Four<bool>{false, false, false, false}));
  // The cast gives the null a type, so the path overload is chosen. This is form 1: "2:0" is not a
  // top-level row, so the root is not its immediate parent.
  EXPECT_FALSE(Missed::Is_Parent(nullptr, static_cast<GtkTreePath*>(nullptr), Path("2:0").get()));
  // Form 2 with the root as a zeroed iterator; B is a path, so its depth is known without a model.
  EXPECT_TRUE(Missed::Is_Parent(nullptr, GtkTreeIter{}, Path("2").get()));
  // Form 4 accepts the root as parent even of "2:0", and therefore has no need to look B up.
  EXPECT_TRUE(Missed::Is_Parent(nullptr, GtkTreeIter{}, Iter("2:0")));
  // Form 3 has B as an iterator, whose depth can only be learnt from the model, so the null model
  // raises even for the top-level row "2".
  EXPECT_THROW(Missed::Is_Parent(nullptr, static_cast<GtkTreePath*>(nullptr), Iter("2")),
               Runtime::Constraint_Error);
}

// Two paths never need the model; every form with an iterator does.
TEST_F(Tree_Paths, ANullModelRaisesConstraintErrorWhereItMustBeAsked) {
  // A is a child of B, so the four answers on paths differ from what a default result would give:
  // After and true for the first two, false for the others.
  const Owners::Tree_Path a = Path("0:1");
  const Owners::Tree_Path b = Path("0");
  const GtkTreeIter iter_a = Iter("0:1");
  const GtkTreeIter iter_b = Iter("0");

  EXPECT_EQ(Missed::Compare(nullptr, a.get(), b.get()), Row_Order::After);
  EXPECT_TRUE(Missed::Is_In(nullptr, a.get(), b.get()));
  EXPECT_FALSE(Missed::Is_Parent(nullptr, a.get(), b.get()));
  EXPECT_FALSE(Missed::Is_Sibling(nullptr, a.get(), b.get()));

  // Neither iterator is the zeroed one, so no shortcut for the root applies and the model has to
  // be asked. The calls below cover the four relations in their three forms with an iterator.
  EXPECT_THROW(Missed::Compare(nullptr, iter_a, b.get()), Runtime::Constraint_Error);
  EXPECT_THROW(Missed::Compare(nullptr, a.get(), iter_b), Runtime::Constraint_Error);
  EXPECT_THROW(Missed::Compare(nullptr, iter_a, iter_b), Runtime::Constraint_Error);
  EXPECT_THROW(Missed::Is_In(nullptr, iter_a, b.get()), Runtime::Constraint_Error);
  EXPECT_THROW(Missed::Is_In(nullptr, a.get(), iter_b), Runtime::Constraint_Error);
  EXPECT_THROW(Missed::Is_In(nullptr, iter_a, iter_b), Runtime::Constraint_Error);
  EXPECT_THROW(Missed::Is_Parent(nullptr, iter_a, b.get()), Runtime::Constraint_Error);
  EXPECT_THROW(Missed::Is_Parent(nullptr, a.get(), iter_b), Runtime::Constraint_Error);
  EXPECT_THROW(Missed::Is_Parent(nullptr, iter_a, iter_b), Runtime::Constraint_Error);
  EXPECT_THROW(Missed::Is_Sibling(nullptr, iter_a, b.get()), Runtime::Constraint_Error);
  EXPECT_THROW(Missed::Is_Sibling(nullptr, a.get(), iter_b), Runtime::Constraint_Error);
  EXPECT_THROW(Missed::Is_Sibling(nullptr, iter_a, iter_b), Runtime::Constraint_Error);

  // The iterator form of Get_Row_No always asks the model, for the root too.
  EXPECT_THROW(Missed::Get_Row_No(nullptr, iter_a), Runtime::Constraint_Error);
  // Here a zeroed iterator gives no shortcut, unlike in the relations, so the exception comes for
  // the root as well.
  EXPECT_THROW(Missed::Get_Row_No(nullptr, GtkTreeIter{}), Runtime::Constraint_Error);
}

// The answer is the last index of the path, so "2:7" gives 7 and "0:3:1" gives 1. The path form
// reads it from the path and works without a model; the iterator form needs one.
TEST_F(Tree_Paths, GetRowNoIsThePositionAmongSiblings) {
  const struct {
    const char* row;
    gint expected;
  } cases[] = {{"2:7", 7}, {"0:3:1", 1}, {"0", 0}, {"5", 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(Missed::Get_Row_No(nullptr, Path(c.row).get()), c.expected) << c.row;
    EXPECT_EQ(Missed::Get_Row_No(Model(), Iter(c.row)), c.expected) << c.row;
  }
  const Owners::Tree_Path empty(gtk_tree_path_new());
  // With no last index to give, both the empty path and the null path answer -1, which cannot be
  // mistaken for a row position.
  EXPECT_EQ(Missed::Get_Row_No(nullptr, empty.get()), -1);
  EXPECT_EQ(Missed::Get_Row_No(nullptr, static_cast<GtkTreePath*>(nullptr)), -1);
}

// A tree view over the fixture's store with two columns.
class Tree_View : public Tree_Paths {
 protected:
  // The base class is constructed first, so the store is filled and Model() can be used here.
  Tree_View() : view_(Sunk(gtk_tree_view_new_with_model(Model()))) {
    // The loop variable is a reference to the array's pointer, so the assignment stores the column
    // in columns_. Appending makes the view the owner of the column; the array only borrows it and
    // is valid while the view lives.
    for (GtkTreeViewColumn*& column : columns_) {
      column = gtk_tree_view_column_new_with_attributes("Row", gtk_cell_renderer_text_new(),
                                                        "text", 0, nullptr);
      gtk_tree_view_append_column(View(), column);
    }
  }

  // A new widget has a floating reference that belongs to nobody. Sinking turns it into a real one
  // for the owner to drop. It also lets a container add its own reference later instead of taking
  // over this one.
  static Owners::Ref<GtkWidget> Sunk(GtkWidget* floating) {
    return Owners::Ref<GtkWidget>(GTK_WIDGET(g_object_ref_sink(floating)));
  }

  GtkTreeView* View() const { return GTK_TREE_VIEW(view_.get()); }

  // Destroyed before the store of the base class. The view holds a reference of its own to the
  // model, so the order does no harm.
  Owners::Ref<GtkWidget> view_;
  GtkTreeViewColumn* columns_[2] = {};
};

TEST_F(Tree_View, GetColumnNoFindsTheViewsOwnColumnsOnly) {
  EXPECT_EQ(Missed::Get_Column_No(View(), columns_[0]), 0);
  EXPECT_EQ(Missed::Get_Column_No(View(), columns_[1]), 1);

  // The foreign column is at position 0 in its own view, yet the answer for our view must be -1.
  // The search therefore has to compare the columns themselves rather than trust a position.
  const Owners::Ref<GtkWidget> other = Sunk(gtk_tree_view_new());
  GtkTreeViewColumn* const foreign = gtk_tree_view_column_new();
  gtk_tree_view_append_column(GTK_TREE_VIEW(other.get()), foreign);
  EXPECT_EQ(Missed::Get_Column_No(View(), foreign), -1);
  EXPECT_EQ(Missed::Get_Column_No(View(), nullptr), -1);

  EXPECT_THROW(Missed::Get_Column_No(nullptr, columns_[0]), Runtime::Constraint_Error);
}

// Owns what a GValue holds; G_TYPE_INVALID leaves the value unset.
struct Value_Holder {
  // g_value_init requires a zeroed value, which the member's initialiser provides before this body
  // runs.
  explicit Value_Holder(GType type) {
    if (type != G_TYPE_INVALID) g_value_init(&value, type);
  }
  // A copy would share the held text or object, and both holders would then release it.
  Value_Holder(const Value_Holder&) = delete;
  Value_Holder& operator=(const Value_Holder&) = delete;
  ~Value_Holder() {
    // Unsetting a value that was not initialised makes GLib complain, so the G_TYPE_INVALID case
    // is skipped.
    if (G_IS_VALUE(&value)) g_value_unset(&value);
  }
  GValue value = G_VALUE_INIT;
};

// Fault: a value of integer type was read as an object pointer and the
// process died; only the pointer and the object types hold a column.
TEST_F(Tree_View, GetColumnTakesPointersAndObjectsAndRefusesEveryOtherType) {
  // Raises also covers values of an accepted type whose content is wrong: a pointer or an object
  // value that holds the model is refused, because the model is not a column.
  enum class Answer { Null, First_Column, Raises };
  struct Case {
    GType type;
    std::function<void(GValue&)> set;  // what the value holds; null leaves it zero
    Answer expected;
  };
  // Integers that would pass for addresses, so that reading any of them as
  // an object pointer would crash rather than go unnoticed.
  const std::vector<Case> cases = {
      {G_TYPE_POINTER, nullptr, Answer::Null},
      {G_TYPE_POINTER, [this](GValue& v) { g_value_set_pointer(&v, columns_[0]); },
       Answer::First_Column},
      {G_TYPE_POINTER, [this](GValue& v) { g_value_set_pointer(&v, Model()); }, Answer::Raises},
      {G_TYPE_OBJECT, nullptr, Answer::Null},
      {G_TYPE_OBJECT, [this](GValue& v) { g_value_set_object(&v, columns_[0]); },
       Answer::First_Column},
      {G_TYPE_OBJECT, [this](GValue& v) { g_value_set_object(&v, Model()); }, Answer::Raises},
      {GTK_TYPE_TREE_VIEW_COLUMN, nullptr, Answer::Null},
      {GTK_TYPE_TREE_VIEW_COLUMN, [this](GValue& v) { g_value_set_object(&v, columns_[0]); },
       Answer::First_Column},
      {G_TYPE_INVALID, nullptr, Answer::Raises},  // a value never initialised
      {G_TYPE_CHAR, [](GValue& v) { g_value_set_schar(&v, 'c'); }, Answer::Raises},
      {G_TYPE_UCHAR, [](GValue& v) { g_value_set_uchar(&v, 200); }, Answer::Raises},
      {G_TYPE_BOOLEAN, [](GValue& v) { g_value_set_boolean(&v, TRUE); }, Answer::Raises},
      {G_TYPE_INT, nullptr, Answer::Raises},  // zero is no null pointer either
      {G_TYPE_INT, [](GValue& v) { g_value_set_int(&v, 0x1000); }, Answer::Raises},
      {G_TYPE_UINT, [](GValue& v) { g_value_set_uint(&v, 0x1000); }, Answer::Raises},
      {G_TYPE_LONG, [](GValue& v) { g_value_set_long(&v, 0x1000); }, Answer::Raises},
      {G_TYPE_ULONG, [](GValue& v) { g_value_set_ulong(&v, 0x1000); }, Answer::Raises},
      {G_TYPE_INT64, [](GValue& v) { g_value_set_int64(&v, 0x1000); }, Answer::Raises},
      {G_TYPE_UINT64, [](GValue& v) { g_value_set_uint64(&v, 0x1000); }, Answer::Raises},
      {GTK_TYPE_SORT_TYPE, [](GValue& v) { g_value_set_enum(&v, GTK_SORT_DESCENDING); },
       Answer::Raises},
      {GTK_TYPE_ATTACH_OPTIONS, [](GValue& v) { g_value_set_flags(&v, GTK_FILL); },
       Answer::Raises},
      {G_TYPE_FLOAT, [](GValue& v) { g_value_set_float(&v, 1.5F); }, Answer::Raises},
      {G_TYPE_DOUBLE, [](GValue& v) { g_value_set_double(&v, 1.5); }, Answer::Raises},
      {G_TYPE_STRING, [](GValue& v) { g_value_set_string(&v, "column"); }, Answer::Raises},
      {GDK_TYPE_RECTANGLE,
       [](GValue& v) {
         // g_value_set_boxed copies the rectangle, so a local one is enough.
         const GdkRectangle area{1, 2, 3, 4};
         g_value_set_boxed(&v, &area);
       },
       Answer::Raises},
      {G_TYPE_PARAM,
       [](GValue& v) {
         // The new spec has a floating reference. Sinking claims it, the value takes another, and
         // the unref gives ours back, so the value is left as the sole owner and frees the spec
         // when it is unset.
         GParamSpec* const spec = g_param_spec_int("n", "n", "n", 0, 9, 0, G_PARAM_READWRITE);
         g_value_set_param(&v, g_param_spec_ref_sink(spec));
         g_param_spec_unref(spec);
       },
       Answer::Raises},
      {G_TYPE_VARIANT, [](GValue& v) { g_value_set_variant(&v, g_variant_new_int32(7)); },
       Answer::Raises},
      // An interface value holds an object, yet is not one of the two.
      {GTK_TYPE_CELL_LAYOUT, [this](GValue& v) { g_value_set_object(&v, columns_[0]); },
       Answer::Raises},
  };
  for (const Case& c : cases) {
    // A fresh holder for each case, so its content is released at the end of the pass even if a
    // check fails.
    Value_Holder holder(c.type);
    // Without a setter the value keeps the zero that g_value_init gave it, which is a null pointer
    // for the pointer and object types.
    if (c.set) c.set(holder.value);
    // g_type_name gives null for the invalid type, and a std::string must not be built from that.
    const std::string name = c.type == G_TYPE_INVALID ? "unset" : g_type_name(c.type);
    switch (c.expected) {
      case Answer::Null:
        EXPECT_EQ(Missed::Get_Column(holder.value), nullptr) << name;
        break;
      case Answer::First_Column:
        EXPECT_EQ(Missed::Get_Column(holder.value), columns_[0]) << name;
        break;
      case Answer::Raises:
        EXPECT_THROW(Missed::Get_Column(holder.value), Runtime::Constraint_Error) << name;
        break;
    }
  }
}

TEST_F(Tree_View, VisibleRangeIsEmptyBeforeAndTheShownRowsAfterRealization) {
  // Stand-ins that the call must overwrite with null.
  const Owners::Tree_Path stand_in_start = Path("1");
  const Owners::Tree_Path stand_in_end = Path("2");
  GtkTreePath* start = stand_in_start.get();
  GtkTreePath* end = stand_in_end.get();
  Missed::Get_Visible_Range(View(), start, end);
  EXPECT_EQ(start, nullptr);
  EXPECT_EQ(end, nullptr);

  // GTK keeps its own reference to a top-level window, so it is ended by gtk_widget_destroy
  // instead of an unref. The window goes at the end of the test, before the fixture, and view_
  // still holds its reference to the view then.
  const Window_Owner window(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(GTK_WINDOW(window.get()), 300, 500);
  gtk_container_add(GTK_CONTAINER(window.get()), view_.get());
  gtk_widget_show_all(window.get());

  Owners::Tree_Path first;
  Owners::Tree_Path last;
  // The range becomes known only after the view is realized and laid out, which takes turns of the
  // main loop. The condition therefore asks again until both ends are there.
  ASSERT_TRUE(Tolvering_Test::Run_Main_Loop_Until([&] {
    GtkTreePath* new_start = nullptr;
    GtkTreePath* new_end = nullptr;
    Missed::Get_Visible_Range(View(), new_start, new_end);
    // The returned paths belong to the caller. reset takes them over and frees those of the
    // previous round, so repeated asking does not leak.
    first.reset(new_start);
    last.reset(new_end);
    return first && last;
  }));
  EXPECT_TRUE(gtk_widget_get_realized(view_.get()));
  // The rows are collapsed and the window is tall enough for all six.
  EXPECT_EQ(Text_Of(first.get()), "0");
  EXPECT_EQ(Text_Of(last.get()), "5");

  // A null path or column leaves its extent of the rectangle at zero.
  const Owners::Tree_Path row = Path("3");
  // Row 3 and the second column are chosen so that both offsets are above zero: three rows lie
  // above the cell and one column lies before it. A zero below can then come only from the missing
  // argument.
  const GdkRectangle cell = Missed::Get_Background_Area(View(), row.get(), columns_[1]);
  EXPECT_GT(cell.width, 0);
  EXPECT_GT(cell.height, 0);
  EXPECT_GT(cell.x, 0);
  EXPECT_GT(cell.y, 0);
  // Without a row the column still fixes the horizontal extent, so the width matches that of the
  // full cell.
  const GdkRectangle no_row = Missed::Get_Background_Area(View(), nullptr, columns_[1]);
  EXPECT_EQ(no_row.height, 0);
  EXPECT_EQ(no_row.width, cell.width);
  // The reverse case: the row alone fixes the vertical position and height, and the width has no
  // source.
  const GdkRectangle no_column = Missed::Get_Background_Area(View(), row.get(), nullptr);
  EXPECT_EQ(no_column.width, 0);
  EXPECT_EQ(no_column.y, cell.y);
  EXPECT_EQ(no_column.height, cell.height);
}

}
