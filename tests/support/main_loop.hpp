// Running the toolkit's main loop from a test until something has happened.
// GUI thread only (the thread that called gtk_init).
#pragma once

#include <chrono>
#include <functional>

#include "tests/support/wait.hpp"

namespace Tolvering_Test {

// Dispatches main-loop events until `condition` answers true or `bound`
// has passed; answers whether `condition` came true. `condition` is tested
// between events.
bool Run_Main_Loop_Until(const std::function<bool()>& condition,
                         std::chrono::milliseconds bound = std::chrono::seconds(30));

}
