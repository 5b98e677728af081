/*
 * Turns GTK signals into a list of window snapshots: the constructor connects static callbacks to
 * the widgets of Global_Window, which must already exist, and each callback ends in Record, which
 * appends one Window_Change. Readers get copies made under mutex_, since another thread may be
 * recording. The destructor disconnects what is still connected.
 */
#include "tests/counter_support/window_recorder.hpp"

#include <cstring>
#include <utility>

#include "routed_demo/counter_window.hpp"

namespace Tolvering_Test {

Window_Recorder::Window_Recorder(std::function<std::uint64_t()> stamp)
    : stamp_(std::move(stamp)),
      window_(GTK_WIDGET(Counter_Demo::Global_Window->Window)),
      run_button_(Counter_Demo::Global_Window->Run_Button),
      counter_label_(Counter_Demo::Global_Window->Counter_Label) {
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  // The destructor disconnects by index, so a handler added or moved here needs the same change
  // there.
  handlers_.push_back(g_signal_connect(run_button_, "notify::label", G_CALLBACK(On_Notify), this));
  handlers_.push_back(
      g_signal_connect(run_button_, "notify::sensitive", G_CALLBACK(On_Notify), this));
  handlers_.push_back(
      g_signal_connect(counter_label_, "notify::label", G_CALLBACK(On_Notify), this));
  handlers_.push_back(g_signal_connect(window_, "destroy", G_CALLBACK(On_Destroy), this));
}

Window_Recorder::~Window_Recorder() {
  if (window_ == nullptr) return;
  // Otherwise GObject would later write null into a member of a recorder that is gone.
  g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  if (Destroyed()) return;  // the handlers went with the widgets
  g_signal_handler_disconnect(run_button_, handlers_[0]);
  g_signal_handler_disconnect(run_button_, handlers_[1]);
  g_signal_handler_disconnect(counter_label_, handlers_[2]);
  g_signal_handler_disconnect(window_, handlers_[3]);
}

std::vector<Window_Change> Window_Recorder::Changes() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return changes_;
}

bool Window_Recorder::Destroyed() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return destroyed_;
}

Window_Change Window_Recorder::At_Destruction() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return at_destruction_;
}

std::vector<std::string> Window_Recorder::Labels() const {
  std::vector<std::string> labels;
  // Changes() locks mutex_ itself and returns a copy; holding it here too would lock a
  // non-recursive mutex twice.
  for (const auto& change : Changes()) {
    if (change.kind == Window_Change::Kind::Label) labels.push_back(change.label);
  }
  return labels;
}

std::vector<std::string> Window_Recorder::Captions() const {
  std::vector<std::string> captions;
  for (const auto& change : Changes()) {
    if (change.kind == Window_Change::Kind::Caption) captions.push_back(change.caption);
  }
  return captions;
}

void Window_Recorder::Record(Window_Change::Kind kind) {
  // Read before mutex_ is taken, so the stamp function does not run under it; without one the
  // stamp is 0.
  Window_Change change{kind, gtk_button_get_label(run_button_),
                       GTK_WIDGET_SENSITIVE(GTK_WIDGET(run_button_)) != 0,
                       gtk_label_get_label(counter_label_), stamp_ ? stamp_() : 0};
  const std::lock_guard<std::mutex> lock(mutex_);
  if (kind == Window_Change::Kind::Destroyed) {
    // Copied, since the same change is moved into the list below.
    at_destruction_ = change;
    destroyed_ = true;
  }
  changes_.push_back(std::move(change));
}

void Window_Recorder::On_Notify(GObject* object, GParamSpec* spec, gpointer self) {
  auto& recorder = *static_cast<Window_Recorder*>(self);
  // Only the button is watched for this property, but both widgets report "label", so there the
  // object decides.
  if (std::strcmp(spec->name, "sensitive") == 0) {
    recorder.Record(Window_Change::Kind::Sensitivity);
  } else if (object == G_OBJECT(recorder.run_button_)) {
    recorder.Record(Window_Change::Kind::Caption);
  } else {
    recorder.Record(Window_Change::Kind::Label);
  }
}

// Runs before GTK's own destroy handling takes the children apart, so Record can still read button
// and label.
void Window_Recorder::On_Destroy(GtkObject*, gpointer self) {
  static_cast<Window_Recorder*>(self)->Record(Window_Change::Kind::Destroyed);
}

}
