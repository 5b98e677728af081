#include "routed_demo/counter_translation.hpp"

#include <libintl.h>

namespace Counter_Demo {

std::string operator-(std::string_view Msg) {
  // gettext answers the empty message with the catalogue's header entry,
  // which is no translation of it.
  if (Msg.empty()) return {};
  const std::string message(Msg);
  // The result belongs to the catalogue (or is the argument): copied.
  return std::string(::dgettext(Message_Domain, message.c_str()));
}

}  // namespace Counter_Demo
