// porlisk's main procedure in this process, with a short count: the error
// path when the main loop ends through an error during a run. The lock is
// held when the error leaves gtk_main; the wait for the worker must not
// hold it, or a worker waiting for it to make its change never ends.
// One main procedure per process: it initialises the toolkit's lock. That
// the main procedure returns at all shows that the wait gave the lock up
// (a wait forever is ended by ctest's timeout).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <string>

#include "locked_demo/porlisk.hpp"
#include "routed_demo/counter_window.hpp"
#include "tolvering/runtime/errors.hpp"
#include "tests/counter_support/main_procedure_run.hpp"
#include "tests/support/step_driver.hpp"
#include "tests/support/thread_state.hpp"
#include "tests/support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using Counter_Demo::Global_Window;
using Counter_Demo::Internal::Count_Settings;
using Tolvering_Test::Main_Procedure_Run;

// From inside the main loop, with the lock held: press Run, let the count
// go, then fail while holding the lock until the worker, which steps every
// millisecond, waits for it.
TEST(Porlisk_Main_Procedure, AnErrorInTheMainLoopEndsWithBothReportsAndStatusOne) {
  Global_Window = nullptr;
  bool failed = false;
  Main_Procedure_Run run;
  {
    const Tolvering_Test::Step_Driver driver(
        {[] {
           if (Global_Window == nullptr) return false;
           gtk_button_clicked(Global_Window->Run_Button);
           return true;
         },
         [&failed] {
           // Counting has begun (a step is a millisecond: no one value is
           // sure to be seen here).
           if (std::string(gtk_label_get_label(Global_Window->Counter_Label)) == "0") return false;
           const long worker = Tolvering_Test::Thread_Named("counter");
           EXPECT_TRUE(
               Tolvering_Test::Wait_Until([worker] { return Tolvering_Test::Waits_On_A_Lock(worker); }));
           Counter_Demo::Fail_Main_Loop(std::make_exception_ptr(Runtime::Program_Error("injected")));
           failed = true;
           return true;
         }},
        {.interval_ms = 2, .add_timeout = gdk_threads_add_timeout, .at_bound = {}});
    run = Tolvering_Test::Run_Captured(Porlisk::Main_Procedure, "porlisk",
                                       Count_Settings{0, 1000, 1ms});
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ(run.status, 1);
  ASSERT_NO_FATAL_FAILURE(Tolvering_Test::Expect_Both_Reports_Of_Injected_Error(run));
  // The lock is free again, and the window still there.
  gdk_threads_enter();
  gtk_object_destroy(GTK_OBJECT(Global_Window->Window));
  gdk_threads_leave();
}

}
