// program_footprint: the idle CPU time of veltrane over 10 s (its router's
// timer ticks every 200 ms; target below 0.2 % of one core) and the peak
// resident memory of veltrane and porlisk against a minimal GTK+ 2 window
// program measured the same way (target at most 1.1 times), in two forms:
// a bare window, and the same window holding the counter window's widgets
// and texts. Each program is started on the current display, measured once
// its window is up and it has settled, then closed as a window manager
// closes a window.
//
// usage: program_footprint [VELTRANE PORLISK MINIMAL_WINDOW]
// Not a test: it prints the figures and whether the targets are met.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/x11_window_search.hpp"

namespace {

using namespace std::chrono_literals;

constexpr auto Settle = 2s;
constexpr auto Idle_Span = 10s;

using Tolvering_Test::Send_Close;

// A mapped top-level window called title, or 0.
Window Find(Display* connection, const std::string& title) {
  return Tolvering_Test::Find_Window(connection, title, {.Depth = 0, .Viewable_Only = true});
}

// CPU time of every thread of the process, in nanoseconds (the first field
// of each thread's schedstat).
long long Cpu_Nanoseconds(pid_t pid) {
  long long total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    std::ifstream stat(task.path() / "schedstat");
    long long on_cpu = 0;
    if (stat >> on_cpu) total += on_cpu;
  }
  return total;
}

// A field of /proc/PID/status in kB, such as VmHWM (peak resident set).
long Status_Kilobytes(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) {
      std::istringstream value(line.substr(field.size() + 1));
      long kilobytes = 0;
      value >> kilobytes;
      return kilobytes;
    }
  }
  return -1;
}

struct Measure {
  bool ok = false;
  double idle_cpu_percent = 0;
  long peak_rss_kb = 0;
  int exit_status = -1;
};

// Starts path, waits for its window (20 s at most), lets it settle, then
// measures its CPU time over the idle span and its peak RSS at the end.
Measure Run(Display* connection, const std::string& path, const std::string& title,
            const char* option = nullptr) {
  Measure measure;
  const pid_t pid = fork();
  if (pid == 0) {
    execl(path.c_str(), path.c_str(), option, static_cast<char*>(nullptr));
    _exit(127);
  }
  Window window = 0;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while ((window = Find(connection, title)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  if (window == 0) {
    std::fprintf(stderr, "%s: no window \"%s\"\n", path.c_str(), title.c_str());
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return measure;
  }
  std::this_thread::sleep_for(Settle);
  const long long cpu_before = Cpu_Nanoseconds(pid);
  const auto wall_before = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(Idle_Span);
  const long long cpu_after = Cpu_Nanoseconds(pid);
  const auto wall = std::chrono::steady_clock::now() - wall_before;
  measure.idle_cpu_percent =
      100.0 * static_cast<double>(cpu_after - cpu_before) /
      static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count());
  measure.peak_rss_kb = Status_Kilobytes(pid, "VmHWM");
  Send_Close(connection, window);
  int status = 0;
  waitpid(pid, &status, 0);
  measure.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  measure.ok = true;
  return measure;
}

}

int main(int argc, char** argv) {
  std::string veltrane = TOLVERING_VELTRANE;
  std::string porlisk = TOLVERING_PORLISK;
  std::string minimal = TOLVERING_MINIMAL_WINDOW;
  if (argc == 4) {
    veltrane = argv[1];
    porlisk = argv[2];
    minimal = argv[3];
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: program_footprint [VELTRANE PORLISK MINIMAL_WINDOW]\n");
    return 2;
  }
  const Tolvering_Test::Display_Connection connection(XOpenDisplay(nullptr));
  if (!connection) {
    std::fprintf(stderr, "program_footprint: cannot open the display (run under xvfb-run)\n");
    return 2;
  }
  const Measure bare = Run(connection.get(), minimal, "Minimal Window");
  const Measure widgets = Run(connection.get(), minimal, "Minimal Window", "--counter-widgets");
  const Measure routed = Run(connection.get(), veltrane, "GUI Example");
  const Measure locked = Run(connection.get(), porlisk, "GUI Example");
  if (!bare.ok || !widgets.ok || !routed.ok || !locked.ok) return 1;

  const auto ratio = [](const Measure& m, const Measure& base) {
    return static_cast<double>(m.peak_rss_kb) / static_cast<double>(base.peak_rss_kb);
  };
  std::printf("%-26s %11s %12s %11s %14s %5s\n", "program", "idle CPU %", "peak RSS kB",
              "x bare", "x same widgets", "exit");
  const struct {
    const char* name;
    const Measure& measure;
  } rows[] = {{"minimal window, bare", bare},
              {"minimal window, widgets", widgets},
              {"veltrane", routed},
              {"porlisk", locked}};
  for (const auto& row : rows) {
    std::printf("%-26s %11.4f %12ld %11.3f %14.3f %5d\n", row.name, row.measure.idle_cpu_percent,
                row.measure.peak_rss_kb, ratio(row.measure, bare), ratio(row.measure, widgets),
                row.measure.exit_status);
  }
  const auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
  std::printf("idle CPU of veltrane below 0.2 %% of a core: %s\n",
              verdict(routed.idle_cpu_percent < 0.2));
  std::printf("peak RSS at most 1.1 x the bare window: %s\n",
              verdict(ratio(routed, bare) <= 1.1 && ratio(locked, bare) <= 1.1));
  std::printf("peak RSS at most 1.1 x the window with the same widgets: %s\n",
              verdict(ratio(routed, widgets) <= 1.1 && ratio(locked, widgets) <= 1.1));
  return 0;
}
