#include "tolvering/toolkit_extensions/gdk_color_ihls.hpp"

#include <algorithm>
#include <cmath>

#include "tolvering/runtime/errors.hpp"

namespace Gdk::Color::IHLS {
namespace {

// All real arithmetic of the conversions is single precision: every named
// intermediate value is a float, and the results (the floor of a hue, the
// rounding of a channel near a half) depend on it to the last bit.

constexpr float Hue_Range = 65536.0F;           // one full turn
constexpr float Hue_Quarter = 16384.0F;
constexpr float Hue_Third = 21845.333984375F;   // float nearest to 65536/3
constexpr float Hue_Sixth = 10922.6669921875F;  // float nearest to 65536/6
constexpr float Hue_Eps = 0x1p-16F;
constexpr float RGB_Max = 65535.0F;
// The smallness threshold for saturations; no conversion below needs it.
[[maybe_unused]] constexpr float S_Eps = 0x1p-16F;

// Converts saturation to chroma. Computed during static initialisation, so
// before the main procedure runs and before any thread can convert a colour.
const float S_Factor = std::sqrt(3.0F) / 2.0F;

// ITU-R BT.709 luma weights.
constexpr float Red_Weight = 0.2126F;
constexpr float Green_Weight = 0.7152F;
constexpr float Blue_Weight = 0.0722F;

// Each channel's change per unit of the two chroma components C1, C2.
constexpr float Red_Per_C1 = 0.7875F;
constexpr float Red_Per_C2 = 0.3714F;
constexpr float Green_Per_C1 = 0.2125F;  // also the blue channel's
constexpr float Green_Per_C2 = 0.2059F;
constexpr float Blue_Per_C2 = 0.9488F;

constexpr double Two_Pi = 6.283185307179586476925286766559;

// The channel rounding rule, shared by luminances and channels: std::round
// rounds halves away from zero exactly, where floor (V + 0.5) would take the
// largest float below 0.5 up to 1.
std::uint16_t To_Luminance(Gdk_Stimulus Luminance) noexcept {
  if (Luminance >= RGB_Max) return 65535;
  if (Luminance <= 0.0F) return 0;
  return static_cast<std::uint16_t>(std::round(Luminance));
}

// Callers pass 0.0 .. 131071.0, so one subtraction brings the value into a
// single turn.
Gdk_Hue To_Hue(Gdk_Stimulus Hue) noexcept {
  if (Hue >= Hue_Range) Hue -= Hue_Range;
  return static_cast<Gdk_Hue>(static_cast<std::int32_t>(std::floor(Hue)));
}

void Check_Finite(Gdk_Stimulus Stimulus) {
  if (!std::isfinite(Stimulus)) {
    throw Runtime::Constraint_Error("stimulus is not a finite number");
  }
}

// To_RGB (Red, Green, Blue) for stimuli known to be finite.
Gdk_Color Make_Color(Gdk_Stimulus Red, Gdk_Stimulus Green, Gdk_Stimulus Blue) noexcept {
  float Scale = 1.0F;
  for (const float Channel : {Blue, Red, Green}) {
    if (Channel > RGB_Max) Scale = std::min(Scale, RGB_Max / Channel);
  }
  if (Scale < 1.0F) {
    Red *= Scale;
    Green *= Scale;
    Blue *= Scale;
  }
  return Gdk_Color{.pixel = 0,
                   .red = To_Luminance(Red),
                   .green = To_Luminance(Green),
                   .blue = To_Luminance(Blue)};
}

// Hue as a stimulus in 0.0 .. 65536.0. X is a multiple of 0.5 computed
// exactly, so the threshold only separates X = 0 (the greys and every colour
// with R = (G + B) / 2) from the rest, and Arctan never sees (0, 0).
Gdk_Stimulus Get_Hue(Gdk_Stimulus R, Gdk_Stimulus G, Gdk_Stimulus B) noexcept {
  const float X = R - (G + B) / 2.0F;
  float Hue = 0.0F;
  if (std::fabs(X) < Hue_Eps) {
    Hue = G >= B ? Hue_Quarter : -Hue_Quarter;
  } else {
    Hue = Detail::Arctan((G - B) * S_Factor, X, Hue_Range);
  }
  if (Hue < 0.0F) Hue += Hue_Range;
  return Hue;
}

// D: the sine of 120 degrees less the hue's offset within its 60-degree
// sector, between 0.866 and 1, so the chroma never divides by zero.
float Sector_Sine(float H) noexcept {
  float C1 = H;
  if (C1 >= Hue_Third) {
    C1 -= Hue_Third;
    if (C1 >= Hue_Third) C1 -= Hue_Third;
  }
  if (C1 >= Hue_Sixth) C1 -= Hue_Sixth;
  return Detail::Sin(Hue_Third - C1, Hue_Range);
}

float Chroma(Gdk_IHLS_Color Color, float D) noexcept {
  return static_cast<float>(Color.Saturation) * S_Factor / D;
}

// Keeps hue and luminance and gives up saturation until no channel exceeds
// 65535; a channel below 0 is still set to 0 by Make_Color.
Gdk_Color To_RGB_Saturating(Gdk_IHLS_Color Color) noexcept {
  const float L = Color.Luminance;
  const float H = Color.Hue;
  const float D = Sector_Sine(H);
  const float Headroom = RGB_Max - L;
  float C = Chroma(Color, D);
  const float U1 = Detail::Cos(H, Hue_Range);
  const float U2 = -Detail::Sin(H, Hue_Range);
  float Red = Red_Per_C1 * U1 + Red_Per_C2 * U2;
  float Green = -Green_Per_C1 * U1 - Green_Per_C2 * U2;
  float Blue = -Green_Per_C1 * U1 + Blue_Per_C2 * U2;
  // Each later test uses the chroma reduced by the earlier ones. A channel
  // that passes the test is positive, Headroom is not negative.
  for (const float Channel : {Red, Green, Blue}) {
    if (Channel * C > Headroom) C = Headroom / Channel;
  }
  Red = Red * C + L;
  Green = Green * C + L;
  Blue = Blue * C + L;
  return Make_Color(Red, Green, Blue);
}

// sin (2 pi R) and cos (2 pi R) for R in [0, 1). Every step that folds R
// into [0, 1/8] is an exact double subtraction (Sterbenz), so whole and half
// turns give exact zeros and ones and the only errors left are those of
// 2 pi R and of the double sin or cos near zero: a few units in the 53rd
// bit.
double Sin_Turns(double R) noexcept {
  double Sign = 1.0;
  if (R >= 0.5) {
    R -= 0.5;
    Sign = -1.0;
  }
  if (R > 0.25) R = 0.5 - R;
  return Sign * (R <= 0.125 ? std::sin(Two_Pi * R) : std::cos(Two_Pi * (0.25 - R)));
}

double Cos_Turns(double R) noexcept {
  if (R >= 0.5) R = 1.0 - R;
  double Sign = 1.0;
  if (R > 0.25) {
    R = 0.5 - R;
    Sign = -1.0;
  }
  return Sign * (R <= 0.125 ? std::cos(Two_Pi * R) : std::sin(Two_Pi * (0.25 - R)));
}

// X / Cycle as a fraction of a turn in [0, 1); exact when Cycle is a power
// of two, as the conversions' 65536 is.
double Turns(float X, float Cycle) noexcept {
  const double T = static_cast<double>(X) / static_cast<double>(Cycle);
  const double R = T - std::floor(T);
  return R >= 1.0 ? 0.0 : R;
}

}  // namespace

// Why double and not float libm: the conversions floor hues and round
// channels at halves, and the documented colours (the trace window's tag
// colours among them) hold for correctly rounded single-precision results.
// A float sin or atan2 may be off by an ulp, and 2 pi X / 65536 computed in
// float loses the angle outright. So each function reduces its argument to
// a fraction of a turn exactly, evaluates in double (error of a few units in
// the 53rd bit) and rounds once to float. That is the correctly rounded float
// unless the exact value lies within about 2^-50 of its size of a midpoint
// between two floats; the unit's tests check Sin and Cos against a long
// double evaluation at every argument the conversions can pass (all integer
// hues and every float in [Hue_Sixth, Hue_Third]), and Arctan on a million
// colours.
namespace Detail {

float Sin(float X, float Cycle) noexcept {
  return static_cast<float>(Sin_Turns(Turns(X, Cycle)));
}

float Cos(float X, float Cycle) noexcept {
  return static_cast<float>(Cos_Turns(Turns(X, Cycle)));
}

// The axes are answered exactly; elsewhere atan2 is scaled from radians to
// the cycle in double and rounded once.
float Arctan(float Y, float X, float Cycle) noexcept {
  if (Y == 0.0F) return X > 0.0F ? 0.0F : Cycle / 2.0F;
  if (X == 0.0F) return Y > 0.0F ? Cycle / 4.0F : -Cycle / 4.0F;
  const double Angle = std::atan2(static_cast<double>(Y), static_cast<double>(X));
  return static_cast<float>(Angle / Two_Pi * static_cast<double>(Cycle));
}

}  // namespace Detail

Gdk_Color Average(Gdk_Color_Array List) {
  if (List.empty()) throw Runtime::Constraint_Error("Average of an empty list of colours");
  // Each addition is rounded to float; the sums are exact below 2**24.
  float R_Sum = 0.0F;
  float G_Sum = 0.0F;
  float B_Sum = 0.0F;
  for (const Gdk_Color& Element : List) {
    R_Sum += static_cast<float>(Element.red);
    G_Sum += static_cast<float>(Element.green);
    B_Sum += static_cast<float>(Element.blue);
  }
  const float Factor = static_cast<float>(List.size());
  return Gdk_Color{.pixel = 0,
                   .red = To_Luminance(R_Sum / Factor),
                   .green = To_Luminance(G_Sum / Factor),
                   .blue = To_Luminance(B_Sum / Factor)};
}

Gdk_IHLS_Color Darken(Gdk_IHLS_Color Color, Gdk_Luminance By) noexcept {
  Color.Luminance =
      By >= Color.Luminance ? Gdk_Luminance{0} : static_cast<Gdk_Luminance>(Color.Luminance - By);
  return Color;
}

Gdk_Color Darken(Gdk_Color Color, Gdk_Luminance By) noexcept {
  return To_RGB(Darken(To_IHLS(Color), By), false);
}

Gdk_IHLS_Color Lighten(Gdk_IHLS_Color Color, Gdk_Luminance By) noexcept {
  Color.Luminance = static_cast<Gdk_Luminance>(std::min(Color.Luminance + By, 65535));
  return Color;
}

Gdk_Color Lighten(Gdk_Color Color, Gdk_Luminance By, bool Impurify) noexcept {
  return To_RGB(Lighten(To_IHLS(Color), By), Impurify);
}

Gdk_IHLS_Color Impurify(Gdk_IHLS_Color Color, Gdk_Saturation By) noexcept {
  Color.Saturation = By >= Color.Saturation ? Gdk_Saturation{0}
                                            : static_cast<Gdk_Saturation>(Color.Saturation - By);
  return Color;
}

Gdk_Color Impurify(Gdk_Color Color, Gdk_Saturation By) noexcept {
  return To_RGB(Impurify(To_IHLS(Color), By), false);
}

Gdk_IHLS_Color Purify(Gdk_IHLS_Color Color, Gdk_Saturation By) noexcept {
  Color.Saturation = static_cast<Gdk_Saturation>(std::min(Color.Saturation + By, 65535));
  return Color;
}

Gdk_Color Purify(Gdk_Color Color, Gdk_Saturation By) noexcept {
  return To_RGB(Purify(To_IHLS(Color), By), false);
}

std::uint16_t To_RGB(Gdk_Stimulus Stimulus) {
  Check_Finite(Stimulus);
  return To_Luminance(Stimulus);
}

Gdk_Color To_RGB(Gdk_IHLS_Color Color, bool Impurify) noexcept {
  if (Impurify) return To_RGB_Saturating(Color);
  float Red = 0.0F;
  float Green = 0.0F;
  float Blue = 0.0F;
  To_RGB(Color, Red, Green, Blue);
  return Make_Color(Red, Green, Blue);
}

Gdk_Color To_RGB(Gdk_Stimulus Red, Gdk_Stimulus Green, Gdk_Stimulus Blue) {
  Check_Finite(Red);
  Check_Finite(Green);
  Check_Finite(Blue);
  return Make_Color(Red, Green, Blue);
}

void To_RGB(Gdk_IHLS_Color Color, Gdk_Stimulus& Red, Gdk_Stimulus& Green,
            Gdk_Stimulus& Blue) noexcept {
  const float L = Color.Luminance;
  const float H = Color.Hue;
  const float C = Chroma(Color, Sector_Sine(H));
  const float C1 = Detail::Cos(H, Hue_Range) * C;
  const float C2 = -(Detail::Sin(H, Hue_Range) * C);
  Red = L + Red_Per_C1 * C1 + Red_Per_C2 * C2;
  Green = L - Green_Per_C1 * C1 - Green_Per_C2 * C2;
  Blue = L - Green_Per_C1 * C1 + Blue_Per_C2 * C2;
}

Gdk_IHLS_Color To_IHLS(Gdk_Color Color) noexcept {
  const float R = Color.red;
  const float G = Color.green;
  const float B = Color.blue;
  const auto [Smallest, Largest] = std::minmax({Color.red, Color.green, Color.blue});
  return Gdk_IHLS_Color{
      .Hue = To_Hue(Get_Hue(R, G, B)),
      .Luminance = To_Luminance(Red_Weight * R + Green_Weight * G + Blue_Weight * B),
      .Saturation = static_cast<Gdk_Saturation>(Largest - Smallest)};
}

Gdk_IHLS_Color Val(Gdk_IHLS_Color First, std::int32_t Pos, Color_Cycle Cycle) {
  if (Cycle < Color_Cycle_First) throw Runtime::Constraint_Error("Cycle is less than 2");
  if (Pos < 0) throw Runtime::Constraint_Error("Pos is negative");
  // The radical inverse of Pos in base Cycle, digit by digit, times a turn.
  const float Power = static_cast<float>(Cycle);
  float Hue = 0.0F;
  float Scale = Hue_Range;
  std::int32_t Value = Pos;
  while (Value > 0) {
    Scale /= Power;
    Hue += static_cast<float>(Value % Cycle) * Scale;
    Value /= Cycle;
  }
  First.Hue = To_Hue(static_cast<float>(First.Hue) + Hue);
  return First;
}

}  // namespace Gdk::Color::IHLS
