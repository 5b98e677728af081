// Threads that carry a name, visible to debuggers and in /proc. Any thread
// may start one.
#pragma once

#include <string>
#include <thread>
#include <utility>

namespace Runtime {

// Names the calling thread; the system keeps at most 15 bytes of it.
void Set_Current_Thread_Name(const std::string& Name);
std::string Current_Thread_Name();

// Starts `Body` on a new thread called `Name`.
template <typename Body>
std::thread Named_Thread(std::string Name, Body&& body) {
  return std::thread([Name = std::move(Name), body = std::forward<Body>(body)]() mutable {
    Set_Current_Thread_Name(Name);
    body();
  });
}

}  // namespace Runtime
