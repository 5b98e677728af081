// porlisk's main procedure in this process, with a short count: the error
// path when the main loop ends through an error during a run. The lock is
// held when the error leaves gtk_main; the wait for the worker must not
// hold it, or a worker waiting for it to make its change never ends.
// One main procedure per process: it initialises the toolkit's lock.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <string>
#include <thread>

#include "locked_demo/porlisk.hpp"
#include "routed_demo/counter_window.hpp"
#include "tolvering/runtime/errors.hpp"
#include "tests/routed_demo/main_procedure_run.hpp"

namespace {

using namespace std::chrono_literals;
using Counter_Demo::Global_Window;
using Counter_Demo::Internal::Count_Settings;

// From inside the main loop, with the lock held: press Run, let the count
// go, then fail while holding the lock long enough for the worker, which
// steps every millisecond, to wait for it.
gboolean Step(gpointer Data) {
  int& phase = *static_cast<int*>(Data);
  if (Global_Window == nullptr) return TRUE;
  if (phase == 0) {
    gtk_button_clicked(Global_Window->Run_Button);
    phase = 1;
    return TRUE;
  }
  // Counting has begun (a step is a millisecond: no one value is sure to
  // be seen here).
  if (std::string(gtk_label_get_label(Global_Window->Counter_Label)) == "0") return TRUE;
  std::this_thread::sleep_for(50ms);  // holding the lock, not waiting for anything
  Counter_Demo::Fail_Main_Loop(std::make_exception_ptr(Runtime::Program_Error("injected")));
  phase = 2;
  return FALSE;
}

TEST(Porlisk_Main_Procedure, AnErrorInTheMainLoopEndsWithBothReportsAndStatusOne) {
  int phase = 0;
  Global_Window = nullptr;
  gdk_threads_add_timeout(2, Step, &phase);
  const auto run =
      Tolvering_Test::Run_Captured(Porlisk::Main_Procedure, "porlisk", Count_Settings{0, 1000, 1ms});
  EXPECT_EQ(phase, 2);
  EXPECT_EQ(run.status, 1);
  EXPECT_LT(run.took, 20s);
  ASSERT_NO_FATAL_FAILURE(Tolvering_Test::Expect_Both_Reports_Of_Injected_Error(run));
  // The lock is free again, and the window still there.
  gdk_threads_enter();
  gtk_object_destroy(GTK_OBJECT(Global_Window->Window));
  gdk_threads_leave();
}

}  // namespace
