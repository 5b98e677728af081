/*
 * Sets and reads the calling thread's name, cut to 15 bytes because Linux allows 16 with the
 * closing NUL.
 */
#include "tolvering/runtime/named_thread.hpp"

#include <pthread.h>

#include <array>

namespace Runtime {

void Set_Current_Thread_Name(const std::string& name) {
  ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
}

std::string Current_Thread_Name() {
  std::array<char, 16> name{};
  if (::pthread_getname_np(::pthread_self(), name.data(), name.size()) != 0) return {};
  return name.data();
}

}
