// Threads that carry a name, visible to debuggers and in /proc. Any thread
// may start one.
#pragma once

#include <string>
#include <thread>
#include <utility>

namespace Runtime {

// Names the calling thread; the system keeps at most 15 bytes of it.
void Set_Current_Thread_Name(const std::string& name);
std::string Current_Thread_Name();

// Starts `body` on a new thread called `name`.
template <typename Body>
std::thread Named_Thread(std::string name, Body&& body) {
  return std::thread([name = std::move(name), body = std::forward<Body>(body)]() mutable {
    Set_Current_Thread_Name(name);
    body();
  });
}

}
