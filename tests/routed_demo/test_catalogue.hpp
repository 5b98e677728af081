// A message catalogue of the test's own for the domain "zandrevo": written
// as a .po file, compiled with msgfmt and bound for the life of the object,
// with the locale and language that make gettext use it. Main thread only.
#pragma once

#include <string>
#include <initializer_list>
#include <utility>

namespace Tolvering_Test {

class Test_Catalogue {
 public:
  using Translation = std::pair<std::string, std::string>;

  // Compiles the catalogue (message, translation); Ok() tells whether
  // msgfmt succeeded.
  explicit Test_Catalogue(std::initializer_list<Translation> Texts);
  // Unbinds the catalogue: lookups come back unchanged again.
  ~Test_Catalogue();
  Test_Catalogue(const Test_Catalogue&) = delete;
  Test_Catalogue& operator=(const Test_Catalogue&) = delete;

  bool Ok() const { return ok_; }

 private:
  std::string directory_;
  bool ok_ = false;
};

}  // namespace Tolvering_Test
