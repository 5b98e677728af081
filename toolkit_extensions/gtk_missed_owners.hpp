// Move-only owners of the toolkit handles that Gtk::Missed and its tests
// make and must free: tree paths, child lists, GObject references.
// Any thread may own one; freeing follows the rules of the handle's toolkit.
#pragma once

#include <gtk/gtk.h>

#include <utility>

namespace Gtk::Missed::Owners {

// Owns one `T*` (or nothing) and frees it with `Free` when it goes.
template <typename T, void (*Free)(T*)>
class Owner {
 public:
  Owner() noexcept = default;
  explicit Owner(T* Handle) noexcept : handle_(Handle) {}

  Owner(Owner&& Other) noexcept : handle_(std::exchange(Other.handle_, nullptr)) {}
  Owner& operator=(Owner&& Other) noexcept {
    if (this != &Other) reset(std::exchange(Other.handle_, nullptr));
    return *this;
  }
  // A second owner would free the handle twice.
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;

  ~Owner() { reset(); }

  T* get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != nullptr; }

  // Hands the handle over; the caller frees it.
  [[nodiscard]] T* release() noexcept { return std::exchange(handle_, nullptr); }

  void reset(T* Handle = nullptr) noexcept {
    if (T* Old = std::exchange(handle_, Handle)) Free(Old);
  }

 private:
  T* handle_ = nullptr;
};

template <typename T>
void Unref(T* Object) noexcept {
  g_object_unref(Object);
}

using Tree_Path = Owner<GtkTreePath, gtk_tree_path_free>;
// The list cells only: the elements belong to whoever made the list.
using List = Owner<GList, g_list_free>;
// One reference to a GObject of type T.
template <typename T>
using Ref = Owner<T, Unref<T>>;

}  // namespace Gtk::Missed::Owners
