// veltrane's main procedure in this process, with a short count: the exit
// status after Quit, and the error path when the main loop ends through an
// error while the worker waits in a routed request.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <string>

#include "router/gateway.hpp"
#include "routed_demo/counter_window.hpp"
#include "routed_demo/veltrane.hpp"
#include "tolvering/runtime/errors.hpp"
#include "tests/counter_support/main_procedure_run.hpp"
#include "tests/support/step_driver.hpp"

namespace {

namespace Router = Gtk::Main::Router;
using namespace std::chrono_literals;
using Counter_Demo::Global_Window;
using Counter_Demo::Internal::Count_Settings;
using Tolvering_Test::Main_Procedure_Run;

class Environment final : public testing::Environment {
 public:
  void SetUp() override { Router::Init(10ms, 50000); }
};
const auto* const Registered = testing::AddGlobalTestEnvironment(new Environment);

// Runs the main procedure while a driver, from inside its main loop,
// presses Run once the window is there and then plays `then`.
Main_Procedure_Run Run_Main_Procedure(const Tolvering_Test::Step_Driver::Step& then) {
  Global_Window = nullptr;
  const Tolvering_Test::Step_Driver driver({[] {
                                              if (Global_Window == nullptr) return false;
                                              gtk_button_clicked(Global_Window->Run_Button);
                                              return true;
                                            },
                                            then});
  return Tolvering_Test::Run_Captured(Veltrane::Main_Procedure, "veltrane",
                                      Count_Settings{0, 1000, 2ms});
}

TEST(Veltrane_Main_Procedure, QuitDuringARunEndsWithStatusZeroAndNoReport) {
  const auto run = Run_Main_Procedure([] {
    if (std::string(gtk_label_get_label(Global_Window->Counter_Label)) == "0") return false;
    gtk_button_clicked(Global_Window->Quit_Button);
    return true;
  });
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

// After gtk_main has ended through an error, the worker's stored request can
// only be served by the router's timer; joining the worker at once would
// wait forever. The error path serves it, then both reports come. That the
// main procedure returns at all is what shows it (a wait forever is ended
// by ctest's timeout); how soon it returns is no concern of this test.
TEST(Veltrane_Main_Procedure, AnErrorWithTheWorkerInARequestStillEndsWithBothReports) {
  const auto run = Run_Main_Procedure([] {
    if (std::string(gtk_label_get_label(Global_Window->Counter_Label)) == "0") return false;
    if (Router::Gateway().Current_State() != Router::Gateway_State::Busy) return false;
    Counter_Demo::Fail_Main_Loop(std::make_exception_ptr(Runtime::Program_Error("injected")));
    return true;
  });
  EXPECT_EQ(run.status, 1);
  ASSERT_NO_FATAL_FAILURE(Tolvering_Test::Expect_Both_Reports_Of_Injected_Error(run));
  // The window was not destroyed on this path; the process would end here.
  gtk_object_destroy(GTK_OBJECT(Global_Window->Window));
}

}
