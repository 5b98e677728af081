// The IHLS colour model: the documented colours and limits, as tables.
#include "tolvering/toolkit_extensions/gdk_color_ihls.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include "tolvering/runtime/errors.hpp"

namespace Gdk::Color::IHLS {

// Printers for readable failures.
void PrintTo(const Gdk_IHLS_Color& Color, std::ostream* Out) {
  *Out << "(hue " << Color.Hue << ", luminance " << Color.Luminance << ", saturation "
       << Color.Saturation << ")";
}

namespace {

struct RGB {
  std::uint16_t Red, Green, Blue;
  friend bool operator==(const RGB&, const RGB&) = default;
  friend std::ostream& operator<<(std::ostream& Out, const RGB& C) {
    return Out << "(" << C.Red << ", " << C.Green << ", " << C.Blue << ")";
  }
};

Gdk_Color Make(RGB C) {
  return Gdk_Color{.pixel = 0, .red = C.Red, .green = C.Green, .blue = C.Blue};
}
RGB Of(Gdk_Color C) { return RGB{C.red, C.green, C.blue}; }

constexpr RGB Red{65535, 0, 0};
constexpr RGB Black{0, 0, 0};
constexpr RGB White{65535, 65535, 65535};

TEST(To_IHLS, Plain_Colours) {
  struct Case {
    const char* Name;
    RGB Color;
    Gdk_IHLS_Color Expected;
  };
  const Case Cases[] = {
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
  for (const Case& C : Cases) {
    EXPECT_EQ(To_IHLS(Make(C.Color)), C.Expected) << C.Name;
  }
}

TEST(To_IHLS, Channel_Luminance_Bounds_Add_Up_To_A_Full_Scale) {
  EXPECT_EQ(To_IHLS(Make(Red)).Luminance, Gdk_Red_Luminance_Last);
  EXPECT_EQ(To_IHLS(Make({0, 65535, 0})).Luminance, Gdk_Green_Luminance_Last);
  EXPECT_EQ(To_IHLS(Make({0, 0, 65535})).Luminance, Gdk_Blue_Luminance_Last);
  EXPECT_EQ(Gdk_Red_Luminance_Last + Gdk_Green_Luminance_Last + Gdk_Blue_Luminance_Last, 65536);
}

TEST(To_RGB, Red_Does_Not_Come_Back_Exactly) {
  EXPECT_EQ(Of(To_RGB(To_IHLS(Make(Red)), false)), (RGB{65535, 7, 7}));
}

TEST(To_RGB, Channel_Rounding) {
  struct Case {
    Gdk_Stimulus Stimulus;
    std::uint16_t Expected;
  };
  const Case Cases[] = {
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
  for (const Case& C : Cases) {
    EXPECT_EQ(To_RGB(C.Stimulus), C.Expected) << C.Stimulus;
  }
}

TEST(To_RGB, Three_Stimuli) {
  struct Case {
    Gdk_Stimulus Red, Green, Blue;
    RGB Expected;
  };
  const Case Cases[] = {
      // The common scale 0.5 halves green to 32767.5; the negative blue is 0.
      {131070.0F, 65535.0F, -1.0F, {65535, 32768, 0}},
      // The brightest channel decides the scale whichever it is.
      {65535.0F, 131070.0F, 0.0F, {32768, 65535, 0}},
      {0.0F, 65535.0F, 131070.0F, {0, 32768, 65535}},
      {70000.0F, 140000.0F, 35000.0F, {32768, 65535, 16384}},
      // Within range nothing is scaled.
      {65535.0F, 0.4F, 100.5F, {65535, 0, 101}},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(Of(To_RGB(C.Red, C.Green, C.Blue)), C.Expected)
        << C.Red << ", " << C.Green << ", " << C.Blue;
  }
}

TEST(To_RGB, Non_Finite_Stimuli_Raise_Constraint_Error) {
  const float Bad[] = {std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  for (const float X : Bad) {
    EXPECT_THROW(To_RGB(X), Runtime::Constraint_Error) << X;
    EXPECT_THROW(To_RGB(X, 0.0F, 0.0F), Runtime::Constraint_Error) << X;
    EXPECT_THROW(To_RGB(0.0F, X, 0.0F), Runtime::Constraint_Error) << X;
    EXPECT_THROW(To_RGB(0.0F, 0.0F, X), Runtime::Constraint_Error) << X;
  }
}

TEST(To_RGB, Saturation_Zero_Gives_The_Grey_Of_Its_Luminance) {
  const Gdk_Hue Hues[] = {0, 1, 10922, 16384, 21845, 32768, 43690, 54613, 65535};
  const Gdk_Luminance Luminances[] = {0, 1, 7, 32767, 32768, 65534, 65535};
  for (const Gdk_Hue H : Hues) {
    for (const Gdk_Luminance L : Luminances) {
      const Gdk_IHLS_Color Color{H, L, 0};
      for (const bool Impurify : {false, true}) {
        EXPECT_EQ(Of(To_RGB(Color, Impurify)), (RGB{L, L, L}))
            << "hue " << H << ", Impurify " << Impurify;
      }
      float R = -1.0F, G = -1.0F, B = -1.0F;
      To_RGB(Color, R, G, B);
      EXPECT_EQ(R, L);
      EXPECT_EQ(G, L);
      EXPECT_EQ(B, L);
    }
  }
}

TEST(To_RGB, Too_Bright_Colour_Either_Desaturates_Or_Darkens) {
  struct Case {
    Gdk_IHLS_Color Color;
    bool Impurify;
    RGB Expected;
  };
  const Case Cases[] = {
      {{0, 65535, 30000}, true, White},
      {{0, 65535, 30000}, false, {65535, 43484, 43484}},
      // The first of the trace window's tag colours.
      {{0, 61440, 7424}, true, {65535, 60335, 60335}},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(Of(To_RGB(C.Color, C.Impurify)), C.Expected)
        << testing::PrintToString(C.Color) << ", Impurify " << C.Impurify;
  }
}

TEST(To_RGB, Colours_Made_Here_Are_Not_Allocated) {
  const Gdk_Color Colors[] = {To_RGB(Gdk_IHLS_Color{100, 200, 300}, false),
                              To_RGB(Gdk_IHLS_Color{100, 200, 300}, true),
                              To_RGB(1.0F, 2.0F, 3.0F), Darken(Make(Red), 1)};
  for (const Gdk_Color& C : Colors) EXPECT_EQ(C.pixel, 0U);
}

TEST(Derivations, Gdk_Color_Forms) {
  // Green and blue come out of the inverse conversion negative and become 0.
  EXPECT_EQ(Of(Darken(Make(Red), 4000)), (RGB{61542, 0, 0}));
  // Lighten passes its own Impurify: at full luminance true gives white,
  // false keeps the hue and darkens the too bright result as a whole.
  EXPECT_EQ(Of(Lighten(Make(Red), 65535, true)), White);
  const RGB Kept = Of(Lighten(Make(Red), 65535, false));
  EXPECT_EQ(Kept.Red, 65535);
  EXPECT_EQ(Kept.Green, Kept.Blue);
  EXPECT_LT(Kept.Green, 65535);
  // Fully impurified, a colour is the grey of its luminance.
  EXPECT_EQ(Of(Impurify(Make(Red), 65535)), (RGB{13933, 13933, 13933}));
  // A grey's hue is the quarter turn, so purifying it gives a yellowish green.
  const RGB Purer = Of(Purify(Make({20000, 20000, 20000}), 10000));
  EXPECT_GT(Purer.Green, Purer.Red);
  EXPECT_GT(Purer.Red, Purer.Blue);
}

TEST(Derivations, IHLS_Limits) {
  enum class Kind { Darken, Lighten, Impurify, Purify };
  struct Case {
    Kind Operation;
    Gdk_IHLS_Color Color;
    std::uint16_t By;
    Gdk_IHLS_Color Expected;
  };
  const Case Cases[] = {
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
  for (const Case& C : Cases) {
    Gdk_IHLS_Color Result{};
    switch (C.Operation) {
      case Kind::Darken: Result = Darken(C.Color, C.By); break;
      case Kind::Lighten: Result = Lighten(C.Color, C.By); break;
      case Kind::Impurify: Result = Impurify(C.Color, C.By); break;
      case Kind::Purify: Result = Purify(C.Color, C.By); break;
    }
    EXPECT_EQ(Result, C.Expected) << static_cast<int>(C.Operation) << " by " << C.By;
  }
}

TEST(Average, Rounds_Halves_Up) {
  struct Case {
    std::vector<RGB> List;
    RGB Expected;
  };
  const Case Cases[] = {
      {{Black, {1, 1, 1}}, {1, 1, 1}},
      {{Black, White}, {32768, 32768, 32768}},
      {{{10, 20, 30}}, {10, 20, 30}},
      {{{0, 0, 3}, {0, 1, 0}, {1, 0, 0}}, {0, 0, 1}},
  };
  for (const Case& C : Cases) {
    std::vector<Gdk_Color> Colors;
    for (const RGB& Element : C.List) Colors.push_back(Make(Element));
    EXPECT_EQ(Of(Average(Colors)), C.Expected);
  }
}

TEST(Average, Of_A_Long_List_Stays_In_Range) {
  const std::vector<Gdk_Color> Whites(100000, Make(White));
  EXPECT_EQ(Of(Average(Whites)), White);
}

TEST(Average, Of_An_Empty_List_Raises_Constraint_Error) {
  EXPECT_THROW(Average(Gdk_Color_Array{}), Runtime::Constraint_Error);
}

TEST(Val, Radical_Inverse_Hues) {
  struct Case {
    Gdk_Hue First_Hue;
    std::int32_t Pos;
    Color_Cycle Cycle;
    Gdk_Hue Expected;
  };
  const Case Cases[] = {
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
  for (const Case& C : Cases) {
    const Gdk_IHLS_Color First{C.First_Hue, 1234, 5678};
    EXPECT_EQ(Val(First, C.Pos, C.Cycle), (Gdk_IHLS_Color{C.Expected, 1234, 5678}))
        << "hue " << C.First_Hue << ", Pos " << C.Pos << ", Cycle " << C.Cycle;
  }
}

TEST(Val, Pos_Zero_Returns_First) {
  for (const Gdk_IHLS_Color First : {Gdk_IHLS_Color{0, 0, 0}, Gdk_IHLS_Color{65535, 65535, 65535},
                                     Gdk_IHLS_Color{12345, 23456, 34567}}) {
    for (const Color_Cycle Cycle : {2, 5, Color_Cycle_Last}) {
      EXPECT_EQ(Val(First, 0, Cycle), First);
    }
  }
}

TEST(Val, Bad_Cycle_Or_Pos_Raises_Constraint_Error) {
  const Gdk_IHLS_Color First{0, 0, 0};
  for (const Color_Cycle Cycle : {1, 0, -1, std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_THROW(Val(First, 0, Cycle), Runtime::Constraint_Error) << Cycle;
  }
  for (const std::int32_t Pos : {-1, std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_THROW(Val(First, Pos, 5), Runtime::Constraint_Error) << Pos;
  }
}

TEST(Val, Trace_Window_Tag_Colours) {
  const Gdk_IHLS_Color First{0, 61440, 7424};
  struct Case {
    Gdk_Hue Hue;
    RGB Color;
  };
  const std::array<Case, 5> Tags = {{{0, {65535, 58304, 58304}},
                                     {13107, {60697, 62320, 54896}},
                                     {26214, {55910, 63334, 58946}},
                                     {39321, {58181, 61189, 65535}},
                                     {52428, {63949, 58284, 65535}}}};
  for (std::int32_t Pos = 0; Pos < 5; ++Pos) {
    const Case& Tag = Tags[static_cast<std::size_t>(Pos)];
    const Gdk_IHLS_Color Color = Val(First, Pos, 5);
    EXPECT_EQ(Color, (Gdk_IHLS_Color{Tag.Hue, 61440, 7424})) << Pos;
    EXPECT_EQ(Of(To_RGB(Color, false)), Tag.Color) << Pos;
  }
}

}  // namespace
}  // namespace Gdk::Color::IHLS
