// step_gate: preloaded (LD_PRELOAD) into a counter program by its process
// test, it holds each step of the worker thread "counter" until the test
// lets that step end, so that the test sees every state of the window for
// as long as it needs to look, however loaded the machine. Only the
// worker's sleeps are held; every other sleep of the program passes
// through untouched. Runs on the program's threads.
//
// TOLVERING_STEP_GATE names a directory, which the test owns:
//   begun     written by the gate: how many steps the worker has begun
//             (replaced whole, so that a reader never sees half a number)
//   allowed   written by the test: step n ends at once when this holds a
//             number >= n; a step not yet allowed is held
//   open      made by the test: from then on, every step, the held one
//             included, is the program's own sleep again
// Without the variable every sleep passes through. A step held for ten
// minutes ends anyway, so that a test that died leaves no program behind.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

using Nanosleep = int (*)(const timespec*, timespec*);

Nanosleep Real_Nanosleep() {
  static const Nanosleep real = reinterpret_cast<Nanosleep>(dlsym(RTLD_NEXT, "nanosleep"));
  return real;
}

bool Is_The_Worker() {
  char name[16] = {};
  return pthread_getname_np(pthread_self(), name, sizeof name) == 0 &&
         std::strcmp(name, "counter") == 0;
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The number in the file, or -1 when there is none (yet).
long Read_Number(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[32] = {};
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return -1;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end == text ? -1 : value;
}

void Write_Number(const std::string& path, long value) {
  const std::string draft = path + ".draft";
  const int fd = ::open(draft.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char text[32] = {};
  const int length = std::snprintf(text, sizeof text, "%ld\n", value);
  const bool written = length > 0 && ::write(fd, text, static_cast<std::size_t>(length)) == length;
  ::close(fd);
  if (written) static_cast<void>(::rename(draft.c_str(), path.c_str()));
}

// Only the worker thread counts steps.
std::atomic<long> Steps_Begun{0};

}  // namespace

extern "C" int nanosleep(const timespec* request, timespec* remaining) {
  const char* gate = std::getenv("TOLVERING_STEP_GATE");
  if (gate == nullptr || !Is_The_Worker()) return Real_Nanosleep()(request, remaining);
  const std::string directory(gate);
  const long step = ++Steps_Begun;
  Write_Number(directory + "/begun", step);
  const timespec look_again{0, 10'000'000};  // 10 ms
  for (long looks = 0; looks < 60'000; ++looks) {
    if (Exists(directory + "/open")) break;
    if (Read_Number(directory + "/allowed") >= step) return 0;
    static_cast<void>(Real_Nanosleep()(&look_again, nullptr));
  }
  return Real_Nanosleep()(request, remaining);
}
