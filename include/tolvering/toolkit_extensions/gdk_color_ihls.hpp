// The IHLS colour model: conversions between the toolkit's RGB colours and
// improved hue, luminance and saturation, colours derived in that space,
// averages of RGB colours and sequences of well-separated hues. Any thread.
//
// Defines: the IHLS types, To_IHLS, the To_RGB family, Darken, Lighten,
// Impurify, Purify, Average and Val. Every operation is a pure function of
// its arguments; the colours made here have red, green and blue set and
// pixel 0 (they are not allocated in any colour map).
#pragma once

#include <gdk/gdk.h>

#include <cstdint>
#include <span>

namespace Gdk::Color::IHLS {

using Gdk_Color = GdkColor;
using Gdk_Color_Array = std::span<const Gdk_Color>;

// 16-bit modular values. One full turn of hue is 65536 units, hue 0 is the
// direction of pure red; To_IHLS gives pure yellow 10922, green 21845, cyan
// 32768, blue 43690 and magenta 54613.
using Gdk_Hue = std::uint16_t;
using Gdk_Luminance = std::uint16_t;
using Gdk_Saturation = std::uint16_t;

struct Gdk_IHLS_Color {
  Gdk_Hue Hue;
  Gdk_Luminance Luminance;
  Gdk_Saturation Saturation;

  friend bool operator==(const Gdk_IHLS_Color&, const Gdk_IHLS_Color&) = default;
};

// A channel, luminance or hue as a real number on the 16-bit scale; it may
// lie outside 0 .. 65535.
using Gdk_Stimulus = float;

// The luminance that each channel alone contributes is at most 65535 times
// its weight, rounded; the three bounds add up to 65536. For users of the
// unit: no operation here uses them.
using Gdk_Red_Luminance = Gdk_Luminance;
inline constexpr Gdk_Red_Luminance Gdk_Red_Luminance_Last = 13933;
using Gdk_Green_Luminance = Gdk_Luminance;
inline constexpr Gdk_Green_Luminance Gdk_Green_Luminance_Last = 46871;
using Gdk_Blue_Luminance = Gdk_Luminance;
inline constexpr Gdk_Blue_Luminance Gdk_Blue_Luminance_Last = 4732;

// The base of the sequence of Val: 2 .. 2147483647.
using Color_Cycle = std::int32_t;
inline constexpr Color_Cycle Color_Cycle_First = 2;
inline constexpr Color_Cycle Color_Cycle_Last = 2147483647;

// The RGB colour whose channels are the means of the list's channels.
// Throws Runtime::Constraint_Error for an empty list.
Gdk_Color Average(Gdk_Color_Array List);

// Luminance less By, 0 at the least.
Gdk_IHLS_Color Darken(Gdk_IHLS_Color Color, Gdk_Luminance By) noexcept;
Gdk_Color Darken(Gdk_Color Color, Gdk_Luminance By) noexcept;

// Luminance plus By, 65535 at the most. The Gdk_Color form converts back
// with To_RGB (…, Impurify).
Gdk_IHLS_Color Lighten(Gdk_IHLS_Color Color, Gdk_Luminance By) noexcept;
Gdk_Color Lighten(Gdk_Color Color, Gdk_Luminance By, bool Impurify) noexcept;

// Saturation less By, 0 at the least.
Gdk_IHLS_Color Impurify(Gdk_IHLS_Color Color, Gdk_Saturation By) noexcept;
Gdk_Color Impurify(Gdk_Color Color, Gdk_Saturation By) noexcept;

// Saturation plus By, 65535 at the most.
Gdk_IHLS_Color Purify(Gdk_IHLS_Color Color, Gdk_Saturation By) noexcept;
Gdk_Color Purify(Gdk_Color Color, Gdk_Saturation By) noexcept;

// One channel: 0 at or below 0.0, 65535 at or above 65535.0, otherwise the
// nearest integer with halves rounded away from zero. Throws
// Runtime::Constraint_Error when Stimulus is NaN or infinite.
std::uint16_t To_RGB(Gdk_Stimulus Stimulus);

// Impurify false keeps hue and the ratios of the channels and darkens a
// colour that is too bright as a whole; Impurify true keeps hue and
// luminance and gives up as much saturation as the brightest channel needs.
Gdk_Color To_RGB(Gdk_IHLS_Color Color, bool Impurify) noexcept;

// The colour of three stimuli: when a channel exceeds 65535 all three are
// scaled so that the brightest becomes 65535; negative channels become 0.
// Throws Runtime::Constraint_Error when a stimulus is NaN or infinite.
Gdk_Color To_RGB(Gdk_Stimulus Red, Gdk_Stimulus Green, Gdk_Stimulus Blue);

// The inverse conversion, unclamped: the results may lie below 0 or above
// 65535.
void To_RGB(Gdk_IHLS_Color Color, Gdk_Stimulus& Red, Gdk_Stimulus& Green,
            Gdk_Stimulus& Blue) noexcept;

Gdk_IHLS_Color To_IHLS(Gdk_Color Color) noexcept;

// The Pos-th colour of the sequence that starts at First: its hue is turned
// by the radical inverse of Pos in base Cycle, times a full turn. Positions
// 0 .. Cycle - 1 divide the circle evenly; Pos 0 gives First. Throws
// Runtime::Constraint_Error when Cycle is less than 2 or Pos is negative.
Gdk_IHLS_Color Val(Gdk_IHLS_Color First, std::int32_t Pos, Color_Cycle Cycle);

// The elementary functions with a cycle behind the conversions, each giving
// the single-precision result nearest to the exact value. Declared here for
// the unit's own tests; not meant for other callers.
namespace Detail {
float Sin(float X, float Cycle) noexcept;
float Cos(float X, float Cycle) noexcept;
float Arctan(float Y, float X, float Cycle) noexcept;

// What the inverse conversions take of a hue, all three functions of the
// 16-bit hue alone: D (the sine of 120 degrees less the hue's offset within
// its 60-degree sector), and Cos and Sin of the hue, as Sin and Cos give
// them. Looked up in a table that the first call of any thread builds.
struct Hue_Terms {
  float sector_sine;
  float cosine;
  float sine;
};
Hue_Terms Terms_Of(Gdk_Hue hue) noexcept;
}

}
