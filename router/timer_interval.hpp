// The conversion of the router's polling period into the toolkit's timer
// interval. Any thread; pure.
#pragma once

#include <chrono>
#include <cstdint>

namespace Gtk::Main::Router::Internal {

// The period rounded to single precision, times 1000 exactly, then rounded
// to the nearest millisecond, halves away from zero. Raises
// Runtime::Constraint_Error unless that product lies strictly between -0.5
// and 4294967296.0.
std::uint32_t To_Milliseconds(std::chrono::nanoseconds period);

// The period rounded to single precision (nearest, ties to even), from its
// exact value in nanoseconds.
float To_Single_Seconds(std::chrono::nanoseconds period);

}
