#include "routed_demo/counter_translation.hpp"

#include <libintl.h>

namespace Counter_Demo {

namespace {

// gettext hands a translation back in the character set of the locale
// (LC_CTYPE), Latin-1 under de_DE.ISO-8859-1 for instance, while every text
// that the toolkit shows must be UTF-8. So the domain asks for UTF-8 once,
// before its first lookup. The function-local static makes that one call
// even when the GUI thread and porlisk's worker translate at the same time:
// the second waits until the first has bound the codeset.
void Ask_For_Utf8_Once() {
  [[maybe_unused]] static const bool asked =
      ::bind_textdomain_codeset(Message_Domain, "UTF-8") != nullptr;
}

}

std::string operator-(std::string_view Msg) {
  // gettext answers the empty message with the catalogue's header entry,
  // which is no translation of it.
  if (Msg.empty()) return {};
  Ask_For_Utf8_Once();
  const std::string message(Msg);
  // The result belongs to the catalogue (or is the argument): copied.
  return std::string(::dgettext(Message_Domain, message.c_str()));
}

}
