#include "tolvering/toolkit_extensions/gdk_color_ihls.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

// The SSE forms below are GCC's: clang picks these instructions from the
// plain forms itself, and clang 14 cannot compile their empty asm.
#if defined(__SSE2__) && defined(__GNUC__) && !defined(__clang__)
#define TOLVERING_SSE_SELECTIONS 1
#include <emmintrin.h>
#endif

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
constexpr double Half_Pi = 1.5707963267948966192313216916398;
constexpr double Pi = 3.1415926535897932384626433832795;

// ---- Branch-free selections -------------------------------------------------
//
// The conversions meet random colours in bulk, and a branch on a channel's
// range, the largest channel or the octant of a hue is then mispredicted
// about every other colour, at a cost comparable to the whole conversion.
// Written as std::min, std::max, ternaries or even arithmetic on a bool,
// GCC turns such selections back into branches (it sees that a result is
// constant on one side), so on x86 they are SSE instructions. For the
// values given here (never NaN) each is exactly its plain fallback.

#if defined(TOLVERING_SSE_SELECTIONS)
// A scalar as the lowest lane of a vector register, where it already is: the
// empty asm only tells the compiler so. The other lanes hold whatever they
// hold, and only the lowest lane of any result below is used. (_mm_set_ss
// would clear them through a general register, _mm_set1_ps broadcast the
// value: each an instruction or two on the way of every selection.)
inline __m128 Lanes(float value) noexcept {
  __m128 lanes;
  asm("" : "=x"(lanes) : "0"(value));
  return lanes;
}
inline __m128d Lanes(double value) noexcept {
  __m128d lanes;
  asm("" : "=x"(lanes) : "0"(value));
  return lanes;
}

inline float Min(float a, float b) noexcept {
  return _mm_cvtss_f32(_mm_min_ss(Lanes(a), Lanes(b)));
}
inline float Max(float a, float b) noexcept {
  return _mm_cvtss_f32(_mm_max_ss(Lanes(a), Lanes(b)));
}
inline double Min(double a, double b) noexcept {
  return _mm_cvtsd_f64(_mm_min_sd(Lanes(a), Lanes(b)));
}
inline double Max(double a, double b) noexcept {
  return _mm_cvtsd_f64(_mm_max_sd(Lanes(a), Lanes(b)));
}
// a / b within 2**-11 of its size, for choosing a reduction point: the
// reciprocal estimate saves a division's latency.
inline float Approximate_Quotient(float a, float b) noexcept {
  return a * _mm_cvtss_f32(_mm_rcp_ss(Lanes(b)));
}
// if_true where a < b, else if_false.
inline double Select_Less(double a, double b, double if_true, double if_false) noexcept {
  const __m128d mask = _mm_cmplt_sd(Lanes(a), Lanes(b));
  return _mm_cvtsd_f64(
      _mm_or_pd(_mm_and_pd(mask, Lanes(if_true)), _mm_andnot_pd(mask, Lanes(if_false))));
}
inline float Select_Less(float a, float b, float if_true, float if_false) noexcept {
  const __m128 mask = _mm_cmplt_ss(Lanes(a), Lanes(b));
  return _mm_cvtss_f32(
      _mm_or_ps(_mm_and_ps(mask, Lanes(if_true)), _mm_andnot_ps(mask, Lanes(if_false))));
}
// magnitude with the sign of sign.
inline double Copy_Sign(double magnitude, double sign) noexcept {
  const __m128d sign_bit = Lanes(-0.0);
  return _mm_cvtsd_f64(
      _mm_or_pd(_mm_andnot_pd(sign_bit, Lanes(magnitude)), _mm_and_pd(sign_bit, Lanes(sign))));
}
#else
inline float Min(float a, float b) noexcept { return a < b ? a : b; }
inline float Max(float a, float b) noexcept { return a > b ? a : b; }
inline double Min(double a, double b) noexcept { return a < b ? a : b; }
inline double Max(double a, double b) noexcept { return a > b ? a : b; }
inline float Approximate_Quotient(float a, float b) noexcept { return a / b; }
inline double Select_Less(double a, double b, double if_true, double if_false) noexcept {
  return a < b ? if_true : if_false;
}
inline float Select_Less(float a, float b, float if_true, float if_false) noexcept {
  return a < b ? if_true : if_false;
}
inline double Copy_Sign(double magnitude, double sign) noexcept {
  return std::copysign(magnitude, sign);
}
#endif

// The channel rounding rule, shared by luminances and channels: halves go
// away from zero, without a branch or a library call. Callers pass finite
// values.
//
// Clamped to 0 .. 65535, the value gives the two limits itself. Inside, the
// value plus 0.5 in double is exact from 0.5 on (a float has 24 significant
// bits, the sum needs at most 41), and below 0.5 it stays below 1, so its
// truncation is std::round of the value to the bit. In float, floor (V +
// 0.5) would take the largest float below 0.5 up to 1.
inline std::uint16_t To_Luminance(Gdk_Stimulus Luminance) noexcept {
  const float clamped = Min(Max(Luminance, 0.0F), RGB_Max);
  return static_cast<std::uint16_t>(static_cast<std::int32_t>(static_cast<double>(clamped) + 0.5));
}

// Callers pass 0.0 .. 131071.0, so one subtraction brings the value into a
// single turn, and truncation of a value that is not negative is its floor.
inline Gdk_Hue To_Hue(Gdk_Stimulus Hue) noexcept {
  if (Hue >= Hue_Range) Hue -= Hue_Range;
  return static_cast<Gdk_Hue>(static_cast<std::int32_t>(Hue));
}

void Check_Finite(Gdk_Stimulus stimulus) {
  if (!std::isfinite(stimulus)) {
    throw Runtime::Constraint_Error("stimulus is not a finite number");
  }
}

// The two colour records made of their fields. GCC builds a returned record
// with a 16-bit store per field and then reads it back in wider loads, which
// the processor cannot forward from the stores: a stall per colour that cost
// more than the conversion itself. Packed in a register and copied, the
// record travels in registers. Where the layout is not the expected one the
// plain aggregate is used.
inline Gdk_Color Color_Of(std::uint16_t red, std::uint16_t green, std::uint16_t blue) noexcept {
  if constexpr (std::endian::native == std::endian::little && sizeof(Gdk_Color) == 12 &&
                offsetof(Gdk_Color, pixel) == 0 && offsetof(Gdk_Color, red) == 4 &&
                offsetof(Gdk_Color, green) == 6 && offsetof(Gdk_Color, blue) == 8) {
    const std::uint64_t pixel_red_green = (std::uint64_t{red} | std::uint64_t{green} << 16) << 32;
    const std::uint32_t blue_and_padding = blue;
    Gdk_Color color;
    std::memcpy(&color, &pixel_red_green, sizeof pixel_red_green);
    std::memcpy(reinterpret_cast<unsigned char*>(&color) + 8, &blue_and_padding,
                sizeof blue_and_padding);
    return color;
  } else {
    return Gdk_Color{.pixel = 0, .red = red, .green = green, .blue = blue};
  }
}

inline Gdk_IHLS_Color IHLS_Color_Of(Gdk_Hue hue, Gdk_Luminance luminance,
                                    Gdk_Saturation saturation) noexcept {
  if constexpr (std::endian::native == std::endian::little && sizeof(Gdk_IHLS_Color) == 6 &&
                offsetof(Gdk_IHLS_Color, Luminance) == 2 &&
                offsetof(Gdk_IHLS_Color, Saturation) == 4) {
    const std::uint64_t fields =
        std::uint64_t{hue} | std::uint64_t{luminance} << 16 | std::uint64_t{saturation} << 32;
    Gdk_IHLS_Color color;
    std::memcpy(&color, &fields, sizeof color);
    return color;
  } else {
    return Gdk_IHLS_Color{.Hue = hue, .Luminance = luminance, .Saturation = saturation};
  }
}

// To_RGB (Red, Green, Blue) for stimuli known to be finite.
//
// The scale is the smallest of 65535 / channel over the channels above
// 65535, else 1. Division is monotone, so that is 65535 over the largest of
// the channels and 65535 itself, whatever order the channels are taken in;
// and multiplying by a scale of exactly 1 changes nothing. Hence no branch.
inline Gdk_Color Make_Color(Gdk_Stimulus red, Gdk_Stimulus green, Gdk_Stimulus blue) noexcept {
  const float scale = RGB_Max / Max(Max(blue, red), Max(green, RGB_Max));
  red *= scale;
  green *= scale;
  blue *= scale;
  return Color_Of(To_Luminance(red), To_Luminance(green), To_Luminance(blue));
}

// ---- Hue of an RGB colour --------------------------------------------------
//
// Arctan costs more than the rest of To_IHLS together, and To_IHLS keeps only
// the float that Arctan rounds its double angle to. So a faster arctangent
// decides that float wherever it can prove it, and Arctan itself is asked
// only where it cannot:
//
//   - Fast_Angle gives the angle in hue units within Fast_Angle_Bound of the
//     double that Arctan rounds to float (both lie within 2e-11 of the exact
//     angle; see Fast_Angle).
//   - Rounding to float never decreases as the value grows. So when both
//     ends of Fast_Angle's interval round to the same float, so does every
//     value between them, Arctan's double among them. Otherwise (about one
//     colour in 5 000) Arctan decides.
//
// So Get_Hue, and with it To_IHLS, gives what it gives with Arctan alone,
// to the bit.

// 1 000 times the error of the two angles together, and still only 2**-24
// of a unit.
constexpr double Fast_Angle_Bound = 0x1p-24;

// atan (k / 128) for k = 0 .. 128, the centres that Fast_Angle reduces to
// (1 KiB). Computed once, at the first conversion to IHLS (a function-local
// static, so thread-safe).
constexpr int Centre_Steps = 128;

inline const std::array<double, Centre_Steps + 1>& Arctan_Centres() noexcept {
  static const std::array<double, Centre_Steps + 1> centres = [] {
    std::array<double, Centre_Steps + 1> values{};
    for (std::size_t k = 0; k < values.size(); ++k) {
      values[k] = std::atan(static_cast<double>(k) / Centre_Steps);
    }
    return values;
  }();
  return centres;
}

// The angle of (x, y) in hue units (65536 a turn), for x and y not zero, as
// Get_Hue passes them: x a multiple of 0.5 and y a float of at least 0.866,
// both below 2**17 in magnitude.
//
// The octant folds the point to 0 < t = num / den <= 1, and the angle is
// base + sign * atan t with base 0, pi/2 or pi and sign +-1, then y's sign.
// With c = k / 128 near t (k the nearest integer to an estimate of 128 t
// within 2**-11, so |t - c| <= 0.0045), atan t = atan c + atan u for
// u = (num - c den) / (den + c num), |u| <= 0.0045. Numerator and
// denominator are exact (multiples of 2**-31 below 2**17: at most 48
// significant bits) and u is rounded once; the series to u**5 leaves out
// less than 6e-18. With the roundings of atan c (1 ulp), of pi and pi/2, of
// the two sums (below pi) and of the scaling, the angle is within 7e-16
// radian, 2e-11 hue units, of the exact one. Arctan's double, atan2 (1 ulp)
// scaled by two roundings, is within 2e-11 of it as well.
//
// The octant's base and sign are found beside the division, off the chain
// that leads to the angle, and without branches: the octant of a random
// colour is not predictable.
inline double Fast_Angle(float y, float x) noexcept {
  const float ax = std::fabs(x);
  const float ay = std::fabs(y);
  const double num = Min(static_cast<double>(ax), static_cast<double>(ay));
  const double den = Max(static_cast<double>(ax), static_cast<double>(ay));
  // Adding 1.5 * 2**52 rounds to an integer, which the low bits then hold;
  // subtracting it again is exact.
  constexpr double Round_To_Integer = 0x1.8p52;
  const double rounded =
      static_cast<double>(Approximate_Quotient(Min(ax, ay), Max(ax, ay)) * Centre_Steps) +
      Round_To_Integer;
  const auto k = static_cast<std::size_t>(std::bit_cast<std::uint64_t>(rounded) & 0xff);
  const double c = (rounded - Round_To_Integer) * (1.0 / Centre_Steps);
  const double u = (num - c * den) / (den + c * num);

  const double steep_sign = Select_Less(static_cast<double>(ax), static_cast<double>(ay), -1.0, 1.0);
  const double back_sign = Select_Less(static_cast<double>(x), 0.0, -1.0, 1.0);
  const double base = Select_Less(static_cast<double>(ax), static_cast<double>(ay), Half_Pi,
                                  Select_Less(static_cast<double>(x), 0.0, Pi, 0.0));
  const double sign = steep_sign * back_sign;
  const double from_centre = base + sign * Arctan_Centres()[k];

  const double u2 = u * u;
  const double series = u + u * u2 * (-1.0 / 3.0 + u2 * (1.0 / 5.0));
  return Copy_Sign(from_centre + sign * series, static_cast<double>(y)) * (65536.0 / Two_Pi);
}

// Detail::Arctan (y, x, Hue_Range) to the bit, for the points that Get_Hue
// passes (see Fast_Angle).
inline float Fast_Arctan(float y, float x) noexcept {
  // Arctan's own exact answers on the axis.
  if (y == 0.0F) return x > 0.0F ? 0.0F : Hue_Range / 2.0F;
  const double angle = Fast_Angle(y, x);
  const auto low = static_cast<float>(angle - Fast_Angle_Bound);
  const auto high = static_cast<float>(angle + Fast_Angle_Bound);
  // The angle is never within 0.1 of 0 (|y| >= 0.866, |x| < 2**17), so the
  // two floats are not zeros of opposite signs.
  if (low == high) return low;
  return Detail::Arctan(y, x, Hue_Range);
}

// Hue as a stimulus in 0.0 .. 65536.0. X is a multiple of 0.5 computed
// exactly, so the threshold only separates X = 0 (the greys and every colour
// with R = (G + B) / 2) from the rest, and Arctan never sees (0, 0); there
// the hue is the quarter turn, or -16384 + 65536 for G < B. A negative angle
// gets the turn added by a selection, not a branch: the sign of a random
// colour's hue is not predictable (and adding 0 changes nothing).
inline Gdk_Stimulus Get_Hue(Gdk_Stimulus R, Gdk_Stimulus G, Gdk_Stimulus B) noexcept {
  const float x = R - (G + B) / 2.0F;
  if (std::fabs(x) < Hue_Eps) return G >= B ? Hue_Quarter : Hue_Range - Hue_Quarter;
  const float hue = Fast_Arctan((G - B) * S_Factor, x);
  return hue + Select_Less(hue, 0.0F, Hue_Range, 0.0F);
}

// ---- Inverse conversion ----------------------------------------------------

// sin (2 pi r) and cos (2 pi r) for r in [0, 1). Every step that folds r
// into [0, 1/8] is an exact double subtraction (Sterbenz), so whole and half
// turns give exact zeros and ones and the only errors left are those of
// 2 pi R and of the double sin or cos near zero: a few units in the 53rd
// bit.
double Sin_Turns(double r) noexcept {
  double sign = 1.0;
  if (r >= 0.5) {
    r -= 0.5;
    sign = -1.0;
  }
  if (r > 0.25) r = 0.5 - r;
  return sign * (r <= 0.125 ? std::sin(Two_Pi * r) : std::cos(Two_Pi * (0.25 - r)));
}

double Cos_Turns(double r) noexcept {
  if (r >= 0.5) r = 1.0 - r;
  double sign = 1.0;
  if (r > 0.25) {
    r = 0.5 - r;
    sign = -1.0;
  }
  return sign * (r <= 0.125 ? std::cos(Two_Pi * r) : std::sin(Two_Pi * (0.25 - r)));
}

// x / cycle as a fraction of a turn in [0, 1); exact when cycle is a power
// of two, as the conversions' 65536 is.
double Turns(float x, float cycle) noexcept {
  const double t = static_cast<double>(x) / static_cast<double>(cycle);
  const double r = t - std::floor(t);
  return r >= 1.0 ? 0.0 : r;
}

// D: the sine of 120 degrees less the hue's offset within its 60-degree
// sector, between 0.866 and 1, so the chroma never divides by zero.
float Sector_Sine(float h) noexcept {
  float c1 = h;
  if (c1 >= Hue_Third) {
    c1 -= Hue_Third;
    if (c1 >= Hue_Third) c1 -= Hue_Third;
  }
  if (c1 >= Hue_Sixth) c1 -= Hue_Sixth;
  return Detail::Sin(Hue_Third - c1, Hue_Range);
}

// D, Cos and Sin depend on the 16-bit hue alone, and they are three double
// trigonometric calls where the rest of the inverse conversion is a dozen
// float operations. So they are computed once for every hue, by the very
// functions above, into a table of 65536 entries (768 KiB, built at the
// first conversion in a few milliseconds; a function-local static, so a
// conversion on any thread waits for the one build and never sees it half
// done). The values are those of the functions, so the conversions' results
// are too.
//
// The filling is kept out of line so that the look-up, with its check that
// the table is built, stays small enough to be inlined into the conversions.
using Hue_Terms_Array = std::array<Detail::Hue_Terms, 65536>;

[[gnu::noinline]] void Fill(Hue_Terms_Array& terms) noexcept {
  for (std::size_t hue = 0; hue < terms.size(); ++hue) {
    const auto h = static_cast<float>(hue);
    terms[hue] = Detail::Hue_Terms{.sector_sine = Sector_Sine(h),
                                   .cosine = Detail::Cos(h, Hue_Range),
                                   .sine = Detail::Sin(h, Hue_Range)};
  }
}

class Hue_Table {
 public:
  Hue_Table() noexcept { Fill(terms_); }

  const Detail::Hue_Terms& operator[](Gdk_Hue hue) const noexcept { return terms_[hue]; }

 private:
  Hue_Terms_Array terms_;
};

inline const Hue_Table& Hue_Terms_Table() noexcept {
  static const Hue_Table table;
  return table;
}

inline float Chroma(Gdk_IHLS_Color color, float d) noexcept {
  return static_cast<float>(color.Saturation) * S_Factor / d;
}

struct Stimuli {
  float red;
  float green;
  float blue;
};

// The inverse conversion, unclamped.
inline Stimuli Inverse(Gdk_IHLS_Color color) noexcept {
  const Detail::Hue_Terms& terms = Hue_Terms_Table()[color.Hue];
  const float l = color.Luminance;
  const float c = Chroma(color, terms.sector_sine);
  const float c1 = terms.cosine * c;
  const float c2 = -(terms.sine * c);
  return Stimuli{.red = l + Red_Per_C1 * c1 + Red_Per_C2 * c2,
                 .green = l - Green_Per_C1 * c1 - Green_Per_C2 * c2,
                 .blue = l - Green_Per_C1 * c1 + Blue_Per_C2 * c2};
}

// Keeps hue and luminance and gives up saturation until no channel exceeds
// 65535; a channel below 0 is still set to 0 by Make_Color.
Gdk_Color To_RGB_Saturating(Gdk_IHLS_Color Color) noexcept {
  const Detail::Hue_Terms& terms = Hue_Terms_Table()[Color.Hue];
  const float l = Color.Luminance;
  const float headroom = RGB_Max - l;
  float c = Chroma(Color, terms.sector_sine);
  const float u1 = terms.cosine;
  const float u2 = -terms.sine;
  float red = Red_Per_C1 * u1 + Red_Per_C2 * u2;
  float green = -Green_Per_C1 * u1 - Green_Per_C2 * u2;
  float blue = -Green_Per_C1 * u1 + Blue_Per_C2 * u2;
  // Each later test uses the chroma reduced by the earlier ones. A channel
  // that passes the test is positive, the headroom is not negative.
  for (const float channel : {red, green, blue}) {
    if (channel * c > headroom) c = headroom / channel;
  }
  red = red * c + l;
  green = green * c + l;
  blue = blue * c + l;
  return Make_Color(red, green, blue);
}

}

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
  const double angle = std::atan2(static_cast<double>(Y), static_cast<double>(X));
  return static_cast<float>(angle / Two_Pi * static_cast<double>(Cycle));
}

Hue_Terms Terms_Of(Gdk_Hue hue) noexcept { return Hue_Terms_Table()[hue]; }

}

Gdk_Color Average(Gdk_Color_Array List) {
  if (List.empty()) throw Runtime::Constraint_Error("Average of an empty list of colours");
  // Each addition is rounded to float; the sums are exact below 2**24.
  float r_sum = 0.0F;
  float g_sum = 0.0F;
  float b_sum = 0.0F;
  for (const Gdk_Color& element : List) {
    r_sum += static_cast<float>(element.red);
    g_sum += static_cast<float>(element.green);
    b_sum += static_cast<float>(element.blue);
  }
  const float factor = static_cast<float>(List.size());
  return Gdk_Color{.pixel = 0,
                   .red = To_Luminance(r_sum / factor),
                   .green = To_Luminance(g_sum / factor),
                   .blue = To_Luminance(b_sum / factor)};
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
  const Stimuli stimuli = Inverse(Color);
  return Make_Color(stimuli.red, stimuli.green, stimuli.blue);
}

Gdk_Color To_RGB(Gdk_Stimulus Red, Gdk_Stimulus Green, Gdk_Stimulus Blue) {
  Check_Finite(Red);
  Check_Finite(Green);
  Check_Finite(Blue);
  return Make_Color(Red, Green, Blue);
}

void To_RGB(Gdk_IHLS_Color Color, Gdk_Stimulus& Red, Gdk_Stimulus& Green,
            Gdk_Stimulus& Blue) noexcept {
  const Stimuli stimuli = Inverse(Color);
  Red = stimuli.red;
  Green = stimuli.green;
  Blue = stimuli.blue;
}

Gdk_IHLS_Color To_IHLS(Gdk_Color Color) noexcept {
  const float r = Color.red;
  const float g = Color.green;
  const float b = Color.blue;
  // The channels as floats are exact, and so is the difference.
  const float spread = Max(Max(r, g), b) - Min(Min(r, g), b);
  return IHLS_Color_Of(To_Hue(Get_Hue(r, g, b)),
                       To_Luminance(Red_Weight * r + Green_Weight * g + Blue_Weight * b),
                       static_cast<Gdk_Saturation>(spread));
}

Gdk_IHLS_Color Val(Gdk_IHLS_Color First, std::int32_t Pos, Color_Cycle Cycle) {
  if (Cycle < Color_Cycle_First) throw Runtime::Constraint_Error("Cycle is less than 2");
  if (Pos < 0) throw Runtime::Constraint_Error("Pos is negative");
  // The radical inverse of Pos in base Cycle, digit by digit, times a turn.
  const float power = static_cast<float>(Cycle);
  float hue = 0.0F;
  float scale = Hue_Range;
  std::int32_t value = Pos;
  while (value > 0) {
    scale /= power;
    hue += static_cast<float>(value % Cycle) * scale;
    value /= Cycle;
  }
  First.Hue = To_Hue(static_cast<float>(First.Hue) + hue);
  return First;
}

}
