// Waiting in a test for something that another thread does. Any thread.
#pragma once

#include <chrono>
#include <functional>

namespace Tolvering_Test {

// Waits, without running the main loop, until `done` answers true or
// `bound` has passed; answers whether `done` came true.
bool Wait_Until(const std::function<bool()>& done,
                std::chrono::milliseconds bound = std::chrono::seconds(30));

}
