// Checked_Cast on real widgets: it answers what GLib's cast macros answer,
// the same pointer for an object of the type (up, down, from gpointer),
// null for null, and GLib's "invalid cast" warning for an object of
// another type, which comes back as it is.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "toolkit_extensions/gtk_missed_cast.hpp"
#include "toolkit_extensions/gtk_missed_owners.hpp"

namespace {

using Gtk::Missed::Checked_Cast;
namespace Owners = Gtk::Missed::Owners;

// The warnings of GLib's type system, captured while the object lives.
struct Captured_Warnings {
  std::vector<std::string> messages;
  guint handler = g_log_set_handler(
      "GLib-GObject", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
      [](const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
        static_cast<Captured_Warnings*>(self)->messages.emplace_back(message);
      },
      this);
  Captured_Warnings() = default;
  Captured_Warnings(const Captured_Warnings&) = delete;
  Captured_Warnings& operator=(const Captured_Warnings&) = delete;
  ~Captured_Warnings() { g_log_remove_handler("GLib-GObject", handler); }
};

Owners::Ref<GtkWidget> Sunk(GtkWidget* floating) {
  return Owners::Ref<GtkWidget>(Checked_Cast<GtkWidget>(g_object_ref_sink(floating)));
}

TEST(Checked_Cast, AnObjectOfTheTypeComesBackUnchangedAndUnreported) {
  const Captured_Warnings warnings;
  const Owners::Ref<GtkWidget> label = Sunk(gtk_label_new("label"));
  GtkLabel* const as_label = Checked_Cast<GtkLabel>(label.get());
  EXPECT_EQ(static_cast<void*>(as_label), label.get());
  EXPECT_EQ(Checked_Cast<GtkWidget>(as_label), label.get());
  EXPECT_EQ(static_cast<void*>(Checked_Cast<GObject>(as_label)), label.get());
  EXPECT_EQ(static_cast<void*>(Checked_Cast<GtkObject>(label.get())), label.get());
  const gpointer data = label.get();
  EXPECT_EQ(Checked_Cast<GtkWidget>(data), label.get());
  EXPECT_TRUE(warnings.messages.empty());
}

TEST(Checked_Cast, NullGivesNullUnreported) {
  const Captured_Warnings warnings;
  EXPECT_EQ(Checked_Cast<GtkDialog>(static_cast<GtkWidget*>(nullptr)), nullptr);
  EXPECT_EQ(Checked_Cast<GtkWidget>(static_cast<gpointer>(nullptr)), nullptr);
  EXPECT_TRUE(warnings.messages.empty());
}

TEST(Checked_Cast, AnObjectOfAnotherTypeIsReportedAndComesBackAsItIs) {
  const Captured_Warnings warnings;
  const Owners::Ref<GtkWidget> label = Sunk(gtk_label_new("label"));
  GtkBox* const as_box = Checked_Cast<GtkBox>(Checked_Cast<GtkLabel>(label.get()));
  EXPECT_EQ(static_cast<void*>(as_box), label.get());
  ASSERT_EQ(warnings.messages.size(), 1u);
  EXPECT_EQ(warnings.messages[0], "invalid cast from 'GtkLabel' to 'GtkBox'");
}

}
