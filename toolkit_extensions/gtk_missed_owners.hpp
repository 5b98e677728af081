// The owners of the toolkit handles that our code makes and must free:
// GLib texts, GObject references, tree paths, list cells, Pango font
// descriptions and main-loop timers. Each is a std::unique_ptr with a
// deleter that frees the handle as its toolkit says, so every owner is
// move-only, has an empty state and frees in a noexcept destructor.
// Header-only: the router, the toolkit extensions, the demos and the tests
// include it without linking anything of ours. Any thread may own a handle;
// the timers belong to the thread that runs the default main loop.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <memory>

namespace Gtk::Missed::Owners {

// The deleter that hands a handle to Free. Free takes the handle itself or
// a gpointer (g_free, g_object_unref), so one deleter serves every kind.
template <auto Free>
struct Free_With {
  template <typename T>
  void operator()(T* handle) const noexcept {
    Free(handle);
  }
};

// Owns one T* (or nothing) and frees it with Free when it goes.
template <typename T, auto Free>
using Owner = std::unique_ptr<T, Free_With<Free>>;

// A text that GLib made for us.
using Text = Owner<gchar, g_free>;
// One reference to a GObject of type T.
template <typename T>
using Ref = Owner<T, g_object_unref>;
using Tree_Path = Owner<GtkTreePath, gtk_tree_path_free>;
// The list cells only: the elements belong to whoever made the list.
using List = Owner<GList, g_list_free>;
using Font_Description = Owner<PangoFontDescription, pango_font_description_free>;
using Error = Owner<GError, g_error_free>;

// ---- Main-loop timers -----------------------------------------------------
//
// A timer is an identifier, not a pointer: Timer_Id is the "pointer" that
// the unique_ptr holds, 0 standing for none (the toolkit never gives out
// 0). Our timers are all made with gtk_timeout_add_full and removed with
// gtk_timeout_remove; Add_Timer is the one place that makes an owned one.

struct Timer_Id {
  guint id = 0;

  Timer_Id() noexcept = default;
  // Implicit, as unique_ptr needs it: nullptr is the empty state.
  Timer_Id(std::nullptr_t) noexcept {}
  explicit Timer_Id(guint value) noexcept : id(value) {}

  explicit operator bool() const noexcept { return id != 0; }
  friend bool operator==(Timer_Id, Timer_Id) noexcept = default;
  friend bool operator==(Timer_Id left, std::nullptr_t) noexcept { return left.id == 0; }
};

struct Timer_Removal {
  using pointer = Timer_Id;
  void operator()(Timer_Id timer) const noexcept { gtk_timeout_remove(timer.id); }
};

// A timer of the default main loop that is removed when its owner goes.
// Remove it only while the timer is installed: a routine that answers
// FALSE has removed it already, and so must release the owner.
using Timer = std::unique_ptr<void, Timer_Removal>;

// Installs function to run every interval_ms milliseconds with data, at
// the default priority, until its owner goes or it answers FALSE. The
// thread of the default main loop only.
[[nodiscard]] inline Timer Add_Timer(guint32 interval_ms, GtkFunction function,
                                     gpointer data) noexcept {
  return Timer(Timer_Id(gtk_timeout_add_full(interval_ms, function, nullptr, data, nullptr)));
}

}
