// Waiting in a test for something that another thread does. Any thread.
#pragma once

#include <chrono>
#include <functional>

namespace Tolvering_Test {

// Waits, without running the main loop, until `Done` answers true or
// `Bound` has passed; answers whether `Done` came true.
bool Wait_Until(const std::function<bool()>& Done,
                std::chrono::milliseconds Bound = std::chrono::seconds(30));

}  // namespace Tolvering_Test
