// Text made fit for the toolkit's text widgets and labels, which take UTF-8
// without NUL only and warn about (or drop) anything else: Toolkit_Text,
// the one conversion that the trace window and the message box share.
// Internal to the router. Any thread; one object belongs to one thread.
#pragma once

#include <glib.h>

#include <string_view>

#include "toolkit_extensions/gtk_missed_owners.hpp"

namespace Gtk::Main::Router::Internal {

// A text as the toolkit may take it. When the text given is UTF-8 without
// NUL, View is that text itself, not a copy; otherwise it is a copy in
// which every byte that does not belong to a valid character (a NUL
// included) is U+FFFD, so that a message is shown with replacement
// characters rather than dropped or warned about. Linear in the length of
// the text.
class Toolkit_Text {
 public:
  explicit Toolkit_Text(std::string_view text);

  // Valid while this object lives and, when the text was valid UTF-8, while
  // the text given lives.
  std::string_view View() const noexcept { return view_; }

 private:
  Gtk::Missed::Owners::Text repaired_;  // null when the text was valid
  std::string_view view_;
};

}
