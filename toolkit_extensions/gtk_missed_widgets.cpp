// Gtk::Missed: the widget, style and object helpers. GUI thread only.
#include <cmath>
#include <string>

#include "tolvering/runtime/errors.hpp"
#include "tolvering/toolkit_extensions/gtk_missed.hpp"
#include "toolkit_extensions/gtk_missed_cast.hpp"
#include "toolkit_extensions/gtk_missed_owners.hpp"

namespace Gtk::Missed {

namespace {

// The state of one search of Is_In; lives on Is_In's stack for the walk.
struct Search_Data {
  GtkWidget* Item = nullptr;
  bool Found;
};

using Search_Data_Ptr = Search_Data*;

// Visits one child during the walk of Is_In. It cannot throw, so nothing
// can escape into gtk_container_foreach. The walk has no early exit: every
// child is visited, also after a match.
void Test(GtkWidget* Item, gpointer Data) noexcept {
  const Search_Data_Ptr search = static_cast<Search_Data_Ptr>(Data);
  if (Item == search->Item) search->Found = true;
}

// The twin of Get_Size for the window's position. Kept for the body's own
// use; nothing calls it at present.
[[maybe_unused]] void Get_Position(GtkWindow* Window, gint& Root_X, gint& Root_Y) {
  gtk_window_get_position(Window, &Root_X, &Root_Y);
}

// gtk_rc_add_*_style keep the style in the toolkit's resource-file context
// without taking a reference, and the toolkit never lets it go. A caller
// that drops its own reference afterwards, as GObject custom has it, would
// leave the toolkit with a freed style. The registration therefore gets a
// reference of its own that lives as long as the toolkit's use of it. A
// null style goes to the toolkit untouched, for its own diagnostics.
GtkRcStyle* Kept_By_Toolkit(GtkRcStyle* style) {
  if (style != nullptr) g_object_ref(style);
  return style;
}

}

void Add_Class_Style(GtkRcStyle* Style, const std::string& Pattern) {
  gtk_rc_add_class_style(Kept_By_Toolkit(Style), Pattern.c_str());
}

void Add_Widget_Class_Style(GtkRcStyle* Style, const std::string& Pattern) {
  gtk_rc_add_widget_class_style(Kept_By_Toolkit(Style), Pattern.c_str());
}

void Add_Widget_Name_Style(GtkRcStyle* Style, const std::string& Pattern) {
  gtk_rc_add_widget_name_style(Kept_By_Toolkit(Style), Pattern.c_str());
}

void Erase(GtkContainer* Container) {
  if (Container == nullptr) throw Runtime::Constraint_Error("Erase: null container");
  // A snapshot of the children: removing them does not disturb the walk.
  const Owners::List children(gtk_container_get_children(Container));
  for (GList* cell = children.get(); cell != nullptr; cell = cell->next) {
    gtk_container_remove(Container, Checked_Cast<GtkWidget>(cell->data));
  }
}

bool Is_In(GtkContainer* Container, GtkWidget* Element) {
  if (Container == nullptr) throw Runtime::Constraint_Error("Is_In: null container");
  if (Element == nullptr) throw Runtime::Constraint_Error("Is_In: null element");
  Search_Data search{.Item = Element, .Found = false};
  gtk_container_foreach(Container, Test, &search);
  return search.Found;
}

bool Is_A(GType Derived, GType Ancestor) {
  return g_type_is_a(Derived, Ancestor) != FALSE;
}

void Get_Size(GtkWindow* Window, gint& Width, gint& Height) {
  gtk_window_get_size(Window, &Width, &Height);
}

std::string Keyval_To_UTF8(guint Key_Val) {
  const gunichar code = gdk_keyval_to_unicode(Key_Val);
  // g_unichar_to_utf8 writes at most 6 bytes; code 0 gives the one byte NUL.
  gchar buffer[8] = {};
  const gint length = g_unichar_to_utf8(code, buffer);
  return std::string(buffer, static_cast<std::string::size_type>(length));
}

void Set_Property(GObject* Object, const char* Name, float Value) {
  GValue holder = G_VALUE_INIT;
  g_value_init(&holder, G_TYPE_FLOAT);
  if (!std::isfinite(Value)) {
    throw Runtime::Constraint_Error("Set_Property: the value is not a finite number");
  }
  g_value_set_float(&holder, Value);
  // A float holder owns nothing, so it needs no g_value_unset.
  g_object_set_property(Object, Name, &holder);
}

}
