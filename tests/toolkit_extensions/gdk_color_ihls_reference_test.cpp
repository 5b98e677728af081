// The IHLS conversions against an independent double-precision evaluation of
// the same algorithms, over a million colours, and the elementary functions
// against long double.
//
// The reference uses the conversions' own constants (the float weights and
// S_Factor, exactly) but does every step in double and rounds only at the
// end, by the channel and hue rounding rules. The float conversions may then
// differ from it only where a reference value lies so close to a rounding
// boundary that the float error bound straddles it; everywhere else they
// must agree exactly. The bounds used (derived at each constant below) are
// checked as well.
#include "tolvering/toolkit_extensions/gdk_color_ihls.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace Gdk::Color::IHLS {
namespace {

// About 4 s in all, under AddressSanitizer too.
constexpr std::size_t Random_Colours = 1'000'000;

constexpr double Two_Pi = 6.283185307179586476925286766559;
constexpr long double Two_Pi_L = 6.283185307179586476925286766559L;

// The conversions' constants, exactly as the float values they are.
constexpr double S_Factor = 0.866025388240814208984375;
constexpr double Hue_Third = 21845.333984375;
constexpr double Hue_Sixth = 10922.6669921875;
constexpr double W_R = static_cast<double>(0.2126F);
constexpr double W_G = static_cast<double>(0.7152F);
constexpr double W_B = static_cast<double>(0.0722F);
constexpr double K_R1 = static_cast<double>(0.7875F);
constexpr double K_R2 = static_cast<double>(0.3714F);
constexpr double K_G1 = static_cast<double>(0.2125F);
constexpr double K_G2 = static_cast<double>(0.2059F);
constexpr double K_B2 = static_cast<double>(0.9488F);

// Bounds on the float conversions' error, in units of the 16-bit scale.
//
// Luminance: half an ulp for each of the products (below 16384, 65536 and
// 8192: 2**-11, 2**-9, 2**-12) and the two sums (2**-9 each): 27 * 2**-12,
// less than 2**-7.
constexpr double Luminance_Bound = 0x1p-7;
// Hue: the arctangent (at most 32768) errs by at most 2**-10, the added turn
// by 2**-9, the rounded Y (relative 2**-24) moves the angle by at most
// 65536 / (2 pi) * 2**-25 < 2**-11: 7 * 2**-11, less than 2**-7.
constexpr double Hue_Bound = 0x1p-7;
// Inverse conversion, stimuli before clamping: the sector offset and the
// angle of D err by at most 2**-9 + 2**-10 hue units, which moves D by at
// most 1.6e-7 relative; with the roundings of S * S_Factor, D and the
// quotient the chroma C (at most 65535) errs by at most 3.4e-7 relative,
// 0.023. The components C1, C2 add the roundings of Sin and Cos (2**-25 of
// C) and of their products (2**-9); the channel weights take the chroma's
// error times at most 0.98 and the roundings times at most 1.16, and the two
// products and the two sums (below 2**17) add at most 2**-9 + 2**-10 +
// 2 * 2**-8: under 0.037 in all, 0.04 with room.
constexpr double Stimulus_Bound = 0.04;
// Three stimuli to a colour: without scaling the channel rounding is all,
// exact; scaling by 65535 / max rounds the quotient (relative 2**-24, of a
// product below 65535) and the product (2**-9): 0.006, less than 2**-7.
constexpr double Scaling_Bound = 0x1p-7;
// To_RGB (Color, False): the stimulus error, and when scaled once more
// through the maximum, plus the scaling's own: 0.09.
constexpr double Plain_Bound = 2.0 * Stimulus_Bound + Scaling_Bound;
// To_RGB (Color, True): the chroma ends up limited by the channel with the
// largest change per unit of chroma, and that is never below 0.072 (at the
// hue of yellow). Its unit change errs by at most 1e-7, so the reduced
// chroma by at most 1e-7 / 0.072 + 2**-24 = 1.45e-6 relative, which moves a
// channel (change below 0.98 * 65535) by at most 0.093, the channel's own
// unit error by 0.007; roundings add 2**-9 + 2**-8: 0.106, 0.11 with room.
// An unreduced chroma errs as in the inverse conversion.
constexpr double Saturating_Bound = 0.11;

// splitmix64: a fixed, well-mixed walk over the 48-bit RGB cube.
struct Walk {
  std::uint64_t State = 0x1b873593a5a5a5a5ULL;
  std::uint64_t Next() {
    std::uint64_t Z = (State += 0x9e3779b97f4a7c15ULL);
    Z = (Z ^ (Z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    Z = (Z ^ (Z >> 27)) * 0x94d049bb133111ebULL;
    return Z ^ (Z >> 31);
  }
};

Gdk_Color Make(std::uint64_t Bits) {
  return Gdk_Color{.pixel = 0,
                   .red = static_cast<std::uint16_t>(Bits),
                   .green = static_cast<std::uint16_t>(Bits >> 16),
                   .blue = static_cast<std::uint16_t>(Bits >> 32)};
}

// The corners of the cube, every grey and a pseudo-random million.
const std::vector<Gdk_Color>& Colours() {
  static const std::vector<Gdk_Color> All = [] {
    std::vector<Gdk_Color> List;
    for (int Corner = 0; Corner < 8; ++Corner) {
      const auto Channel = [&](int Bit) {
        return static_cast<std::uint16_t>((Corner >> Bit & 1) != 0 ? 65535 : 0);
      };
      List.push_back({.pixel = 0, .red = Channel(0), .green = Channel(1), .blue = Channel(2)});
    }
    for (std::uint32_t V = 0; V <= 65535; ++V) {
      const auto Grey = static_cast<std::uint16_t>(V);
      List.push_back({.pixel = 0, .red = Grey, .green = Grey, .blue = Grey});
    }
    Walk Random;
    for (std::size_t I = 0; I < Random_Colours; ++I) List.push_back(Make(Random.Next()));
    return List;
  }();
  return All;
}

// ---- The reference, in double ------------------------------------------

double Ref_Channel_Rounding(double V) {
  if (V >= 65535.0) return 65535.0;
  if (V <= 0.0) return 0.0;
  return std::round(V);
}

double Ref_Hue_Rounding(double H) { return std::floor(H >= 65536.0 ? H - 65536.0 : H); }

// Distance from V to the nearest boundary of channel rounding (k + 1/2).
double Channel_Margin(double V) { return std::fabs(V - std::floor(V) - 0.5); }

// Distance from H to the nearest boundary of hue rounding (an integer).
double Hue_Margin(double H) { return std::fabs(H - std::round(H)); }

double Ref_Hue(double R, double G, double B) {
  const double X = R - (G + B) / 2.0;
  double Hue = 0.0;
  if (X == 0.0) {
    Hue = G >= B ? 16384.0 : -16384.0;
  } else {
    Hue = std::atan2((G - B) * S_Factor, X) * (65536.0 / Two_Pi);
  }
  return Hue < 0.0 ? Hue + 65536.0 : Hue;
}

double Ref_Luminance(double R, double G, double B) { return W_R * R + W_G * G + W_B * B; }

double Ref_Sin(double X) { return std::sin(Two_Pi * X / 65536.0); }
double Ref_Cos(double X) { return std::cos(Two_Pi * X / 65536.0); }

double Ref_D(double H) {
  double C1 = H;
  if (C1 >= Hue_Third) {
    C1 -= Hue_Third;
    if (C1 >= Hue_Third) C1 -= Hue_Third;
  }
  if (C1 >= Hue_Sixth) C1 -= Hue_Sixth;
  return Ref_Sin(Hue_Third - C1);
}

struct Stimuli {
  double Red, Green, Blue;
};

Stimuli Ref_Inverse(Gdk_IHLS_Color Color) {
  const double L = Color.Luminance;
  const double H = Color.Hue;
  const double C = Color.Saturation * S_Factor / Ref_D(H);
  const double C1 = Ref_Cos(H) * C;
  const double C2 = -Ref_Sin(H) * C;
  return {L + K_R1 * C1 + K_R2 * C2, L - K_G1 * C1 - K_G2 * C2, L - K_G1 * C1 + K_B2 * C2};
}

// The channels just before rounding.
Stimuli Ref_Scale(Stimuli S) {
  const double Max = std::max({S.Red, S.Green, S.Blue});
  if (Max > 65535.0) {
    const double Scale = 65535.0 / Max;
    return {S.Red * Scale, S.Green * Scale, S.Blue * Scale};
  }
  return S;
}

Stimuli Ref_Saturating(Gdk_IHLS_Color Color) {
  const double L = Color.Luminance;
  const double H = Color.Hue;
  const double Headroom = 65535.0 - L;
  double C = Color.Saturation * S_Factor / Ref_D(H);
  const double U1 = Ref_Cos(H);
  const double U2 = -Ref_Sin(H);
  const double Units[3] = {K_R1 * U1 + K_R2 * U2, -K_G1 * U1 - K_G2 * U2, -K_G1 * U1 + K_B2 * U2};
  for (const double Unit : Units) {
    if (Unit * C > Headroom) C = Headroom / Unit;
  }
  return Ref_Scale({Units[0] * C + L, Units[1] * C + L, Units[2] * C + L});
}

// ---- Comparison -----------------------------------------------------------

// Differences of one rounded quantity from its reference: every difference
// must be of one unit at a reference value within Bound of a rounding
// boundary; the near-boundary cases are counted as the ceiling that the
// differences cannot exceed.
struct Tally {
  const char* Name;
  double Bound;
  std::size_t Compared = 0;
  std::size_t Near_Boundary = 0;
  std::size_t Different = 0;
  std::size_t Unjustified = 0;

  void Add(int Got, int Expected, int Modulus, double Margin) {
    ++Compared;
    if (Margin <= Bound) ++Near_Boundary;
    if (Got == Expected) return;
    ++Different;
    int Gap = std::abs(Got - Expected);
    if (Modulus != 0) Gap = std::min(Gap, Modulus - Gap);
    if (Gap != 1 || Margin > Bound) {
      if (++Unjustified <= 10) {
        ADD_FAILURE() << Name << ": got " << Got << ", reference " << Expected
                      << ", reference's distance to the rounding boundary " << Margin;
      }
    }
  }

  void Report() const {
    std::cout << "  " << Name << ": " << Different << " of " << Compared << " differ ("
              << Near_Boundary << " lie within " << Bound << " of a rounding boundary)\n";
    EXPECT_EQ(Unjustified, 0U) << Name;
    EXPECT_LE(Different, Near_Boundary) << Name;
  }
};

TEST(Reference, To_IHLS_Agrees_With_Double_Evaluation) {
  Tally Hue{"hue", Hue_Bound};
  Tally Luminance{"luminance", Luminance_Bound};
  std::size_t Saturation_Wrong = 0;
  for (const Gdk_Color& Color : Colours()) {
    const double R = Color.red, G = Color.green, B = Color.blue;
    const Gdk_IHLS_Color Got = To_IHLS(Color);
    const double H = Ref_Hue(R, G, B);
    const double L = Ref_Luminance(R, G, B);
    Hue.Add(Got.Hue, static_cast<int>(Ref_Hue_Rounding(H)), 65536, Hue_Margin(H));
    Luminance.Add(Got.Luminance, static_cast<int>(Ref_Channel_Rounding(L)), 0, Channel_Margin(L));
    const int Spread = std::max({Color.red, Color.green, Color.blue}) -
                       std::min({Color.red, Color.green, Color.blue});
    if (Got.Saturation != Spread) ++Saturation_Wrong;
  }
  Hue.Report();
  Luminance.Report();
  EXPECT_EQ(Saturation_Wrong, 0U);
}

// The greys' hue takes the exact branch and their luminance lies within
// 0.01 of an integer, far from any boundary: no difference is allowed, and
// with saturation 0 they convert back to themselves.
TEST(Reference, Greys_Convert_Exactly) {
  for (std::uint32_t V = 0; V <= 65535; ++V) {
    const auto Grey = static_cast<std::uint16_t>(V);
    const Gdk_IHLS_Color Got = To_IHLS({.pixel = 0, .red = Grey, .green = Grey, .blue = Grey});
    ASSERT_EQ(Got, (Gdk_IHLS_Color{16384, Grey, 0})) << V;
    const Gdk_Color Back = To_RGB(Got, false);
    ASSERT_TRUE(Back.red == Grey && Back.green == Grey && Back.blue == Grey) << V;
  }
}

TEST(Reference, To_RGB_Agrees_With_Double_Evaluation) {
  // The IHLS colours of the walk (reachable from RGB) and as many arbitrary
  // triples, most of which are too bright or out of gamut.
  std::vector<Gdk_IHLS_Color> Inputs;
  for (const Gdk_Color& Color : Colours()) Inputs.push_back(To_IHLS(Color));
  Walk Random{0x5851f42d4c957f2dULL};
  for (std::size_t I = 0; I < Random_Colours; ++I) {
    const std::uint64_t Bits = Random.Next();
    Inputs.push_back({static_cast<Gdk_Hue>(Bits), static_cast<Gdk_Luminance>(Bits >> 16),
                      static_cast<Gdk_Saturation>(Bits >> 32)});
  }
  Tally Plain{"To_RGB (Impurify false) channels", Plain_Bound};
  Tally Saturating{"To_RGB (Impurify true) channels", Saturating_Bound};
  Tally Unscaled{"To_RGB (Red, Green, Blue) channels, unscaled", 0.0};
  Tally Scaled{"To_RGB (Red, Green, Blue) channels, scaled", Scaling_Bound};
  double Worst_Stimulus = 0.0;
  for (const Gdk_IHLS_Color& Color : Inputs) {
    float R = 0.0F, G = 0.0F, B = 0.0F;
    To_RGB(Color, R, G, B);
    const Stimuli Ref = Ref_Inverse(Color);
    Worst_Stimulus = std::max({Worst_Stimulus, std::fabs(R - Ref.Red), std::fabs(G - Ref.Green),
                               std::fabs(B - Ref.Blue)});
    const auto Compare = [](Tally& T, Gdk_Color Got, Stimuli Want) {
      T.Add(Got.red, static_cast<int>(Ref_Channel_Rounding(Want.Red)), 0, Channel_Margin(Want.Red));
      T.Add(Got.green, static_cast<int>(Ref_Channel_Rounding(Want.Green)), 0,
            Channel_Margin(Want.Green));
      T.Add(Got.blue, static_cast<int>(Ref_Channel_Rounding(Want.Blue)), 0,
            Channel_Margin(Want.Blue));
    };
    Compare(Plain, To_RGB(Color, false), Ref_Scale(Ref));
    // The same float stimuli made into a colour in double.
    const bool Too_Bright = std::max({R, G, B}) > 65535.0F;
    Compare(Too_Bright ? Scaled : Unscaled, To_RGB(R, G, B), Ref_Scale({R, G, B}));
    Compare(Saturating, To_RGB(Color, true), Ref_Saturating(Color));
  }
  std::cout << "  worst stimulus error of the inverse conversion: " << Worst_Stimulus << "\n";
  EXPECT_LE(Worst_Stimulus, Stimulus_Bound);
  Plain.Report();
  Saturating.Report();
  Unscaled.Report();
  Scaled.Report();
}

// Every argument that the conversions can pass to Sin and Cos: the integer
// hues, and for D every float between the sixth and the third of a turn.
TEST(Reference, Sin_And_Cos_Are_Correctly_Rounded) {
  // At the quarter turns long double gives 1e-20 for a zero.
  const float Quarter_Sin[] = {0.0F, 1.0F, 0.0F, -1.0F};
  const auto Quarter = [](float X) { return static_cast<int>(X / 16384.0F); };
  const auto Exact_Sin = [&](float X) {
    if (std::fmod(X, 16384.0F) == 0.0F) return Quarter_Sin[Quarter(X) % 4];
    return static_cast<float>(std::sin(Two_Pi_L * static_cast<long double>(X) / 65536.0L));
  };
  const auto Exact_Cos = [&](float X) {
    if (std::fmod(X, 16384.0F) == 0.0F) return Quarter_Sin[(Quarter(X) + 1) % 4];
    return static_cast<float>(std::cos(Two_Pi_L * static_cast<long double>(X) / 65536.0L));
  };
  std::size_t Wrong = 0;
  for (std::uint32_t H = 0; H <= 65535; ++H) {
    const auto X = static_cast<float>(H);
    if (Detail::Sin(X, 65536.0F) != Exact_Sin(X) || Detail::Cos(X, 65536.0F) != Exact_Cos(X)) {
      if (++Wrong <= 10) ADD_FAILURE() << "hue " << H;
    }
  }
  for (float X = 10922.6669921875F; X <= 21845.333984375F; X = std::nextafter(X, 65536.0F)) {
    if (Detail::Sin(X, 65536.0F) != Exact_Sin(X)) {
      if (++Wrong <= 10) ADD_FAILURE() << "angle " << X;
    }
  }
  EXPECT_EQ(Wrong, 0U);
  EXPECT_EQ(Detail::Sin(0.0F, 65536.0F), 0.0F);
  EXPECT_EQ(Detail::Sin(16384.0F, 65536.0F), 1.0F);
  EXPECT_EQ(Detail::Cos(0.0F, 65536.0F), 1.0F);
  EXPECT_EQ(Detail::Cos(32768.0F, 65536.0F), -1.0F);
}

TEST(Reference, Arctan_Is_Correctly_Rounded_On_The_Walk) {
  std::size_t Wrong = 0;
  for (const Gdk_Color& Color : Colours()) {
    const float R = Color.red, G = Color.green, B = Color.blue;
    const float X = R - (G + B) / 2.0F;
    if (X == 0.0F) continue;
    const float Y = (G - B) * static_cast<float>(S_Factor);
    const auto Exact = static_cast<float>(
        std::atan2(static_cast<long double>(Y), static_cast<long double>(X)) * 65536.0L / Two_Pi_L);
    if (Detail::Arctan(Y, X, 65536.0F) != Exact) {
      if (++Wrong <= 10) ADD_FAILURE() << "Y " << Y << ", X " << X;
    }
  }
  EXPECT_EQ(Wrong, 0U);
  const float Axes[][3] = {{0.0F, 5.0F, 0.0F},
                           {0.0F, -5.0F, 32768.0F},
                           {5.0F, 0.0F, 16384.0F},
                           {-5.0F, 0.0F, -16384.0F}};
  for (const auto& A : Axes) EXPECT_EQ(Detail::Arctan(A[0], A[1], 65536.0F), A[2]);
}

}  // namespace
}  // namespace Gdk::Color::IHLS
