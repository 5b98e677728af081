// The owners of toolkit handles: each frees what it holds exactly once, a
// move hands the handle over, release gives it up, and a timer's owner
// removes its timer. Where a free cannot be seen from here (texts, paths,
// lists, font descriptions, errors), the ASan run's leak check and double
// free detection see it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <utility>

#include "tests/support/main_loop.hpp"
#include "toolkit_extensions/gtk_missed_owners.hpp"

namespace {

namespace Owners = Gtk::Missed::Owners;

// An object whose finalization is counted, with the one reference that the
// test hands to an owner.
struct Watched_Object {
  int finalized = 0;
  GObject* object = static_cast<GObject*>(g_object_new(G_TYPE_OBJECT, nullptr));

  Watched_Object() {
    g_object_weak_ref(
        object, [](gpointer count, GObject*) { ++*static_cast<int*>(count); }, &finalized);
  }
};

// Criticals and warnings of GLib's own domain (a remove of timer 0, an
// unref of a freed object), counted while the object lives.
struct Counted_Complaints {
  int count = 0;
  guint handler = g_log_set_handler(
      "GLib", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
      [](const gchar*, GLogLevelFlags, const gchar*, gpointer self) {
        ++static_cast<Counted_Complaints*>(self)->count;
      },
      this);
  Counted_Complaints() = default;
  Counted_Complaints(const Counted_Complaints&) = delete;
  Counted_Complaints& operator=(const Counted_Complaints&) = delete;
  ~Counted_Complaints() { g_log_remove_handler("GLib", handler); }
};

gboolean Count_Tick(gpointer ticks) {
  ++*static_cast<int*>(ticks);
  return TRUE;
}

bool Installed(const Owners::Timer& timer) {
  return timer && g_main_context_find_source_by_id(nullptr, timer.get().id) != nullptr;
}

TEST(Owners, ARefDropsItsReferenceWhenItGoesAndOnReset) {
  Watched_Object first;
  {
    const Owners::Ref<GObject> owner(first.object);
    EXPECT_EQ(first.finalized, 0);
  }
  EXPECT_EQ(first.finalized, 1);

  Watched_Object second;
  Owners::Ref<GObject> owner(second.object);
  owner.reset();
  EXPECT_EQ(second.finalized, 1);
  EXPECT_FALSE(owner);
}

TEST(Owners, AMoveHandsTheHandleOverAndItIsFreedOnce) {
  Watched_Object watched;
  Owners::Ref<GObject> first(watched.object);
  {
    const Owners::Ref<GObject> second(std::move(first));
    EXPECT_FALSE(first);  // a moved-from owner is empty
    EXPECT_EQ(second.get(), watched.object);
  }
  EXPECT_EQ(watched.finalized, 1);
  first.reset();  // empty: nothing more to free
  EXPECT_EQ(watched.finalized, 1);
}

TEST(Owners, ReleaseGivesTheHandleUp) {
  Watched_Object watched;
  GObject* released = nullptr;
  {
    Owners::Ref<GObject> owner(watched.object);
    released = owner.release();
  }
  EXPECT_EQ(watched.finalized, 0);
  g_object_unref(released);
  EXPECT_EQ(watched.finalized, 1);
}

// Each kind takes what its toolkit call makes; the leak check of the ASan
// run fails if any of them does not free it.
TEST(Owners, EachKindTakesWhatItsToolkitMakes) {
  const Owners::Text text(g_strdup("text"));
  EXPECT_EQ(std::string(text.get()), "text");
  const Owners::Tree_Path path(gtk_tree_path_new_from_string("1:2"));
  EXPECT_EQ(gtk_tree_path_get_depth(path.get()), 2);
  static int element = 0;
  const Owners::List list(g_list_prepend(nullptr, &element));
  EXPECT_EQ(g_list_length(list.get()), 1u);
  const Owners::Font_Description font(pango_font_description_from_string("monospace 10"));
  EXPECT_EQ(pango_font_description_get_size(font.get()), 10 * PANGO_SCALE);
  const Owners::Error error(g_error_new_literal(G_FILE_ERROR, G_FILE_ERROR_NOENT, "none"));
  EXPECT_EQ(error->code, G_FILE_ERROR_NOENT);
}

TEST(Owners, ATimerRunsWhileOwnedAndIsRemovedWhenItsOwnerGoes) {
  int ticks = 0;
  guint id = 0;
  {
    const Owners::Timer timer = Owners::Add_Timer(1, Count_Tick, &ticks);
    ASSERT_TRUE(Installed(timer));
    id = timer.get().id;
    EXPECT_TRUE(Tolvering_Test::Run_Main_Loop_Until([&] { return ticks > 0; }));
  }
  EXPECT_EQ(g_main_context_find_source_by_id(nullptr, id), nullptr);
}

TEST(Owners, ATimerOwnerMovedOrResetRemovesItsTimerOnce) {
  const Counted_Complaints complaints;
  int ticks = 0;
  Owners::Timer first = Owners::Add_Timer(1000, Count_Tick, &ticks);
  const guint id = first.get().id;
  Owners::Timer second = std::move(first);
  EXPECT_FALSE(first);  // a moved-from owner is empty
  EXPECT_TRUE(Installed(second));
  second.reset();
  EXPECT_EQ(g_main_context_find_source_by_id(nullptr, id), nullptr);
  first.reset();
  EXPECT_EQ(complaints.count, 0);
}

TEST(Owners, AnEmptyTimerOwnerRemovesNothing) {
  const Counted_Complaints complaints;
  { const Owners::Timer none; }
  { const Owners::Timer none(nullptr); }
  EXPECT_EQ(complaints.count, 0);
}

TEST(Owners, AReleasedTimerStaysInstalled) {
  int ticks = 0;
  Owners::Timer timer = Owners::Add_Timer(1000, Count_Tick, &ticks);
  const guint id = timer.release().id;
  EXPECT_FALSE(timer);
  EXPECT_NE(g_main_context_find_source_by_id(nullptr, id), nullptr);
  gtk_timeout_remove(id);
}

}
