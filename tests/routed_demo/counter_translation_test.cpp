// The translation function `-`: unchanged texts without a catalogue, the
// catalogue's texts once one is bound for "zandrevo".
#include "routed_demo/counter_translation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/routed_demo/test_catalogue.hpp"

namespace {

using Counter_Demo::operator-;
using Tolvering_Test::Test_Catalogue;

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

}  // namespace
