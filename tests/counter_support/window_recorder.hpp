// Records every change of the counter window as the toolkit reports it:
// captions and sensitivity of the Run button, texts of the counter label,
// and the state of both at the moment the window is destroyed. Attach after
// Init_GUI on the GUI thread; changes may come from any thread that may
// change the window (porlisk's worker, inside the toolkit's lock).
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Tolvering_Test {

struct Window_Change {
  enum class Kind { Caption, Sensitivity, Label, Destroyed };
  Kind kind;
  std::string caption;  // the Run button's, at that moment
  bool sensitive;       // the Run button's, at that moment
  std::string label;    // the counter label's, at that moment
  std::uint64_t stamp;  // from the stamp function given, e.g. the router's ticks
};

class Window_Recorder {
 public:
  explicit Window_Recorder(std::function<std::uint64_t()> stamp = {});
  Window_Recorder(const Window_Recorder&) = delete;
  Window_Recorder& operator=(const Window_Recorder&) = delete;
  ~Window_Recorder();

  std::vector<Window_Change> Changes() const;
  bool Destroyed() const;
  // The state when the window was destroyed (valid once Destroyed()).
  Window_Change At_Destruction() const;

  // The texts of the changes of one kind, in order.
  std::vector<std::string> Labels() const;
  std::vector<std::string> Captions() const;

 private:
  static void On_Notify(GObject* object, GParamSpec* spec, gpointer self);
  static void On_Destroy(GtkObject* object, gpointer self);
  void Record(Window_Change::Kind kind);

  std::function<std::uint64_t()> stamp_;
  // Also held around each record: ThreadSanitizer does not see GDK's lock,
  // under which porlisk's worker records.
  mutable std::mutex mutex_;
  std::vector<Window_Change> changes_;  // guarded by mutex_
  Window_Change at_destruction_{};      // guarded by mutex_
  bool destroyed_ = false;              // guarded by mutex_
  GtkWidget* window_ = nullptr;  // weak: null once finalised
  GtkButton* run_button_;
  GtkLabel* counter_label_;
  std::vector<gulong> handlers_;
};

}
