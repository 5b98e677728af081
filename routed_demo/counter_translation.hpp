// The translation function of the counter programs: every text that their
// window shows passes through the unary operator `-`, a lookup in the
// message domain "zandrevo". Any thread (porlisk translates on its worker).
#pragma once

#include <string>
#include <string_view>

namespace Counter_Demo {

// The message domain of the counter programs.
inline constexpr const char* Message_Domain = "zandrevo";

// The translation of `Msg` in the domain "zandrevo" (dgettext): a text that
// the domain does not translate comes back unchanged, blanks included. The
// programs bind no catalogue, so without one installed the text is Msg.
// The result is UTF-8 whatever the locale's character set: the domain's
// codeset is set to UTF-8 before the first lookup.
// Use it as -" Run "sv (a string literal alone cannot carry an operator).
std::string operator-(std::string_view Msg);

}
