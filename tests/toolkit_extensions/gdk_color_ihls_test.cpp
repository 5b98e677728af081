// The IHLS colour model: the documented colours and limits, as tables; and
// the faster conversions against the plain formulas they replace, to the bit.
#include "tolvering/toolkit_extensions/gdk_color_ihls.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <thread>
#include <vector>

#include "tolvering/runtime/errors.hpp"

namespace Gdk::Color::IHLS {

// Printers for readable failures.
void PrintTo(const Gdk_IHLS_Color& color, std::ostream* out) {
  *out << "(hue " << color.Hue << ", luminance " << color.Luminance << ", saturation "
       << color.Saturation << ")";
}

namespace {

// Tests the IHLS conversions, derivations, averages and colour cycles against tables of expected
// values, then the conversions once more, to the bit, against the slow formulas in namespace
// plain. Expected colours are written as RGB, which compares and prints; Make and Of carry them to
// and from Gdk_Color. For the second part Next deals out a repeatable sequence of colours, and two
// counting helpers split large ranges among threads and return the number of results that differ.
// Those counts must be 0, and the tests that report single mismatches stop printing after ten
// while the count goes on.
struct RGB {
  std::uint16_t red, green, blue;
  friend bool operator==(const RGB&, const RGB&) = default;
  friend std::ostream& operator<<(std::ostream& out, const RGB& c) {
    return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
  }
};

// The pixel field starts at 0 and Of drops it, so comparisons through RGB see the three channels
// only.
Gdk_Color Make(RGB c) {
  return Gdk_Color{.pixel = 0, .red = c.red, .green = c.green, .blue = c.blue};
}
RGB Of(Gdk_Color c) { return RGB{c.red, c.green, c.blue}; }

constexpr RGB Red{65535, 0, 0};
constexpr RGB Black{0, 0, 0};
constexpr RGB White{65535, 65535, 65535};

// A grey has R - (G + B) / 2 = 0 with G >= B, which fixes its hue at the quarter turn, 16384.
// Red's luminance is 0.2126 * 65535 = 13932.7, rounded to 13933; green's hue is a third of a turn,
// 65536 / 3 = 21845.3, rounded down. In the last row the difference is 0 again but G < B, so the
// hue is minus a quarter turn, which is 49152 once a full turn is added.
TEST(To_IHLS, Plain_Colours) {
  struct Case {
    const char* name;
    RGB color;
    Gdk_IHLS_Color expected;
  };
  const Case cases[] = {
      {"black", Black, {16384, 0, 0}},
      {"white", White, {16384, 65535, 0}},
      {"grey", {32768, 32768, 32768}, {16384, 32768, 0}},
      {"red", Red, {0, 13933, 65535}},
      {"green", {0, 65535, 0}, {21845, 46871, 65535}},
      {"blue", {0, 0, 65535}, {43690, 4732, 65535}},
      {"yellow", {65535, 65535, 0}, {10922, 60803, 65535}},
      {"cyan", {0, 65535, 65535}, {32768, 51602, 65535}},
      {"magenta", {65535, 0, 65535}, {54613, 18664, 65535}},
      {"R = (G + B) / 2 with G < B", {1, 0, 2}, {49152, 0, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(To_IHLS(Make(c.color)), c.expected) << c.name;
  }
}

TEST(To_IHLS, Channel_Luminance_Bounds_Add_Up_To_A_Full_Scale) {
  EXPECT_EQ(To_IHLS(Make(Red)).Luminance, Gdk_Red_Luminance_Last);
  EXPECT_EQ(To_IHLS(Make({0, 65535, 0})).Luminance, Gdk_Green_Luminance_Last);
  EXPECT_EQ(To_IHLS(Make({0, 0, 65535})).Luminance, Gdk_Blue_Luminance_Last);
  // 13933 + 46871 + 4732 is one more than the largest channel value, because each of the three
  // products is rounded up by itself.
  EXPECT_EQ(Gdk_Red_Luminance_Last + Gdk_Green_Luminance_Last + Gdk_Blue_Luminance_Last, 65536);
}

TEST(To_RGB, Red_Does_Not_Come_Back_Exactly) {
  // With luminance 13933 and chroma 65535 the red stimulus is 13933 + 0.7875 * 65535 = 65541.8,
  // and the others are 13933 - 0.2125 * 65535 = 6.8. Scaling by 65535 / 65541.8 hardly moves the
  // 6.8, which rounds to 7.
  EXPECT_EQ(Of(To_RGB(To_IHLS(Make(Red)), false)), (RGB{65535, 7, 7}));
}

// Halves round away from zero, and finite values outside 0 .. 65535 are clamped however far out
// they lie.
TEST(To_RGB, Channel_Rounding) {
  struct Case {
    Gdk_Stimulus stimulus;
    std::uint16_t expected;
  };
  const Case cases[] = {
      {0.5F, 1},
      {2.5F, 3},
      {65534.5F, 65535},
      {-0.3F, 0},
      {65535.2F, 65535},
      {std::nextafter(0.5F, 0.0F), 0},  // floor (V + 0.5) in float would give 1
      {0.0F, 0},
      {-0.0F, 0},
      {1.4999999F, 1},
      {65535.0F, 65535},
      {1.0e30F, 65535},
      {-1.0e30F, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(To_RGB(c.stimulus), c.expected) << c.stimulus;
  }
}

// One scale for all three channels keeps their proportions. In the fourth row it is 65535 /
// 140000, so 70000 becomes 32767.5 and rounds to 32768, while 35000 becomes 16383.75 and rounds to
// 16384.
TEST(To_RGB, Three_Stimuli) {
  struct Case {
    Gdk_Stimulus red, green, blue;
    RGB expected;
  };
  const Case cases[] = {
      // The common scale 0.5 halves green to 32767.5; the negative blue is 0.
      {131070.0F, 65535.0F, -1.0F, {65535, 32768, 0}},
      // The brightest channel decides the scale whichever it is.
      {65535.0F, 131070.0F, 0.0F, {32768, 65535, 0}},
      {0.0F, 65535.0F, 131070.0F, {0, 32768, 65535}},
      {70000.0F, 140000.0F, 35000.0F, {32768, 65535, 16384}},
      // Within range nothing is scaled.
      {65535.0F, 0.4F, 100.5F, {65535, 0, 101}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Of(To_RGB(c.red, c.green, c.blue)), c.expected)
        << c.red << ", " << c.green << ", " << c.blue;
  }
}

// The line is drawn between huge and not finite: 1.0e30 is clamped to 65535, but an infinity
// raises. Each position is tried by itself, so a check that looked at one channel only would be
// noticed.
TEST(To_RGB, Non_Finite_Stimuli_Raise_Constraint_Error) {
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  for (const float x : bad) {
    EXPECT_THROW(To_RGB(x), Runtime::Constraint_Error) << x;
    EXPECT_THROW(To_RGB(x, 0.0F, 0.0F), Runtime::Constraint_Error) << x;
    EXPECT_THROW(To_RGB(0.0F, x, 0.0F), Runtime::Constraint_Error) << x;
    EXPECT_THROW(To_RGB(0.0F, 0.0F, x), Runtime::Constraint_Error) << x;
  }
}

TEST(To_RGB, Saturation_Zero_Gives_The_Grey_Of_Its_Luminance) {
  const Gdk_Hue hues[] = {0, 1, 10922, 16384, 21845, 32768, 43690, 54613, 65535};
  const Gdk_Luminance luminances[] = {0, 1, 7, 32767, 32768, 65534, 65535};
  for (const Gdk_Hue h : hues) {
    for (const Gdk_Luminance l : luminances) {
      const Gdk_IHLS_Color color{h, l, 0};
      for (const bool impurify : {false, true}) {
        EXPECT_EQ(Of(To_RGB(color, impurify)), (RGB{l, l, l}))
            << "hue " << h << ", Impurify " << impurify;
      }
      // Starting from -1, which no case expects, shows an output that the call left unset. With
      // saturation 0 the chroma is 0, so each stimulus must be exactly the luminance.
      float r = -1.0F, g = -1.0F, b = -1.0F;
      To_RGB(color, r, g, b);
      EXPECT_EQ(r, l);
      EXPECT_EQ(g, l);
      EXPECT_EQ(b, l);
    }
  }
}

// With hue 0 the red stimulus is L + 0.7875 * C. At L = 65535 there is no headroom, so Impurify
// true reduces the chroma to 0 and gives white; false gives 89160 and 59160, scaled down together
// to 65535 and 43484. In the last row the headroom is 4095, so the chroma falls from 7424 to 4095
// / 0.7875 = 5200, and green and blue become 61440 - 0.2125 * 5200 = 60335.
TEST(To_RGB, Too_Bright_Colour_Either_Desaturates_Or_Darkens) {
  struct Case {
    Gdk_IHLS_Color color;
    bool impurify;
    RGB expected;
  };
  const Case cases[] = {
      {{0, 65535, 30000}, true, White},
      {{0, 65535, 30000}, false, {65535, 43484, 43484}},
      // The first of the trace window's tag colours.
      {{0, 61440, 7424}, true, {65535, 60335, 60335}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Of(To_RGB(c.color, c.impurify)), c.expected)
        << testing::PrintToString(c.color) << ", Impurify " << c.impurify;
  }
}

TEST(To_RGB, Colours_Made_Here_Are_Not_Allocated) {
  const Gdk_Color colors[] = {To_RGB(Gdk_IHLS_Color{100, 200, 300}, false),
                              To_RGB(Gdk_IHLS_Color{100, 200, 300}, true),
                              To_RGB(1.0F, 2.0F, 3.0F), Darken(Make(Red), 1)};
  for (const Gdk_Color& c : colors) EXPECT_EQ(c.pixel, 0U);
}

TEST(Derivations, Gdk_Color_Forms) {
  // Green and blue come out of the inverse conversion negative and become 0.
  EXPECT_EQ(Of(Darken(Make(Red), 4000)), (RGB{61542, 0, 0}));
  // Lighten passes its own Impurify: at full luminance true gives white,
  // false keeps the hue and darkens the too bright result as a whole.
  EXPECT_EQ(Of(Lighten(Make(Red), 65535, true)), White);
  // The stimuli are about 117143.8 for red and 51608.8 for the other two; scaled to fit, green and
  // blue come to about 28872.
  const RGB kept = Of(Lighten(Make(Red), 65535, false));
  EXPECT_EQ(kept.red, 65535);
  EXPECT_EQ(kept.green, kept.blue);
  EXPECT_LT(kept.green, 65535);
  // Fully impurified, a colour is the grey of its luminance.
  EXPECT_EQ(Of(Impurify(Make(Red), 65535)), (RGB{13933, 13933, 13933}));
  // A grey's hue is the quarter turn, so purifying it gives a yellowish green.
  const RGB purer = Of(Purify(Make({20000, 20000, 20000}), 10000));
  // At the quarter turn the cosine is 0 and the chroma is about 8660, which gives roughly 16784,
  // 21783 and 11783.
  EXPECT_GT(purer.green, purer.red);
  EXPECT_GT(purer.red, purer.blue);
}

// The changed component must stop at its limit and not wrap round in 16 bits, where 65000 + 1000
// would give 464. Darken and Purify are tried past the limit, exactly on it and one short of it.
// The other two components must come through unchanged.
TEST(Derivations, IHLS_Limits) {
  enum class Kind { Darken, Lighten, Impurify, Purify };
  struct Case {
    Kind operation;
    Gdk_IHLS_Color color;
    std::uint16_t by;
    Gdk_IHLS_Color expected;
  };
  const Case cases[] = {
      {Kind::Lighten, {123, 65000, 456}, 1000, {123, 65535, 456}},
      {Kind::Lighten, {123, 64535, 456}, 1000, {123, 65535, 456}},
      {Kind::Lighten, {123, 100, 456}, 1000, {123, 1100, 456}},
      {Kind::Darken, {123, 500, 456}, 600, {123, 0, 456}},
      {Kind::Darken, {123, 600, 456}, 600, {123, 0, 456}},
      {Kind::Darken, {123, 601, 456}, 600, {123, 1, 456}},
      {Kind::Impurify, {123, 456, 5000}, 6000, {123, 456, 0}},
      {Kind::Impurify, {123, 456, 6001}, 6000, {123, 456, 1}},
      {Kind::Purify, {123, 456, 60000}, 10000, {123, 456, 65535}},
      {Kind::Purify, {123, 456, 55535}, 10000, {123, 456, 65535}},
      {Kind::Purify, {123, 456, 55534}, 10000, {123, 456, 65534}},
  };
  for (const Case& c : cases) {
    Gdk_IHLS_Color result{};
    switch (c.operation) {
      case Kind::Darken: result = Darken(c.color, c.by); break;
      case Kind::Lighten: result = Lighten(c.color, c.by); break;
      case Kind::Impurify: result = Impurify(c.color, c.by); break;
      case Kind::Purify: result = Purify(c.color, c.by); break;
    }
    EXPECT_EQ(result, c.expected) << static_cast<int>(c.operation) << " by " << c.by;
  }
}

// Each channel is averaged by itself: 1 / 2 gives 1, 65535 / 2 = 32767.5 gives 32768, and 1 / 3
// gives 0.
TEST(Average, Rounds_Halves_Up) {
  struct Case {
    std::vector<RGB> list;
    RGB expected;
  };
  const Case cases[] = {
      {{Black, {1, 1, 1}}, {1, 1, 1}},
      {{Black, White}, {32768, 32768, 32768}},
      {{{10, 20, 30}}, {10, 20, 30}},
      {{{0, 0, 3}, {0, 1, 0}, {1, 0, 0}}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    std::vector<Gdk_Color> colors;
    for (const RGB& element : c.list) colors.push_back(Make(element));
    EXPECT_EQ(Of(Average(colors)), c.expected);
  }
}

// Each channel sums to 100000 * 65535 = 6553500000, more than 32 bits can hold.
TEST(Average, Of_A_Long_List_Stays_In_Range) {
  const std::vector<Gdk_Color> whites(100000, Make(White));
  EXPECT_EQ(Of(Average(whites)), White);
}

TEST(Average, Of_An_Empty_List_Raises_Constraint_Error) {
  EXPECT_THROW(Average(Gdk_Color_Array{}), Runtime::Constraint_Error);
}

TEST(Val, Radical_Inverse_Hues) {
  struct Case {
    Gdk_Hue first_hue;
    std::int32_t pos;
    Color_Cycle cycle;
    Gdk_Hue expected;
  };
  const Case cases[] = {
      {0, 0, 5, 0},
      {0, 1, 5, 13107},
      {0, 2, 5, 26214},
      {0, 3, 5, 39321},
      {0, 4, 5, 52428},
      {0, 5, 5, 2621},
      {0, 6, 5, 15728},
      {60000, 1, 2, 27232},  // 92768 wraps once
      {0, 1, 2, 32768},
      {0, 2, 2, 16384},
      {0, 3, 2, 49152},
      {65535, 2147483647, 2, 65535},
      {65535, 2147483646, Color_Cycle_Last, 65535},
  };
  for (const Case& c : cases) {
    const Gdk_IHLS_Color first{c.first_hue, 1234, 5678};
    EXPECT_EQ(Val(first, c.pos, c.cycle), (Gdk_IHLS_Color{c.expected, 1234, 5678}))
        << "hue " << c.first_hue << ", Pos " << c.pos << ", Cycle " << c.cycle;
  }
}

TEST(Val, Pos_Zero_Returns_First) {
  for (const Gdk_IHLS_Color first : {Gdk_IHLS_Color{0, 0, 0}, Gdk_IHLS_Color{65535, 65535, 65535},
                                     Gdk_IHLS_Color{12345, 23456, 34567}}) {
    for (const Color_Cycle cycle : {2, 5, Color_Cycle_Last}) {
      EXPECT_EQ(Val(first, 0, cycle), first);
    }
  }
}

// The smallest cycle is 2, since a number cannot be written in digits of base 1 or less. The most
// negative values are tried too, as they cannot be negated in 32 bits.
TEST(Val, Bad_Cycle_Or_Pos_Raises_Constraint_Error) {
  const Gdk_IHLS_Color first{0, 0, 0};
  for (const Color_Cycle cycle : {1, 0, -1, std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_THROW(Val(first, 0, cycle), Runtime::Constraint_Error) << cycle;
  }
  for (const std::int32_t pos : {-1, std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_THROW(Val(first, pos, 5), Runtime::Constraint_Error) << pos;
  }
}

// For the first tag red is 61440 + 0.7875 * 7424 = 67286.4 and the other two are 59862.4; scaling
// red to 65535 takes them to 58304. The same colour with Impurify true gives 60335 in the test of
// too bright colours, so the flag matters here.
TEST(Val, Trace_Window_Tag_Colours) {
  const Gdk_IHLS_Color first{0, 61440, 7424};
  struct Case {
    Gdk_Hue hue;
    RGB color;
  };
  const std::array<Case, 5> tags = {{{0, {65535, 58304, 58304}},
                                     {13107, {60697, 62320, 54896}},
                                     {26214, {55910, 63334, 58946}},
                                     {39321, {58181, 61189, 65535}},
                                     {52428, {63949, 58284, 65535}}}};
  for (std::int32_t pos = 0; pos < 5; ++pos) {
    const Case& tag = tags[static_cast<std::size_t>(pos)];
    const Gdk_IHLS_Color color = Val(first, pos, 5);
    EXPECT_EQ(color, (Gdk_IHLS_Color{tag.hue, 61440, 7424})) << pos;
    EXPECT_EQ(Of(To_RGB(color, false)), tag.color) << pos;
  }
}


// ---- The faster conversions against the plain formulas --------------------
//
// The conversions look up D, Cos and Sin of a hue in a table, find the hue of
// an RGB colour with a faster arctangent that hands over to Arctan where it
// cannot prove the float, and round without branches. Here the plain
// formulas that they replace, written out again, are the reference: every
// result must be the same to the bit.

namespace plain {

constexpr double two_pi = 6.283185307179586476925286766559;
const float s_factor = std::sqrt(3.0F) / 2.0F;

double sin_turns(double r) {
  double sign = 1.0;
  if (r >= 0.5) {
    r -= 0.5;
    sign = -1.0;
  }
  if (r > 0.25) r = 0.5 - r;
  return sign * (r <= 0.125 ? std::sin(two_pi * r) : std::cos(two_pi * (0.25 - r)));
}

// The same folding for the cosine, which is even, so 1 - r stands for r in the second half turn.
// For r = 0.5 the fold reaches 0 with sign -1 and gives exactly -1; for 0.25 the sine of 0 gives
// exactly 0.
double cos_turns(double r) {
  if (r >= 0.5) r = 1.0 - r;
  double sign = 1.0;
  if (r > 0.25) {
    r = 0.5 - r;
    sign = -1.0;
  }
  return sign * (r <= 0.125 ? std::cos(two_pi * r) : std::sin(two_pi * (0.25 - r)));
}

double turns(float x) {
  const double t = static_cast<double>(x) / 65536.0;
  const double r = t - std::floor(t);
  // For a tiny negative t the subtraction can round up to 1.0, which is outside the range that the
  // folding above expects.
  return r >= 1.0 ? 0.0 : r;
}

float sin(float x) { return static_cast<float>(sin_turns(turns(x))); }
float cos(float x) { return static_cast<float>(cos_turns(turns(x))); }

// Folds the hue into a sixth of a turn and takes the sine of a third of a turn minus the rest.
// That angle stays between a sixth and a third of a turn, where the sine is at least about 0.866,
// so to_rgb can divide by it. Hue 16384 leaves 5461.3, and the angle is about 16384, a quarter
// turn with sine 1.
float sector_sine(float h) {
  float c1 = h;
  if (c1 >= 21845.333984375F) {
    c1 -= 21845.333984375F;
    if (c1 >= 21845.333984375F) c1 -= 21845.333984375F;
  }
  if (c1 >= 10922.6669921875F) c1 -= 10922.6669921875F;
  return sin(21845.333984375F - c1);
}

// The limits are tested before the cast, because converting a float outside the range of the
// integer type is undefined.
std::uint16_t round_channel(float v) {
  if (v >= 65535.0F) return 65535;
  if (v <= 0.0F) return 0;
  return static_cast<std::uint16_t>(std::round(v));
}

// Each channel above 65535 proposes its own scale and the smallest wins, which is that of the
// brightest channel. Negative channels stay negative through the scaling and become 0 in
// round_channel.
RGB make_color(float red, float green, float blue) {
  float scale = 1.0F;
  for (const float channel : {blue, red, green}) {
    if (channel > 65535.0F) scale = std::min(scale, 65535.0F / channel);
  }
  if (scale < 1.0F) {
    red *= scale;
    green *= scale;
    blue *= scale;
  }
  return RGB{round_channel(red), round_channel(green), round_channel(blue)};
}

// Turns saturation into chroma, splits that into two components by the hue's cosine and sine, and
// adds the weighted components to the luminance. The grouping of the operations is part of the
// reference: float sums and products round at each step, so an algebraically equal form may differ
// in the last bit.
RGB to_rgb(Gdk_IHLS_Color color, bool impurify) {
  const float l = color.Luminance;
  const float h = color.Hue;
  const float d = sector_sine(h);
  float c = static_cast<float>(color.Saturation) * s_factor / d;
  if (!impurify) {
    const float c1 = cos(h) * c;
    const float c2 = -(sin(h) * c);
    return make_color(l + 0.7875F * c1 + 0.3714F * c2, l - 0.2125F * c1 - 0.2059F * c2,
                      l - 0.2125F * c1 + 0.9488F * c2);
  }
  // The channel changes are first taken per unit of chroma, so that the chroma can be cut before
  // the luminance is added.
  const float headroom = 65535.0F - l;
  const float u1 = cos(h);
  const float u2 = -sin(h);
  float red = 0.7875F * u1 + 0.3714F * u2;
  float green = -0.2125F * u1 - 0.2059F * u2;
  float blue = -0.2125F * u1 + 0.9488F * u2;
  for (const float channel : {red, green, blue}) {
    // Neither c nor headroom is negative, so a channel that passes this test is positive and the
    // division is defined. The chroma only shrinks, so a channel checked earlier still fits after
    // a later cut.
    if (channel * c > headroom) c = headroom / channel;
  }
  return make_color(red * c + l, green * c + l, blue * c + l);
}

Gdk_IHLS_Color to_ihls(RGB color) {
  const float r = color.red;
  const float g = color.green;
  const float b = color.blue;
  const float x = r - (g + b) / 2.0F;
  float hue = 0.0F;
  // The channels are integers, so x is a multiple of one half and this holds for exactly 0.
  if (std::fabs(x) < 0x1p-16F) {
    hue = g >= b ? 16384.0F : -16384.0F;
  } else {
    hue = Detail::Arctan((g - b) * s_factor, x, 65536.0F);
  }
  if (hue < 0.0F) hue += 65536.0F;
  // A sum that rounded up to a full turn would not fit the 16-bit hue; it goes back to 0.
  if (hue >= 65536.0F) hue -= 65536.0F;
  // Given a braced list, std::minmax returns a pair of values, not references to temporaries.
  const auto [smallest, largest] = std::minmax({color.red, color.green, color.blue});
  return Gdk_IHLS_Color{
      static_cast<Gdk_Hue>(static_cast<std::int32_t>(std::floor(hue))),
      round_channel(0.2126F * r + 0.7152F * g + 0.0722F * b),
      static_cast<Gdk_Saturation>(largest - smallest)};
}

}

// Comparing bit patterns tells 0.0 from -0.0, which == does not. At hue 32768 sin_turns gives
// -0.0, and the table must hold the same.
std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

TEST(Hue_Terms, Every_Hue_Gives_The_Trigonometric_Values_To_The_Bit) {
  std::size_t wrong = 0;
  for (std::uint32_t hue = 0; hue <= 65535; ++hue) {
    const auto h = static_cast<float>(hue);
    const Detail::Hue_Terms terms = Detail::Terms_Of(static_cast<Gdk_Hue>(hue));
    if (Bits(terms.sector_sine) != Bits(plain::sector_sine(h)) ||
        Bits(terms.cosine) != Bits(plain::cos(h)) || Bits(terms.sine) != Bits(plain::sin(h))) {
      if (++wrong <= 10) ADD_FAILURE() << "hue " << hue;
    }
  }
  EXPECT_EQ(wrong, 0U);
}

// The floats whose bit patterns lie in first .. last whose channel rounding
// differs from plain::round_channel, counted on all processors.
std::size_t Count_Rounding_Differences(std::uint32_t first, std::uint32_t last) {
  const unsigned count = std::max(1U, std::thread::hardware_concurrency());
  // Rounding the share up covers the whole range. With 10 patterns and 4 threads it is 9 / 4 + 1 =
  // 3: three threads take 3 patterns and the last takes 1. With more threads than patterns some
  // begin beyond last and have nothing to do.
  const std::uint32_t share = (last - first) / count + 1;
  std::atomic<std::size_t> wrong{0};
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < count; ++t) {
    workers.emplace_back([&, t] {
      const std::uint32_t begin = first + t * share;
      if (begin > last) return;
      const std::uint32_t end = std::min(last, begin + (share - 1));
      std::size_t local = 0;
      // The end is tested after the work, so last itself is included and the loop would stop even
      // if last were the largest 32-bit value, where bits <= end would hold for ever.
      for (std::uint32_t bits = begin;; ++bits) {
        const float v = std::bit_cast<float>(bits);
        if (To_RGB(v) != plain::round_channel(v)) ++local;
        if (bits == end) break;
      }
      wrong += local;
    });
  }
  for (std::thread& worker : workers) worker.join();
  return wrong;
}

// Every float from -2 to 65537 (about 1.1e9 of them), and the limits beyond.
TEST(To_RGB, Channel_Rounding_Of_Every_Float_Near_The_Range_Is_That_Of_Round) {
  EXPECT_EQ(Count_Rounding_Differences(0, Bits(65537.0F)), 0U);
  // Among floats of one sign the bit patterns rise with the magnitude, so negative values run from
  // -0.0 up to the pattern of -2.0 and need a range of their own.
  EXPECT_EQ(Count_Rounding_Differences(Bits(-0.0F), Bits(-2.0F)), 0U);
  for (const float v : {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                        131070.0F, -131070.0F}) {
    EXPECT_EQ(To_RGB(v), plain::round_channel(v)) << v;
  }
}

// splitmix64, so that every run sees the same colours.
std::uint64_t Next(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Every hue with a few luminances and saturations (the extremes and some
// out of gamut), then four million random IHLS colours, most of them too
// bright or out of gamut, with both values of Impurify.
TEST(To_RGB, Conversions_Are_The_Plain_Formulas_To_The_Bit) {
  // The grid holds 65536 * 5 * 4 = 1310720 colours, so each hue meets the limits of luminance and
  // saturation and not just what chance brings.
  std::vector<Gdk_IHLS_Color> colours;
  for (std::uint32_t hue = 0; hue <= 65535; ++hue) {
    for (const Gdk_Luminance l : std::array<Gdk_Luminance, 5>{0, 1, 32768, 61440, 65535}) {
      for (const Gdk_Saturation s : std::array<Gdk_Saturation, 4>{0, 7424, 30000, 65535}) {
        colours.push_back({static_cast<Gdk_Hue>(hue), l, s});
      }
    }
  }
  std::uint64_t state = 0x243f6a8885a308d3ULL;
  for (int i = 0; i < 4'000'000; ++i) {
    const std::uint64_t bits = Next(state);
    colours.push_back({static_cast<Gdk_Hue>(bits), static_cast<Gdk_Luminance>(bits >> 16),
                       static_cast<Gdk_Saturation>(bits >> 32)});
  }
  std::size_t wrong = 0;
  for (const Gdk_IHLS_Color& colour : colours) {
    for (const bool impurify : {false, true}) {
      // The count stands behind &&, so it rises on a mismatch only; it goes on past the ten that
      // are printed.
      if (Of(To_RGB(colour, impurify)) != plain::to_rgb(colour, impurify) && ++wrong <= 10) {
        ADD_FAILURE() << testing::PrintToString(colour) << ", Impurify " << impurify;
      }
    }
  }
  EXPECT_EQ(wrong, 0U);
}

// The hue of a colour depends only on d = G - B and e = 2 R - G - B, and
// every pair that a colour reaches is reached by (r, d, 0) for e >= -d and
// by (0, b + d, b) otherwise (d >= 0; G and B swap for d < 0). Checks every
// such colour for each d in the stride, on all processors. With stride 1
// that is every hue of the 2**48 colours: about 1.3e10 colours, minutes.
std::size_t Count_To_IHLS_Differences(int d_stride) {
  std::atomic<int> next_d{-65535};
  std::atomic<std::size_t> wrong{0};
  const auto work = [&] {
    // Each fetch_add hands a value of d to one thread only, so the threads share the work without
    // a lock and a slow value holds up no other thread.
    for (int d; (d = next_d.fetch_add(d_stride)) <= 65535;) {
      const int magnitude = std::abs(d);
      // For negative d the larger value goes to blue: with d = -5 and low = 0 the colour has green
      // 0 and blue 5, so G - B is d again.
      const auto check = [&](int r, int high, int low) {
        const RGB colour{static_cast<std::uint16_t>(r),
                         static_cast<std::uint16_t>(d >= 0 ? high : low),
                         static_cast<std::uint16_t>(d >= 0 ? low : high)};
        if (To_IHLS(Make(colour)) != plain::to_ihls(colour) && ++wrong <= 10) {
          ADD_FAILURE() << colour;
        }
      };
      for (int r = 0; r <= 65535; ++r) check(r, magnitude, 0);
      // Starts at 1 because b = 0 would repeat the colour that the first loop checked with r = 0.
      for (int b = 1; b + magnitude <= 65535; ++b) check(0, b + magnitude, b);
    }
  };
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < std::max(1U, std::thread::hardware_concurrency()); ++t) {
    workers.emplace_back(work);
  }
  for (std::thread& worker : workers) worker.join();
  return wrong;
}

TEST(To_IHLS, Conversion_Is_The_Plain_Formula_To_The_Bit) {
  // The stride gives 129 values of d, from -65535 to 65153, and the random colours that follow
  // reach differences in between.
  EXPECT_EQ(Count_To_IHLS_Differences(1021), 0U);
  // The walk of random colours and the special ones.
  std::uint64_t state = 0x13198a2e03707344ULL;
  std::size_t wrong = 0;
  for (int i = 0; i < 2'000'000; ++i) {
    const std::uint64_t bits = Next(state);
    const RGB colour{static_cast<std::uint16_t>(bits), static_cast<std::uint16_t>(bits >> 16),
                     static_cast<std::uint16_t>(bits >> 32)};
    if (To_IHLS(Make(colour)) != plain::to_ihls(colour) && ++wrong <= 10) ADD_FAILURE() << colour;
  }
  EXPECT_EQ(wrong, 0U);
}

// Every hue of every colour; run by hand with --gtest_also_run_disabled_tests
// (about a minute on 15 processors).
TEST(To_IHLS, DISABLED_Every_Colour_Is_The_Plain_Formula_To_The_Bit) {
  EXPECT_EQ(Count_To_IHLS_Differences(1), 0U);
}

}
}
