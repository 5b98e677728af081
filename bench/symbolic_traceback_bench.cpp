// The symbolic traceback beside `addr2line -f -C -e <this binary>` on the
// same addresses, in one run. The addresses are spread evenly over this
// binary's line table (it links the three libraries whole, so that it has
// as much code and debugging information as a test binary), each given as
// a return address: one past the byte that the line starts at.
//
//   Traceback_First_Call/N: a new process's first traceback of N
//     addresses (the process map read and the indexes built), run as a
//     child of this benchmark; reference: one addr2line run.
//   Traceback_Later_Call/N: a traceback of N addresses whose indexes are
//     built; reference: one addr2line run.
//
// Each prints the project's time, addr2line's and the ratio, and the end
// of the run a table of them with the growth from 64 to 1024 addresses and
// the memory that the first call keeps (heap in use and resident size).
#include <benchmark/benchmark.h>
#include <elfutils/libdwfl.h>
#include <link.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tolvering/runtime/symbolic_traceback.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Dwfl_Closer {
  void operator()(Dwfl* session) const noexcept { dwfl_end(session); }
};

struct Pipe_Closer {
  void operator()(FILE* pipe) const noexcept { pclose(pipe); }
};

struct Sample {
  std::vector<void*> addresses;
  std::vector<std::uintptr_t> offsets;  // file-relative, as addr2line takes them
};

const Dwfl_Callbacks Offline_Callbacks = {
    .find_elf = dwfl_build_id_find_elf,
    .find_debuginfo = dwfl_build_id_find_debuginfo,
    .section_address = dwfl_offline_section_address,
    .debuginfo_path = nullptr,
};

std::string Self() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// count addresses spread over the line table of this executable's file,
// read offline (so that the traceback's own cache stays untouched).
Sample Take_Sample(std::size_t count) {
  static std::vector<Dwarf_Addr> rows = [] {
    std::vector<Dwarf_Addr> found;
    const std::unique_ptr<Dwfl, Dwfl_Closer> session{dwfl_begin(&Offline_Callbacks)};
    const std::string self = Self();
    dwfl_report_begin(session.get());
    Dwfl_Module* const module =
        dwfl_report_offline(session.get(), self.c_str(), self.c_str(), -1);
    dwfl_report_end(session.get(), nullptr, nullptr);
    Dwarf_Addr bias = 0;
    for (Dwarf_Die* unit = module != nullptr ? dwfl_module_nextcu(module, nullptr, &bias) : nullptr;
         unit != nullptr; unit = dwfl_module_nextcu(module, unit, &bias)) {
      Dwarf_Lines* lines = nullptr;
      std::size_t line_count = 0;
      if (dwarf_getsrclines(unit, &lines, &line_count) != 0) continue;
      for (std::size_t i = 0; i < line_count; ++i) {
        Dwarf_Addr address = 0;
        bool end_sequence = false;
        Dwarf_Line* const line = dwarf_onesrcline(lines, i);
        dwarf_lineendsequence(line, &end_sequence);
        if (!end_sequence && dwarf_lineaddr(line, &address) == 0 && address != 0) {
          found.push_back(address);
        }
      }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  }();
  // The program is the first object that the dynamic linker lists.
  static const std::uintptr_t bias = [] {
    std::uintptr_t found = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
          *static_cast<std::uintptr_t*>(data) = info->dlpi_addr;
          return 1;
        },
        &found);
    return found;
  }();
  Sample sample;
  for (std::size_t i = 0; i < count && !rows.empty(); ++i) {
    const Dwarf_Addr row = rows[i * rows.size() / count];
    sample.addresses.push_back(reinterpret_cast<void*>(row + bias + 1));
    sample.offsets.push_back(row);
  }
  return sample;
}

std::string Output_Of(const std::string& command) {
  const std::unique_ptr<FILE, Pipe_Closer> pipe{popen(command.c_str(), "r")};
  std::string output;
  if (!pipe) return output;
  char buffer[65536];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) output.append(buffer, read);
  return output;
}

// Seconds of one `addr2line -f -C -e <this binary>` run on the offsets.
double Addr2line_Seconds(const Sample& sample) {
  std::string command = "addr2line -f -C -e '" + Self() + "'";
  char hex[24];
  for (const std::uintptr_t offset : sample.offsets) {
    std::snprintf(hex, sizeof hex, " 0x%" PRIxPTR, offset);
    command += hex;
  }
  const auto start = Clock::now();
  const std::string output = Output_Of(command);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (output.empty()) std::fprintf(stderr, "addr2line gave no output\n");
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

struct Row {
  double project = 0, reference = 0;
};
std::map<std::string, Row>& Results() {
  static std::map<std::string, Row> results;
  return results;
}
long Heap_Kept = 0, Resident_Kept = 0;

long Heap_In_Use() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>(info.uordblks + info.hblkhd);
}

long Resident_Bytes() {
  long pages = 0, resident = 0;
  if (FILE* const statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * ::sysconf(_SC_PAGESIZE);
}

// The child's part: the first traceback of this process, timed, and what
// it kept.
int First_Call_Child(std::size_t count) {
  const Sample sample = Take_Sample(count);
  const long heap_before = Heap_In_Use();
  const long resident_before = Resident_Bytes();
  const auto start = Clock::now();
  const std::string text = Runtime::Symbolic_Traceback(sample.addresses);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%.9f %ld %ld %zu\n", seconds, Heap_In_Use() - heap_before,
              Resident_Bytes() - resident_before, text.size());
  return text.empty() ? 1 : 0;
}

void Traceback_First_Call(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const Sample sample = Take_Sample(count);
  std::vector<double> references;
  double project = 0;
  for (auto _ : state) {
    std::string command(1, '\'');
    command.append(Self()).append("' --first-call=").append(std::to_string(count));
    const std::string output = Output_Of(command);
    double seconds = 0;
    long heap = 0, resident = 0;
    std::size_t length = 0;
    if (std::sscanf(output.c_str(), "%lf %ld %ld %zu", &seconds, &heap, &resident, &length) != 4) {
      state.SkipWithError("the child gave no figures");
      return;
    }
    state.SetIterationTime(seconds);
    project += seconds;
    if (count == 1024) {
      Heap_Kept = heap;
      Resident_Kept = resident;
    }
    references.push_back(Addr2line_Seconds(sample));
  }
  project /= static_cast<double>(state.iterations());
  const double reference = Median(references);
  state.counters["addr2line_ms"] = reference * 1e3;
  state.counters["ratio"] = reference / project;
  Results()["first call, " + std::to_string(count) + " addresses"] = {project, reference};
}
BENCHMARK(Traceback_First_Call)
    ->Arg(1)->Arg(64)->Arg(1024)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void Traceback_Later_Call(benchmark::State& state) {
  const Sample sample = Take_Sample(static_cast<std::size_t>(state.range(0)));
  benchmark::DoNotOptimize(Runtime::Symbolic_Traceback(sample.addresses));
  const auto start = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(Runtime::Symbolic_Traceback(sample.addresses));
  const double project = std::chrono::duration<double>(Clock::now() - start).count() /
                         static_cast<double>(state.iterations());
  std::vector<double> references;
  for (int run = 0; run < 5; ++run) references.push_back(Addr2line_Seconds(sample));
  const double reference = Median(references);
  state.counters["addr2line_ms"] = reference * 1e3;
  state.counters["ratio"] = reference / project;
  Results()["later call, " + std::to_string(state.range(0)) + " addresses"] = {project, reference};
}
BENCHMARK(Traceback_Later_Call)->Arg(1)->Arg(64)->Arg(1024)->Unit(benchmark::kMicrosecond);

void Print_Table() {
  std::printf("\n%-32s %12s %12s %8s\n", "measure", "project ms", "addr2line ms", "ratio");
  for (const auto& [measure, row] : Results()) {
    std::printf("%-32s %12.4f %12.3f %8.1f\n", measure.c_str(), row.project * 1e3,
                row.reference * 1e3, row.project > 0 ? row.reference / row.project : 0);
  }
  const auto later = [](int count) {
    const auto found = Results().find("later call, " + std::to_string(count) + " addresses");
    return found == Results().end() ? 0.0 : found->second.project;
  };
  if (later(64) > 0) {
    std::printf("later call, 1024 / 64 addresses: %.1f times (linear: 16)\n", later(1024) / later(64));
  }
  std::printf("kept after the first call of 1024 addresses: heap %.1f MiB, resident %.1f MiB\n",
              static_cast<double>(Heap_Kept) / 1048576.0,
              static_cast<double>(Resident_Kept) / 1048576.0);
}

}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with("--first-call=")) {
      return First_Call_Child(std::strtoul(argv[i] + std::strlen("--first-call="), nullptr, 10));
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Print_Table();
  return 0;
}
