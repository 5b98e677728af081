// The recognition of the IDE's prompt in a reply's bytes: a table of the
// tricky replies, and an agreement check against a plain search over many
// generated streams.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "router/prompt_reader.hpp"

namespace {

using Gtk::Main::Router::Internal::GPS_Prompt;
using Gtk::Main::Router::Internal::Prompt_End;
using Gtk::Main::Router::Internal::Prompt_Reader;
constexpr std::size_t None = std::string_view::npos;

struct Reply_Case {
  const char* name;
  std::string_view bytes;
  std::size_t end;  // bytes taken up to and including the prompt, or None
};

TEST(Prompt_Reader, Ends_Exactly_After_The_First_Prompt) {
  const std::vector<Reply_Case> cases = {
      {"the prompt alone", "GPS>> ", 6},
      {"nothing", "", None},
      {"G and P just before the prompt", "GPGPS>> ", 8},
      {"G just before the prompt", "GGPS>> ", 7},
      {"three greater-thans", "GPS>>> ", None},
      {"three greater-thans, then the prompt", "GPS>>> GPS>> ", 13},
      {"a shorter prompt, then the prompt", "GPS> GPS>> ", 11},
      {"a line feed in place of the blank", "GPS>>\nGPS>> ", 12},
      {"text before, bytes after", "done\nGPS>> tail", 11},
      {"two prompts", "GPS>> GPS>> ", 6},
      {"lower case", "gps>> ", None},
      {"the prompt without its blank", "GPS>>", None},
      {"a nul byte inside", std::string_view("GP\0S>> GPS>> ", 13), 13},
  };
  for (const Reply_Case& c : cases) EXPECT_EQ(Prompt_End(c.bytes), c.end) << c.name;
}

TEST(Prompt_Reader, Counts_The_Matched_Part_And_Starts_Afresh_After_A_Prompt) {
  Prompt_Reader reader;
  for (const char c : std::string_view("GPS>>")) EXPECT_FALSE(reader.Feed(c));
  EXPECT_EQ(reader.Matched(), 5u);
  EXPECT_TRUE(reader.Feed(' '));
  EXPECT_EQ(reader.Matched(), 0u);
  const std::string_view next = "xGPS>> ";
  for (std::size_t i = 0; i + 1 < next.size(); ++i) EXPECT_FALSE(reader.Feed(next[i]));
  EXPECT_TRUE(reader.Feed(next.back()));
}

// Streams over the prompt's own characters and one other make every kind
// of near miss; the reader must agree with a plain search on each.
TEST(Prompt_Reader, Agrees_With_A_Plain_Search) {
  std::mt19937 random(20240601);
  const std::string_view alphabet = "GPS> x";
  std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> length(0, 40);
  for (int n = 0; n < 100000; ++n) {
    std::string bytes(length(random), ' ');
    for (char& c : bytes) c = alphabet[letter(random)];
    const std::size_t found = std::string_view(bytes).find(GPS_Prompt);
    const std::size_t expected = found == None ? None : found + GPS_Prompt.size();
    ASSERT_EQ(Prompt_End(bytes), expected) << '"' << bytes << '"';
  }
}

}
