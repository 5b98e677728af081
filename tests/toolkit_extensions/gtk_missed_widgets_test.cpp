// Widget, style and object helpers of Gtk::Missed on real toolkit objects.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cmath>
#include <limits>
#include <string>

#include "tolvering/runtime/errors.hpp"
#include "tolvering/toolkit_extensions/gtk_missed.hpp"
#include "toolkit_extensions/gtk_missed_owners.hpp"

namespace {

namespace Missed = Gtk::Missed;
namespace Owners = Gtk::Missed::Owners;
using Window_Owner = Owners::Owner<GtkWidget, gtk_widget_destroy>;

// A widget that nothing else holds yet: ours until handed to a container.
Owners::Ref<GtkWidget> Sunk(GtkWidget* floating) {
  return Owners::Ref<GtkWidget>(GTK_WIDGET(g_object_ref_sink(floating)));
}

// A box holding First, Middle and Last; Middle is a box holding Grandchild.
class Three_Children : public testing::Test {
 protected:
  Three_Children()
      : box_(Sunk(gtk_hbox_new(FALSE, 0))),
        first_(gtk_label_new("first")),
        middle_(gtk_vbox_new(FALSE, 0)),
        last_(gtk_label_new("last")),
        grandchild_(gtk_label_new("grandchild")) {
    gtk_container_add(GTK_CONTAINER(middle_), grandchild_);
    for (GtkWidget* child : {first_, middle_, last_}) gtk_container_add(Box(), child);
  }

  GtkContainer* Box() const { return GTK_CONTAINER(box_.get()); }

  Owners::Ref<GtkWidget> box_;
  GtkWidget* first_;  // the box's
  GtkWidget* middle_;
  GtkWidget* last_;
  GtkWidget* grandchild_;  // middle's
};

TEST_F(Three_Children, IsInFindsDirectChildrenOnly) {
  const Owners::Ref<GtkWidget> stranger = Sunk(gtk_label_new("stranger"));
  const struct {
    const char* label;
    GtkWidget* element;
    bool expected;
  } cases[] = {
      {"first", first_, true},
      {"middle", middle_, true},
      {"last", last_, true},
      {"grandchild", grandchild_, false},
      {"the container itself", box_.get(), false},
      {"a widget elsewhere", stranger.get(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(Missed::Is_In(Box(), c.element), c.expected) << c.label;
}

TEST(Is_In, AnEmptyContainerHoldsNothing) {
  const Owners::Ref<GtkWidget> empty = Sunk(gtk_hbox_new(FALSE, 0));
  const Owners::Ref<GtkWidget> label = Sunk(gtk_label_new("label"));
  EXPECT_FALSE(Missed::Is_In(GTK_CONTAINER(empty.get()), label.get()));
  EXPECT_FALSE(Missed::Is_In(GTK_CONTAINER(empty.get()), empty.get()));
}

TEST(Is_In, NullContainerOrElementRaisesConstraintError) {
  const Owners::Ref<GtkWidget> box = Sunk(gtk_hbox_new(FALSE, 0));
  EXPECT_THROW(Missed::Is_In(static_cast<GtkContainer*>(nullptr), box.get()),
               Runtime::Constraint_Error);
  EXPECT_THROW(Missed::Is_In(GTK_CONTAINER(box.get()), nullptr), Runtime::Constraint_Error);
}

TEST_F(Three_Children, EraseRemovesEveryChildAndDestroysTheUnheldOnes) {
  // First is also held by us; the others only by the box.
  const Owners::Ref<GtkWidget> held(GTK_WIDGET(g_object_ref(first_)));
  gpointer last_alive = last_;
  g_object_add_weak_pointer(G_OBJECT(last_), &last_alive);

  Missed::Erase(Box());

  const Owners::List left(gtk_container_get_children(Box()));
  EXPECT_EQ(left.get(), nullptr);
  EXPECT_EQ(last_alive, nullptr);
  EXPECT_EQ(gtk_widget_get_parent(held.get()), nullptr);
  if (last_alive != nullptr) g_object_remove_weak_pointer(G_OBJECT(last_), &last_alive);
}

TEST(Erase, AnEmptyContainerStaysEmpty) {
  const Owners::Ref<GtkWidget> empty = Sunk(gtk_vbox_new(FALSE, 0));
  Missed::Erase(GTK_CONTAINER(empty.get()));
  const Owners::List left(gtk_container_get_children(GTK_CONTAINER(empty.get())));
  EXPECT_EQ(left.get(), nullptr);
  EXPECT_THROW(Missed::Erase(nullptr), Runtime::Constraint_Error);
}

TEST(Is_A, FollowsTheTypeHierarchy) {
  const struct {
    GType derived;
    GType ancestor;
    bool expected;
  } cases[] = {
      {GTK_TYPE_BUTTON, GTK_TYPE_BUTTON, true},
      {GTK_TYPE_BUTTON, GTK_TYPE_WIDGET, true},
      {GTK_TYPE_WIDGET, GTK_TYPE_BUTTON, false},
      {GTK_TYPE_TREE_STORE, GTK_TYPE_TREE_MODEL, true},
      {GTK_TYPE_LABEL, GTK_TYPE_CONTAINER, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Missed::Is_A(c.derived, c.ancestor), c.expected)
        << g_type_name(c.derived) << " / " << g_type_name(c.ancestor);
  }
}

TEST(Get_Size, GivesWidthAndHeightOfTheWindow) {
  const Window_Owner window(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(GTK_WINDOW(window.get()), 210, 120);
  gint width = 0;
  gint height = 0;
  Missed::Get_Size(GTK_WINDOW(window.get()), width, height);
  EXPECT_EQ(width, 210);
  EXPECT_EQ(height, 120);
}

TEST(Keyval_To_UTF8, GivesTheEncodingOfTheKeysCharacter) {
  const struct {
    const char* label;
    guint key_val;
    std::string expected;
  } cases[] = {
      {"letter A", GDK_A, "A"},
      {"F1, no character", GDK_F1, std::string(1, '\0')},
      {"euro sign", GDK_EuroSign, "\xE2\x82\xAC"},
      {"a character outside the BMP", 0x0101F600, "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(Missed::Keyval_To_UTF8(c.key_val), c.expected) << c.label;
}

float X_Align(GtkWidget* label) {
  gfloat value = -1.0F;
  g_object_get(G_OBJECT(label), "xalign", &value, nullptr);
  return value;
}

TEST(Set_Property, StoresAFiniteValueAndRefusesTheOthers) {
  const Owners::Ref<GtkWidget> label = Sunk(gtk_label_new("label"));
  Missed::Set_Property(G_OBJECT(label.get()), "xalign", 0.25F);
  ASSERT_EQ(X_Align(label.get()), 0.25F);

  // The toolkit would store a NaN and clamp an infinity into the range.
  const float not_finite[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()};
  for (const float value : not_finite) {
    EXPECT_THROW(Missed::Set_Property(G_OBJECT(label.get()), "xalign", value),
                 Runtime::Constraint_Error)
        << value;
    EXPECT_EQ(X_Align(label.get()), 0.25F) << value;
  }
}

using Registration = void (*)(GtkRcStyle*, const std::string&);

// Each style sets its own x thickness; the widgets stand in a vbox in a
// window, so their class path is "GtkWindow.GtkVBox.<class>" and their name
// path "GtkWindow.GtkVBox.<name>". Each pattern matches for the call that
// registers it and for none of the other two.
TEST(Styles, EachRegistrationReachesTheMatchingWidget) {
  const struct {
    const char* label;
    Registration add_style;
    const char* pattern;
    gint x_thickness;
  } cases[] = {
      {"class", Missed::Add_Class_Style, "GtkArrow", 11},
      {"widget class", Missed::Add_Widget_Class_Style, "GtkWindow.GtkVBox.GtkEventBox", 12},
      {"widget name", Missed::Add_Widget_Name_Style, "GtkWindow.GtkVBox.tolvering-probe", 13},
  };
  // Our reference goes at once: the toolkit keeps the style without one of
  // its own, so without the registration's reference it would use a freed style.
  for (const auto& c : cases) {
    const Owners::Ref<GtkRcStyle> style(gtk_rc_style_new());
    style.get()->xthickness = c.x_thickness;
    c.add_style(style.get(), c.pattern);
  }

  const Window_Owner window(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWidget* const box = gtk_vbox_new(FALSE, 0);
  GtkWidget* const widgets[] = {gtk_arrow_new(GTK_ARROW_UP, GTK_SHADOW_NONE), gtk_event_box_new(),
                                gtk_frame_new(nullptr)};
  gtk_widget_set_name(widgets[2], "tolvering-probe");
  gtk_container_add(GTK_CONTAINER(window.get()), box);
  for (GtkWidget* widget : widgets) gtk_container_add(GTK_CONTAINER(box), widget);

  // Unrealized widgets look their resource-file style up on demand.
  for (int index = 0; index < 3; ++index) {
    gtk_widget_ensure_style(widgets[index]);
    EXPECT_EQ(gtk_widget_get_style(widgets[index])->xthickness, cases[index].x_thickness)
        << cases[index].label;
  }
}

}
