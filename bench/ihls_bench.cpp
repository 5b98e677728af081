// The IHLS conversions beside GTK+'s own HSV conversions, in one run, on the
// same pseudo-random colours. No display needed.
//
//   To_IHLS / Gtk_Rgb_To_Hsv: RGB to the polar model, per colour.
//   To_RGB / Gtk_Hsv_To_Rgb: back (IHLS colour, Impurify false), per colour.
//
// GTK+'s functions take doubles in 0 .. 1, so each colour is given to them as
// its 16-bit values divided by 65535 (hue by 65536), converted before the
// timed loop. Each benchmark runs three times, interleaved in random order so
// that a change in the machine's load falls on both sides; after the runs
// the programme prints each pair's best time per colour and the ratio
// project / reference (1.0 or less: as fast as GTK+).
//
// Before that it measures what the conversions' tables cost: the time of the
// first To_RGB and the first To_IHLS of the process, which build them, and
// the growth of the resident memory around them.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tolvering/toolkit_extensions/gdk_color_ihls.hpp"

namespace {

namespace IHLS = Gdk::Color::IHLS;

// Four million colours: more than any cache holds, so the loop sees hues in
// no helpful order, as a table lookup would in the worst case.
constexpr std::size_t Colour_Count = std::size_t{1} << 22;

// splitmix64, so that every run sees the same colours.
std::uint64_t Next(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

struct Inputs {
  std::vector<IHLS::Gdk_Color> rgb;
  std::vector<IHLS::Gdk_IHLS_Color> ihls;
  // The same colours on GTK+'s scale: rgb as r, g, b; ihls as h, s, v.
  std::vector<double> rgb_unit;
  std::vector<double> ihls_unit;
};

const Inputs& Colours() {
  static const Inputs all = [] {
    Inputs in;
    std::uint64_t state = 0x2545f4914f6cdd1dULL;
    for (std::size_t i = 0; i < Colour_Count; ++i) {
      const std::uint64_t bits = Next(state);
      const auto a = static_cast<std::uint16_t>(bits);
      const auto b = static_cast<std::uint16_t>(bits >> 16);
      const auto c = static_cast<std::uint16_t>(bits >> 32);
      in.rgb.push_back({.pixel = 0, .red = a, .green = b, .blue = c});
      in.ihls.push_back({.Hue = a, .Luminance = b, .Saturation = c});
      for (const std::uint16_t v : {a, b, c}) in.rgb_unit.push_back(v / 65535.0);
      in.ihls_unit.push_back(a / 65536.0);
      in.ihls_unit.push_back(c / 65535.0);
      in.ihls_unit.push_back(b / 65535.0);
    }
    return in;
  }();
  return all;
}

void Per_Colour(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Colour_Count));
  state.counters["ns_per_colour"] = benchmark::Counter(
      static_cast<double>(state.iterations() * Colour_Count),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Each field on its own: DoNotOptimize of a whole record makes GCC store it
// field by field and read it back in wider loads, a store-forwarding stall
// that would be charged to the conversion. GTK+'s results are consumed the
// same way, one double at a time.
void Consume(const IHLS::Gdk_IHLS_Color& c) {
  benchmark::DoNotOptimize(c.Hue);
  benchmark::DoNotOptimize(c.Luminance);
  benchmark::DoNotOptimize(c.Saturation);
}

void Consume(const IHLS::Gdk_Color& c) {
  benchmark::DoNotOptimize(c.red);
  benchmark::DoNotOptimize(c.green);
  benchmark::DoNotOptimize(c.blue);
}

void To_IHLS(benchmark::State& state) {
  const Inputs& in = Colours();
  for (auto _ : state) {
    for (const IHLS::Gdk_Color& c : in.rgb) Consume(IHLS::To_IHLS(c));
  }
  Per_Colour(state);
}

void Gtk_Rgb_To_Hsv(benchmark::State& state) {
  const Inputs& in = Colours();
  const double* v = in.rgb_unit.data();
  for (auto _ : state) {
    for (std::size_t i = 0; i < Colour_Count; ++i) {
      double h = 0.0;
      double s = 0.0;
      double value = 0.0;
      gtk_rgb_to_hsv(v[3 * i], v[3 * i + 1], v[3 * i + 2], &h, &s, &value);
      benchmark::DoNotOptimize(h);
      benchmark::DoNotOptimize(s);
      benchmark::DoNotOptimize(value);
    }
  }
  Per_Colour(state);
}

void To_RGB(benchmark::State& state) {
  const Inputs& in = Colours();
  for (auto _ : state) {
    for (const IHLS::Gdk_IHLS_Color& c : in.ihls) Consume(IHLS::To_RGB(c, false));
  }
  Per_Colour(state);
}

void Gtk_Hsv_To_Rgb(benchmark::State& state) {
  const Inputs& in = Colours();
  const double* v = in.ihls_unit.data();
  for (auto _ : state) {
    for (std::size_t i = 0; i < Colour_Count; ++i) {
      double r = 0.0;
      double g = 0.0;
      double b = 0.0;
      gtk_hsv_to_rgb(v[3 * i], v[3 * i + 1], v[3 * i + 2], &r, &g, &b);
      benchmark::DoNotOptimize(r);
      benchmark::DoNotOptimize(g);
      benchmark::DoNotOptimize(b);
    }
  }
  Per_Colour(state);
}

BENCHMARK(To_IHLS)->Unit(benchmark::kMillisecond);
BENCHMARK(Gtk_Rgb_To_Hsv)->Unit(benchmark::kMillisecond);
BENCHMARK(To_RGB)->Unit(benchmark::kMillisecond);
BENCHMARK(Gtk_Hsv_To_Rgb)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's best time per colour (the least disturbed of its
// repetitions) for the summary.
class Summary final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double ns = run.GetAdjustedRealTime() * 1e6 / static_cast<double>(Colour_Count);
      const std::string name = run.run_name.function_name;
      auto [it, fresh] = best_.emplace(name, ns);
      if (!fresh && ns < it->second) it->second = ns;
    }
  }

  void Print() const {
    const auto line = [&](const char* measure, const char* project, const char* reference) {
      const auto p = best_.find(project);
      const auto r = best_.find(reference);
      if (p == best_.end() || r == best_.end()) return;
      std::printf("%-34s %-8s %9.2f ns  %-16s %9.2f ns  ratio %.2f\n", measure, project,
                  p->second, reference, r->second, p->second / r->second);
    };
    std::printf("\nbest time per colour, project against reference:\n");
    line("RGB to polar", "To_IHLS", "Gtk_Rgb_To_Hsv");
    line("polar to RGB (Impurify false)", "To_RGB", "Gtk_Hsv_To_Rgb");
  }

 private:
  std::map<std::string, double> best_;
};

// Resident memory of the process in KiB, from /proc (0 where there is none).
long Resident_KiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The first conversion of each kind in the process builds its table.
void Print_First_Use_Cost() {
  using Clock = std::chrono::steady_clock;
  const auto micros = [](Clock::duration span) {
    return std::chrono::duration<double, std::micro>(span).count();
  };
  const long before = Resident_KiB();
  auto start = Clock::now();
  Consume(IHLS::To_RGB(IHLS::Gdk_IHLS_Color{.Hue = 1, .Luminance = 2, .Saturation = 3}, false));
  const double rgb_first = micros(Clock::now() - start);
  const long after_rgb = Resident_KiB();
  start = Clock::now();
  Consume(IHLS::To_IHLS(IHLS::Gdk_Color{.pixel = 0, .red = 1, .green = 2, .blue = 3}));
  const double ihls_first = micros(Clock::now() - start);
  const long after_ihls = Resident_KiB();
  start = Clock::now();
  Consume(IHLS::To_RGB(IHLS::Gdk_IHLS_Color{.Hue = 4, .Luminance = 5, .Saturation = 6}, false));
  const double rgb_second = micros(Clock::now() - start);
  std::printf("first To_RGB (builds the hue table of %zu bytes): %.0f us, resident memory +%ld KiB\n",
              65536 * sizeof(IHLS::Detail::Hue_Terms), rgb_first, after_rgb - before);
  std::printf("first To_IHLS (builds the arctangent centres): %.1f us, resident memory +%ld KiB\n",
              ihls_first, after_ihls - after_rgb);
  std::printf("a later To_RGB: %.2f us\n\n", rgb_second);
}

}

int main(int argc, char** argv) {
  // Defaults that later arguments may override.
  std::vector<char*> args{argv[0]};
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string repetitions = "--benchmark_repetitions=3";
  args.push_back(interleave.data());
  args.push_back(repetitions.data());
  args.insert(args.end(), argv + 1, argv + argc);
  int count = static_cast<int>(args.size());
  Colours();  // built before any timing
  Print_First_Use_Cost();
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  Summary reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Print();
  benchmark::Shutdown();
  return 0;
}
