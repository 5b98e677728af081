// Checked_Cast: the one way our code turns a pointer to a toolkit object
// into a pointer of another toolkit type, checked by GLib's type system as
// GTK_WIDGET() and the other cast macros check it. Header-only, so that the
// router, the toolkit extensions and both demos use it without linking
// anything of ours. Any thread that may touch the object.
#pragma once

#include <gtk/gtk.h>

#include <type_traits>

namespace Gtk::Missed {

// The GType of each toolkit type that our code casts to or from; a cast
// that involves a type not listed here does not compile. Add a type here
// when a new cast needs it.
template <typename T>
struct Type_Of;  // no definition: not a listed type

template <GType (*Get)()>
struct Listed_Type {
  static GType Type() { return Get(); }
};

namespace Internal {
inline GType Object_Type() { return G_TYPE_OBJECT; }
}

template <> struct Type_Of<GObject> : Listed_Type<Internal::Object_Type> {};
template <> struct Type_Of<GtkObject> : Listed_Type<gtk_object_get_type> {};
template <> struct Type_Of<GtkWidget> : Listed_Type<gtk_widget_get_type> {};
template <> struct Type_Of<GtkContainer> : Listed_Type<gtk_container_get_type> {};
template <> struct Type_Of<GtkBox> : Listed_Type<gtk_box_get_type> {};
template <> struct Type_Of<GtkHBox> : Listed_Type<gtk_hbox_get_type> {};
template <> struct Type_Of<GtkVBox> : Listed_Type<gtk_vbox_get_type> {};
template <> struct Type_Of<GtkWindow> : Listed_Type<gtk_window_get_type> {};
template <> struct Type_Of<GtkDialog> : Listed_Type<gtk_dialog_get_type> {};
template <> struct Type_Of<GtkLabel> : Listed_Type<gtk_label_get_type> {};
template <> struct Type_Of<GtkButton> : Listed_Type<gtk_button_get_type> {};
template <> struct Type_Of<GtkToggleButton> : Listed_Type<gtk_toggle_button_get_type> {};
template <> struct Type_Of<GtkMenu> : Listed_Type<gtk_menu_get_type> {};
template <> struct Type_Of<GtkMenuItem> : Listed_Type<gtk_menu_item_get_type> {};
template <> struct Type_Of<GtkImageMenuItem> : Listed_Type<gtk_image_menu_item_get_type> {};
template <> struct Type_Of<GtkScrolledWindow> : Listed_Type<gtk_scrolled_window_get_type> {};
template <> struct Type_Of<GtkTextView> : Listed_Type<gtk_text_view_get_type> {};
template <> struct Type_Of<GtkTreeView> : Listed_Type<gtk_tree_view_get_type> {};
template <> struct Type_Of<GtkTreeViewColumn> : Listed_Type<gtk_tree_view_column_get_type> {};

template <typename T>
concept Listed_Toolkit_Type = requires { Type_Of<T>::Type(); };

// Object, seen as a To. From is a listed toolkit type, or void for the
// gpointer of a signal's user data or a list cell that holds an object.
//
// Semantics are g_type_check_instance_cast's, the macros' own: a null
// object gives null; an object that is no To is reported by GLib (its
// warning "invalid cast from ... to ...") and comes back as it is. Not an
// exception, because the casts sit in signal handlers and timer routines
// that are noexcept, where a wrong type is a fault of our own code that
// the toolkit reports like every other misuse of its objects; a build with
// G_DISABLE_CAST_CHECKS drops the check, as it does for the macros.
template <typename To, typename From>
To* Checked_Cast(From* object) noexcept {
  static_assert(Listed_Toolkit_Type<To>, "Checked_Cast: To is not a listed toolkit type");
  static_assert(std::is_void_v<From> || Listed_Toolkit_Type<From>,
                "Checked_Cast: From is neither void nor a listed toolkit type");
  void* const untyped = object;
#ifdef G_DISABLE_CAST_CHECKS
  return static_cast<To*>(untyped);
#else
  return static_cast<To*>(static_cast<void*>(
      g_type_check_instance_cast(static_cast<GTypeInstance*>(untyped), Type_Of<To>::Type())));
#endif
}

}
