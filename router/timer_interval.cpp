#include "router/timer_interval.hpp"

#include <cmath>

#include "tolvering/runtime/errors.hpp"

namespace Gtk::Main::Router::Internal {

float To_Single_Seconds(std::chrono::nanoseconds period) {
  // A first guess through double can be one float off when the double
  // quotient falls next to a midpoint between two floats. The exact value is
  // ns / 1e9; a midpoint between neighbouring floats has at most 25
  // significant bits, so midpoint * 1e9 is exact in long double (64-bit
  // mantissa), and so is ns: every comparison below is exact.
  const long double ns = static_cast<long double>(period.count());
  auto compare_with_midpoint = [ns](float a, float b) {
    const long double scaled = (static_cast<long double>(a) + b) / 2 * 1e9L;
    return ns < scaled ? -1 : (ns > scaled ? 1 : 0);
  };
  auto has_even_mantissa = [](float f) {
    int exponent = 0;
    return std::fmod(std::ldexp(std::frexp(f, &exponent), 24), 2.0f) == 0.0f;
  };

  float best = static_cast<float>(static_cast<double>(period.count()) / 1e9);
  while (compare_with_midpoint(std::nextafter(best, -INFINITY), best) < 0) {
    best = std::nextafter(best, -INFINITY);
  }
  while (compare_with_midpoint(best, std::nextafter(best, INFINITY)) > 0) {
    best = std::nextafter(best, INFINITY);
  }
  // On a midpoint, the neighbour with the even mantissa wins.
  if (!has_even_mantissa(best)) {
    const float below = std::nextafter(best, -INFINITY);
    const float above = std::nextafter(best, INFINITY);
    if (compare_with_midpoint(below, best) == 0) return below;
    if (compare_with_midpoint(best, above) == 0) return above;
  }
  return best;
}

std::uint32_t To_Milliseconds(std::chrono::nanoseconds period) {
  // 24 significant bits times 1000 fits a double exactly.
  const double milliseconds = static_cast<double>(To_Single_Seconds(period)) * 1000.0;
  if (!(milliseconds > -0.5 && milliseconds < 4294967296.0)) {
    throw Runtime::Constraint_Error("period out of range");
  }
  return static_cast<std::uint32_t>(std::round(milliseconds));
}

}
