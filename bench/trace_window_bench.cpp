// The trace window's cost per message as its messages pile up, beside a
// bare GtkTextView that takes the same text GTK's own way, in one run.
// Needs a display (run under xvfb-run); its main thread is the GUI thread.
//
//   Trace_Window_Append/drawn:0, /drawn:1: 20 000 traces without breaks
//     into a new trace window (Router::Trace on the GUI thread), then the
//     same messages, each with its line feed, into a bare view of the same
//     size and font in a window of its own: gtk_text_buffer_insert_with_tags
//     with one of five background tags at the end, then
//     gtk_text_view_scroll_to_mark on a mark at the new text, which GTK
//     recommends as it waits for the lines' layout. A second bare view
//     scrolls as the trace window does, with gtk_text_view_scroll_to_iter,
//     which lays the new line out at once: what is left between it and the
//     window is the router's and the window's own cost. With drawn:1 the
//     main loop runs until idle after every message, so that each one is
//     also laid out and drawn. Counters: the mean cost per message, in
//     microseconds, of the first and of the last thousand, for the window
//     (trace_*), the bare view (bare_*) and the bare view scrolled to the
//     iterator (bare_iter_*), and the window's ratios to the bare view.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "router/trace_window.hpp"
#include "tolvering/router/gtk_main_router.hpp"
#include "tolvering/router/trace.hpp"
#include "tolvering/toolkit_extensions/gdk_color_ihls.hpp"

namespace {

namespace Router = Gtk::Main::Router;
using Clock = std::chrono::steady_clock;

constexpr int Message_Count = 20'000;
constexpr int Block = 1'000;

// Messages of a few dozen characters, differing in length.
std::vector<std::string> Messages() {
  std::vector<std::string> messages;
  messages.reserve(Message_Count);
  for (int i = 0; i < Message_Count; ++i) {
    messages.push_back("worker " + std::to_string(i % 7) + ": the counter went on to " +
                       std::to_string(i * 37) + std::string(static_cast<std::size_t>(i % 23), '.'));
  }
  return messages;
}

void Run_Until_Idle() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// The mean cost per message, in microseconds, of the first and of the last
// block of messages.
struct Costs {
  double first = 0;
  double last = 0;
};

// Appends every message with append, running the main loop until idle
// after each when drawn, and times the first and the last block.
template <typename Append_Function>
Costs Measure(const std::vector<std::string>& messages, bool drawn, Append_Function append) {
  Costs costs;
  Clock::time_point block_start;
  for (int i = 0; i < Message_Count; ++i) {
    if (i == 0 || i == Message_Count - Block) block_start = Clock::now();
    append(messages[static_cast<std::size_t>(i)]);
    if (drawn) Run_Until_Idle();
    if (i == Block - 1 || i == Message_Count - 1) {
      const double micros =
          std::chrono::duration<double, std::micro>(Clock::now() - block_start).count() / Block;
      (i == Block - 1 ? costs.first : costs.last) = micros;
    }
  }
  Run_Until_Idle();
  return costs;
}

// ---- The trace window ---------------------------------------------------------

gboolean End_Break(gpointer) {
  if (GtkDialog* dialog = Router::Internal::Trace_Dialog()) {
    gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);  // the run button: no more breaks
  }
  return G_SOURCE_REMOVE;
}

Costs Trace_Window(const std::vector<std::string>& messages, bool drawn) {
  // A new window breaks on its first message; the timer, dispatched by the
  // break's own loop, presses the run button.
  g_timeout_add(1, &End_Break, nullptr);
  Router::Trace("opened", false);
  Run_Until_Idle();
  const Costs costs =
      Measure(messages, drawn, [](const std::string& message) { Router::Trace(message, false); });
  gtk_dialog_response(Router::Internal::Trace_Dialog(), GTK_RESPONSE_CLOSE);
  Run_Until_Idle();
  return costs;
}

// ---- The bare view ------------------------------------------------------------

enum class Scroll { To_Mark, To_Iter };

Costs Bare_View(const std::vector<std::string>& messages, bool drawn, Scroll scroll) {
  GtkWidget* const window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(reinterpret_cast<GtkWindow*>(window), 200, 400);
  GtkWidget* const scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(reinterpret_cast<GtkScrolledWindow*>(scrolled),
                                 GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  GtkWidget* const view = gtk_text_view_new();
  PangoFontDescription* const font = pango_font_description_from_string("monospace 10");
  gtk_widget_modify_font(view, font);
  pango_font_description_free(font);
  gtk_container_add(reinterpret_cast<GtkContainer*>(scrolled), view);
  gtk_container_add(reinterpret_cast<GtkContainer*>(window), scrolled);
  gtk_widget_show_all(window);

  GtkTextView* const text_view = reinterpret_cast<GtkTextView*>(view);
  GtkTextBuffer* const buffer = gtk_text_view_get_buffer(text_view);
  std::array<GtkTextTag*, 5> tags{};
  for (int k = 0; k < 5; ++k) {
    namespace IHLS = Gdk::Color::IHLS;
    const IHLS::Gdk_IHLS_Color first{0, 0xF000, 0x1D00};  // as the trace window's tags
    const GdkColor color = IHLS::To_RGB(IHLS::Val(first, k, 5), false);
    tags[static_cast<std::size_t>(k)] =
        gtk_text_buffer_create_tag(buffer, nullptr, "background-gdk", &color, nullptr);
  }
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buffer, &end);
  GtkTextMark* const start = gtk_text_buffer_create_mark(buffer, nullptr, &end, TRUE);
  Run_Until_Idle();

  std::size_t next_tag = 0;
  const Costs costs = Measure(messages, drawn, [&](const std::string& message) {
    const std::string line = message + "\n";  // as the writer's copy in a trace
    GtkTextIter at;
    gtk_text_buffer_get_end_iter(buffer, &at);
    gtk_text_buffer_move_mark(buffer, start, &at);
    gtk_text_buffer_insert_with_tags(buffer, &at, line.data(), static_cast<gint>(line.size()),
                                     tags[next_tag], nullptr);
    if (scroll == Scroll::To_Mark) {
      gtk_text_view_scroll_to_mark(text_view, start, 0.25, FALSE, 0.0, 0.0);
    } else {
      GtkTextIter first;
      gtk_text_buffer_get_iter_at_mark(buffer, &first, start);
      gtk_text_view_scroll_to_iter(text_view, &first, 0.25, FALSE, 0.0, 0.0);
    }
    next_tag = (next_tag + 1) % tags.size();
  });
  gtk_widget_destroy(window);
  Run_Until_Idle();
  return costs;
}

// ---- The benchmark --------------------------------------------------------------

struct Row {
  bool drawn;
  Costs trace;
  Costs bare;
  Costs bare_iter;
};
std::vector<Row> Rows;

void Trace_Window_Append(benchmark::State& state) {
  const bool drawn = state.range(0) != 0;
  const std::vector<std::string> messages = Messages();
  for (auto _ : state) {
    const auto start = Clock::now();
    const Costs trace = Trace_Window(messages, drawn);
    const Costs bare = Bare_View(messages, drawn, Scroll::To_Mark);
    const Costs bare_iter = Bare_View(messages, drawn, Scroll::To_Iter);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    state.counters["trace_first_us"] = trace.first;
    state.counters["trace_last_us"] = trace.last;
    state.counters["bare_first_us"] = bare.first;
    state.counters["bare_last_us"] = bare.last;
    state.counters["bare_iter_first_us"] = bare_iter.first;
    state.counters["bare_iter_last_us"] = bare_iter.last;
    state.counters["ratio_first"] = trace.first / bare.first;
    state.counters["ratio_last"] = trace.last / bare.last;
    Rows.push_back({drawn, trace, bare, bare_iter});
  }
}
BENCHMARK(Trace_Window_Append)
    ->ArgName("drawn")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void Print_Line(const std::string& measure, double trace, double bare) {
  std::printf("%-60s %12.2f %12.2f %8.2f\n", measure.c_str(), trace, bare, trace / bare);
}

void Print_Table() {
  std::printf("\n%-60s %12s %12s %8s\n", "cost per message (us)", "trace window", "bare view",
              "ratio");
  for (const char* const scrolled : {"", ", bare view to the iter"}) {
    for (const Row& row : Rows) {
      const Costs& bare = *scrolled == '\0' ? row.bare : row.bare_iter;
      const std::string mode =
          std::string(row.drawn ? ", drawn after each" : ", not drawn") + scrolled;
      Print_Line("first 1000 of 20000" + mode, row.trace.first, bare.first);
      Print_Line("last 1000 of 20000" + mode, row.trace.last, bare.last);
    }
  }
}

}

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 1;
  Router::Init(std::chrono::milliseconds(1), 50000);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Print_Table();
  return 0;
}
