#include "tolvering/runtime/subprogram_name.hpp"

#include <array>
#include <cstddef>
#include <vector>

namespace Runtime {

namespace {

bool Is_Word_Character(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_';
}

// Operator symbols as the demangler writes them after "operator", longest
// first so that "operator<<=" is not read as "operator<" and "<=".
constexpr std::array<std::string_view, 40> Operator_Symbols = {
    "<=>", "<<=", ">>=", "->*", "()", "[]", "->", "<<", ">>", "<=",
    ">=",  "==",  "!=",  "&&",  "||", "++", "--", "+=", "-=", "*=",
    "/=",  "%=",  "&=",  "|=",  "^=", "\"\"", "<", ">", "+",  "-",
    "*",   "/",   "%",   "^",   "&",  "|",  "~",  "!",  "=",  ",",
};

std::size_t Operator_Symbol_Length(std::string_view rest) noexcept {
  for (const std::string_view symbol : Operator_Symbols) {
    if (rest.starts_with(symbol)) return symbol.size();
  }
  return 0;
}

// What a scan at bracket depth 0 finds in a demangled name. The symbols of
// operator names ("operator<", "operator()") are stepped over, so that
// their brackets do not count.
struct Name_Structure {
  std::size_t last_group_open = std::string_view::npos;   // last "(...)"
  std::size_t last_group_close = std::string_view::npos;
  std::vector<std::size_t> operators;  // where each "operator" begins
  std::vector<std::size_t> blanks;
};

Name_Structure Scan(std::string_view name) {
  constexpr std::string_view keyword = "operator";
  Name_Structure found;
  int depth = 0;
  std::size_t open = std::string_view::npos;
  std::size_t i = 0;
  while (i < name.size()) {
    const char c = name[i];
    const bool word_start = i == 0 || !Is_Word_Character(name[i - 1]);
    if (word_start && name.substr(i).starts_with(keyword) &&
        (i + keyword.size() == name.size() ||
         !Is_Word_Character(name[i + keyword.size()]))) {
      if (depth == 0) found.operators.push_back(i);
      i += keyword.size();
      i += Operator_Symbol_Length(name.substr(i));
      continue;
    }
    switch (c) {
      case '(':
        if (depth == 0) open = i;
        ++depth;
        break;
      case '[':
      case '{':
      case '<':
        ++depth;
        break;
      case ')':
      case ']':
      case '}':
      case '>':
        // A stray closer (an expression in a template argument) must not
        // drive the depth below zero.
        if (depth > 0) --depth;
        if (depth == 0 && c == ')' && open != std::string_view::npos) {
          found.last_group_open = open;
          found.last_group_close = i;
          open = std::string_view::npos;
        }
        break;
      case ' ':
        if (depth == 0) found.blanks.push_back(i);
        break;
      default:
        break;
    }
    ++i;
  }
  return found;
}

// What may follow a function's parameter list: cv and reference
// qualifiers. Anything else ("::bar" after "foo()") means the group was part
// of the name.
bool Only_Qualifiers(std::string_view rest) {
  std::size_t i = 0;
  while (i < rest.size()) {
    if (rest[i] == ' ' || rest[i] == '&') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < rest.size() && Is_Word_Character(rest[end])) ++end;
    const std::string_view word = rest.substr(i, end - i);
    if (word != "const" && word != "volatile" && word != "restrict" &&
        word != "noexcept" && word != "transaction_safe") {
      return false;
    }
    i = end;
  }
  return true;
}

std::string_view Without_Clone_Suffixes(std::string_view name) {
  constexpr std::string_view clone = " [clone ";
  while (name.ends_with(']')) {
    const std::size_t at = name.rfind(clone);
    if (at == std::string_view::npos) break;
    name = name.substr(0, at);
  }
  return name;
}

// The blank rule: no blank survives; one between two word characters
// becomes an underscore so that the words stay apart.
std::string Without_Blanks(std::string_view name) {
  std::string result;
  result.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != ' ') {
      result += name[i];
      continue;
    }
    std::size_t next = i;
    while (next < name.size() && name[next] == ' ') ++next;
    if (!result.empty() && next < name.size() &&
        Is_Word_Character(result.back()) && Is_Word_Character(name[next])) {
      result += '_';
    }
    i = next - 1;
  }
  return result;
}

}

std::string Subprogram_Name(std::string_view demangled) {
  const std::string_view name = Without_Clone_Suffixes(demangled);
  const Name_Structure found = Scan(name);
  std::size_t begin = 0;
  std::size_t end = name.size();
  if (found.last_group_open != std::string_view::npos &&
      Only_Qualifiers(name.substr(found.last_group_close + 1))) {
    end = found.last_group_open;
    // With a parameter list, a blank at depth 0 before the name proper ends
    // a return type (function templates carry one). blanks after the last
    // "operator" belong to the operator ("operator new", "operator bool").
    std::size_t limit = end;
    for (const std::size_t at : found.operators) {
      if (at < end) limit = at;
    }
    for (const std::size_t at : found.blanks) {
      if (at < limit) begin = at + 1;
    }
  }
  std::string result = Without_Blanks(name.substr(begin, end - begin));
  if (result.empty()) result = Without_Blanks(name);
  if (result.empty()) result = "??";
  return result;
}

}
