#include "tests/support/thread_state.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace Tolvering_Test {
namespace {

std::string First_Word(const std::string& path) {
  std::ifstream file(path);
  std::string word;
  file >> word;
  return word;
}

}

long This_Thread_Id() { return ::syscall(SYS_gettid); }

long Thread_Named(const std::string& name) {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) return std::stol(task.path().filename().string());
  }
  return 0;
}

bool Waits_On_A_Lock(long thread_id) {
  if (thread_id == 0) return false;
  // The number of the system call that the thread is blocked in, "running"
  // or -1 when it is in none.
  const std::string call =
      First_Word("/proc/self/task/" + std::to_string(thread_id) + "/syscall");
  return call == std::to_string(SYS_futex);
}

}
