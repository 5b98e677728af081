// The translation function `-`: unchanged texts without a catalogue, the
// catalogue's texts once one is bound for "zandrevo", and UTF-8 whatever the
// locale's character set.
#include "routed_demo/counter_translation.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <clocale>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "tests/routed_demo/test_catalogue.hpp"

namespace {

using Counter_Demo::operator-;
using Tolvering_Test::Generated_Locale;
using Tolvering_Test::Test_Catalogue;

// Sets LC_CTYPE, the category whose character set gettext converts to, for
// its own life.
class Ctype_Locale {
 public:
  explicit Ctype_Locale(const char* name) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~Ctype_Locale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  Ctype_Locale(const Ctype_Locale&) = delete;
  Ctype_Locale& operator=(const Ctype_Locale&) = delete;
  bool Ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

// Fault: under LANG=de_DE.ISO-8859-1 gettext handed back Latin-1 bytes, so
// the window showed broken characters and veltrane's window had no title.
// First in this file so that its first case is the process's first lookup.
TEST(Counter_Translation, TranslationsAreUtf8WhateverTheLocalesCharacterSet) {
  struct Case {
    const char* name;  // of the locale whose character set is in force
    // When not null, the locale is compiled for the test from these two and
    // set for every category; otherwise `name` is set for LC_CTYPE only.
    const char* language;
    const char* charmap;
  };
  const std::vector<Case> cases = {
      {"de_DE.ISO-8859-1", "de_DE", "ISO-8859-1"},
      {"C", nullptr, nullptr},  // ASCII
      {"C.UTF-8", nullptr, nullptr},
  };
  // Texts in Latin-1's range and beyond it (the ellipsis, the euro sign).
  const std::initializer_list<Test_Catalogue::Translation> texts = {
      {"GUI Example", "Zähler-Beispiel"}, {" Run ", " Läuft "},
      {" Quit ", " Schließen… "},        {"0", "0 €"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Generated_Locale> generated;
    std::optional<Ctype_Locale> ctype;
    if (c.language != nullptr) {
      generated.emplace(c.language, c.charmap);
      ASSERT_TRUE(generated->Ok()) << "localedef could not build " << c.name;
      ASSERT_EQ(generated->Name(), c.name);
    } else {
      ctype.emplace(c.name);
      ASSERT_TRUE(ctype->Ok());
    }
    const Test_Catalogue catalogue(texts, generated ? generated->Name().c_str() : "C.UTF-8");
    ASSERT_TRUE(catalogue.Ok());
    for (const auto& [id, expected] : texts) {
      const std::string translated = -id;
      EXPECT_TRUE(g_utf8_validate(translated.data(), static_cast<gssize>(translated.size()),
                                  nullptr))
          << '"' << id << '"';
      EXPECT_EQ(translated, expected) << '"' << id << '"';
    }
  }
}

TEST(Counter_Translation, WithoutACatalogueEveryTextComesBackUnchanged) {
  const std::vector<std::string> texts = {"GUI Example", "0",  " Run ", " Quit ",
                                          " Stop ",      " 0", " 1000", "Zähler"};
  for (const std::string& text : texts) EXPECT_EQ(-text, text) << '"' << text << '"';
}

// gettext answers the empty message with the catalogue's header entry.
TEST(Counter_Translation, TheEmptyTextStaysEmptyEvenWithACatalogue) {
  const Test_Catalogue catalogue({{" Run ", " Lauf "}});
  ASSERT_TRUE(catalogue.Ok());
  EXPECT_EQ(-std::string(), "");
}

TEST(Counter_Translation, ABoundCatalogueTranslatesItsTextsOnly) {
  {
    const Test_Catalogue catalogue({{" Run ", " Lauf "}, {"GUI Example", "Zähler-Beispiel"}});
    ASSERT_TRUE(catalogue.Ok());
    EXPECT_EQ(-std::string(" Run "), " Lauf ");
    EXPECT_EQ(-std::string("GUI Example"), "Zähler-Beispiel");
    // Blanks are part of the message: " Run" is another text.
    EXPECT_EQ(-std::string(" Run"), " Run");
    EXPECT_EQ(-std::string(" Quit "), " Quit ");
  }
  EXPECT_EQ(-std::string(" Run "), " Run ");
}

}
