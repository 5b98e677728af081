// The text conversion that the trace window and the message box share.
#include "router/toolkit_text.hpp"

#include <cstring>

namespace Gtk::Main::Router::Internal {

// g_utf8_validate with a length counts a NUL as invalid, and
// g_utf8_make_valid with a length replaces it, so both agree on what the
// toolkit cannot take.
Toolkit_Text::Toolkit_Text(std::string_view text) : view_(text) {
  const auto length = static_cast<gssize>(text.size());
  if (text.empty() || g_utf8_validate(text.data(), length, nullptr)) return;
  repaired_.reset(g_utf8_make_valid(text.data(), length));
  view_ = std::string_view(repaired_.get(), std::strlen(repaired_.get()));
}

}
