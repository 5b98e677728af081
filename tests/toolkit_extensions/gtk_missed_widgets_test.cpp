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
Owners::Ref<GtkWidget> Sunk(GtkWidget* Floating) {
  return Owners::Ref<GtkWidget>(GTK_WIDGET(g_object_ref_sink(Floating)));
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
    for (GtkWidget* Child : {first_, middle_, last_}) gtk_container_add(Box(), Child);
  }

  GtkContainer* Box() const { return GTK_CONTAINER(box_.get()); }

  Owners::Ref<GtkWidget> box_;
  GtkWidget* first_;  // the box's
  GtkWidget* middle_;
  GtkWidget* last_;
  GtkWidget* grandchild_;  // middle's
};

TEST_F(Three_Children, IsInFindsDirectChildrenOnly) {
  const Owners::Ref<GtkWidget> Stranger = Sunk(gtk_label_new("stranger"));
  const struct {
    const char* Label;
    GtkWidget* Element;
    bool Expected;
  } Cases[] = {
      {"first", first_, true},
      {"middle", middle_, true},
      {"last", last_, true},
      {"grandchild", grandchild_, false},
      {"the container itself", box_.get(), false},
      {"a widget elsewhere", Stranger.get(), false},
  };
  for (const auto& C : Cases) EXPECT_EQ(Missed::Is_In(Box(), C.Element), C.Expected) << C.Label;
}

TEST(Is_In, AnEmptyContainerHoldsNothing) {
  const Owners::Ref<GtkWidget> Empty = Sunk(gtk_hbox_new(FALSE, 0));
  const Owners::Ref<GtkWidget> Label = Sunk(gtk_label_new("label"));
  EXPECT_FALSE(Missed::Is_In(GTK_CONTAINER(Empty.get()), Label.get()));
  EXPECT_FALSE(Missed::Is_In(GTK_CONTAINER(Empty.get()), Empty.get()));
}

TEST(Is_In, NullContainerOrElementRaisesConstraintError) {
  const Owners::Ref<GtkWidget> Box = Sunk(gtk_hbox_new(FALSE, 0));
  EXPECT_THROW(Missed::Is_In(static_cast<GtkContainer*>(nullptr), Box.get()),
               Runtime::Constraint_Error);
  EXPECT_THROW(Missed::Is_In(GTK_CONTAINER(Box.get()), nullptr), Runtime::Constraint_Error);
}

TEST_F(Three_Children, EraseRemovesEveryChildAndDestroysTheUnheldOnes) {
  // First is also held by us; the others only by the box.
  const Owners::Ref<GtkWidget> Held(GTK_WIDGET(g_object_ref(first_)));
  gpointer Last_Alive = last_;
  g_object_add_weak_pointer(G_OBJECT(last_), &Last_Alive);

  Missed::Erase(Box());

  const Owners::List Left(gtk_container_get_children(Box()));
  EXPECT_EQ(Left.get(), nullptr);
  EXPECT_EQ(Last_Alive, nullptr);
  EXPECT_EQ(gtk_widget_get_parent(Held.get()), nullptr);
  if (Last_Alive != nullptr) g_object_remove_weak_pointer(G_OBJECT(last_), &Last_Alive);
}

TEST(Erase, AnEmptyContainerStaysEmpty) {
  const Owners::Ref<GtkWidget> Empty = Sunk(gtk_vbox_new(FALSE, 0));
  Missed::Erase(GTK_CONTAINER(Empty.get()));
  const Owners::List Left(gtk_container_get_children(GTK_CONTAINER(Empty.get())));
  EXPECT_EQ(Left.get(), nullptr);
  EXPECT_THROW(Missed::Erase(nullptr), Runtime::Constraint_Error);
}

TEST(Is_A, FollowsTheTypeHierarchy) {
  const struct {
    GType Derived;
    GType Ancestor;
    bool Expected;
  } Cases[] = {
      {GTK_TYPE_BUTTON, GTK_TYPE_BUTTON, true},
      {GTK_TYPE_BUTTON, GTK_TYPE_WIDGET, true},
      {GTK_TYPE_WIDGET, GTK_TYPE_BUTTON, false},
      {GTK_TYPE_TREE_STORE, GTK_TYPE_TREE_MODEL, true},
      {GTK_TYPE_LABEL, GTK_TYPE_CONTAINER, false},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(Missed::Is_A(C.Derived, C.Ancestor), C.Expected)
        << g_type_name(C.Derived) << " / " << g_type_name(C.Ancestor);
  }
}

TEST(Get_Size, GivesWidthAndHeightOfTheWindow) {
  const Window_Owner Window(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(GTK_WINDOW(Window.get()), 210, 120);
  gint Width = 0;
  gint Height = 0;
  Missed::Get_Size(GTK_WINDOW(Window.get()), Width, Height);
  EXPECT_EQ(Width, 210);
  EXPECT_EQ(Height, 120);
}

TEST(Keyval_To_UTF8, GivesTheEncodingOfTheKeysCharacter) {
  const struct {
    const char* Label;
    guint Key_Val;
    std::string Expected;
  } Cases[] = {
      {"letter A", GDK_A, "A"},
      {"F1, no character", GDK_F1, std::string(1, '\0')},
      {"euro sign", GDK_EuroSign, "\xE2\x82\xAC"},
      {"a character outside the BMP", 0x0101F600, "\xF0\x9F\x98\x80"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Missed::Keyval_To_UTF8(C.Key_Val), C.Expected) << C.Label;
}

float X_Align(GtkWidget* Label) {
  gfloat Value = -1.0F;
  g_object_get(G_OBJECT(Label), "xalign", &Value, nullptr);
  return Value;
}

TEST(Set_Property, StoresAFiniteValueAndRefusesTheOthers) {
  const Owners::Ref<GtkWidget> Label = Sunk(gtk_label_new("label"));
  Missed::Set_Property(G_OBJECT(Label.get()), "xalign", 0.25F);
  ASSERT_EQ(X_Align(Label.get()), 0.25F);

  // The toolkit would store a NaN and clamp an infinity into the range.
  const float Not_Finite[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()};
  for (const float Value : Not_Finite) {
    EXPECT_THROW(Missed::Set_Property(G_OBJECT(Label.get()), "xalign", Value),
                 Runtime::Constraint_Error)
        << Value;
    EXPECT_EQ(X_Align(Label.get()), 0.25F) << Value;
  }
}

using Registration = void (*)(GtkRcStyle*, const std::string&);

// Each style sets its own x thickness; the widgets stand in a vbox in a
// window, so their class path is "GtkWindow.GtkVBox.<class>" and their name
// path "GtkWindow.GtkVBox.<name>". Each pattern matches for the call that
// registers it and for none of the other two.
TEST(Styles, EachRegistrationReachesTheMatchingWidget) {
  const struct {
    const char* Label;
    Registration Register;
    const char* Pattern;
    gint X_Thickness;
  } Cases[] = {
      {"class", Missed::Add_Class_Style, "GtkArrow", 11},
      {"widget class", Missed::Add_Widget_Class_Style, "GtkWindow.GtkVBox.GtkEventBox", 12},
      {"widget name", Missed::Add_Widget_Name_Style, "GtkWindow.GtkVBox.tolvering-probe", 13},
  };
  // Our reference goes at once: the toolkit keeps the style without one of
  // its own, so without the registration's reference it would use a freed style.
  for (const auto& C : Cases) {
    const Owners::Ref<GtkRcStyle> Style(gtk_rc_style_new());
    Style.get()->xthickness = C.X_Thickness;
    C.Register(Style.get(), C.Pattern);
  }

  const Window_Owner Window(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWidget* const Box = gtk_vbox_new(FALSE, 0);
  GtkWidget* const Widgets[] = {gtk_arrow_new(GTK_ARROW_UP, GTK_SHADOW_NONE), gtk_event_box_new(),
                                gtk_frame_new(nullptr)};
  gtk_widget_set_name(Widgets[2], "tolvering-probe");
  gtk_container_add(GTK_CONTAINER(Window.get()), Box);
  for (GtkWidget* Widget : Widgets) gtk_container_add(GTK_CONTAINER(Box), Widget);

  // Unrealized widgets look their resource-file style up on demand.
  for (int Index = 0; Index < 3; ++Index) {
    gtk_widget_ensure_style(Widgets[Index]);
    EXPECT_EQ(gtk_widget_get_style(Widgets[Index])->xthickness, Cases[Index].X_Thickness)
        << Cases[Index].Label;
  }
}

}  // namespace
