// The router's process-wide state besides the gateway: the GUI thread, the
// IDE's port and the count of timer ticks. Internal to the router (and its
// tests and benchmarks). Any thread may read; Init writes.
#pragma once

#include <cstdint>

namespace Gtk::Main::Router::Internal {

// True once Init has recorded a GUI thread.
bool Is_Initialized() noexcept;

// The TCP port of the external IDE's command server, as the last Init gave it.
int GPS_Port() noexcept;

// How many times the polling timer has run.
std::uint64_t Tick_Count() noexcept;

// The polling timer's routine: services every pending request, and those
// that arrive meanwhile, then answers True (keep the timer). GUI thread only;
// the toolkit's timer calls it, and a benchmark may call it directly.
bool Callback() noexcept;

}
