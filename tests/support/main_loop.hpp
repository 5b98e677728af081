// Running the toolkit's main loop from a test until something has happened.
// GUI thread only (the thread that called gtk_init).
#pragma once

#include <chrono>
#include <functional>

#include "tests/support/wait.hpp"

namespace Tolvering_Test {

// Dispatches main-loop events until `Done` answers true or `Bound` has
// passed; answers whether `Done` came true. `Done` is tested between events.
bool Run_Main_Loop_Until(const std::function<bool()>& Done,
                         std::chrono::milliseconds Bound = std::chrono::seconds(30));

}  // namespace Tolvering_Test
