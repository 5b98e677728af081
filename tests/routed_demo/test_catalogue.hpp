// What the translation tests set up around gettext: a message catalogue of
// the test's own for the domain "zandrevo", and a locale compiled for the
// test (de_DE.ISO-8859-1, say) where the machine has none installed. Each
// changes process-wide state (locale, environment, the domain's binding)
// for its own life only. Main thread only.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace Tolvering_Test {

// A catalogue written as a .po file, compiled with msgfmt and bound for the
// life of the object, with the message locale and language that make
// gettext use it. It leaves the domain's codeset alone: the program under
// test must ask for UTF-8 itself.
class Test_Catalogue {
 public:
  using Translation = std::pair<std::string, std::string>;

  // Compiles the catalogue (message, translation; UTF-8) and makes
  // `messages_locale` the locale of LC_MESSAGES; Ok() tells whether msgfmt
  // succeeded and the locale exists.
  explicit Test_Catalogue(std::initializer_list<Translation> texts,
                          const char* messages_locale = "C.UTF-8");
  // Unbinds the catalogue and puts LC_MESSAGES back: lookups come back
  // unchanged again.
  ~Test_Catalogue();
  Test_Catalogue(const Test_Catalogue&) = delete;
  Test_Catalogue& operator=(const Test_Catalogue&) = delete;

  bool Ok() const { return ok_; }

 private:
  std::string directory_;
  std::string saved_messages_locale_;
  bool ok_ = false;
};

// The locale `language`.`charmap` (de_DE.ISO-8859-1) compiled by localedef
// into a temporary directory that LOCPATH names while the object lives, and
// set for every category (LC_ALL), as a program's setlocale (LC_ALL, "")
// would under LANG=de_DE.ISO-8859-1. The previous locale and LOCPATH come
// back on destruction.
class Generated_Locale {
 public:
  Generated_Locale(const std::string& language, const std::string& charmap);
  ~Generated_Locale();
  Generated_Locale(const Generated_Locale&) = delete;
  Generated_Locale& operator=(const Generated_Locale&) = delete;

  // Whether localedef built the locale and setlocale took it.
  bool Ok() const { return ok_; }
  // The locale's name, as setlocale takes it.
  const std::string& Name() const { return name_; }

 private:
  std::string directory_;
  std::string name_;
  std::string saved_locale_;
  std::string saved_locpath_;
  bool had_locpath_ = false;
  bool ok_ = false;
};

}
