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
#include "tests/routed_demo/main_procedure_run.hpp"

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

// What a test does from inside the main loop, one look every 5 ms.
struct Script {
  enum class Phase { Press_Run, Wait, Done } phase = Phase::Press_Run;
  std::function<bool()> then;  // answers true once it has done its part
};

gboolean Step(gpointer Data) {
  auto& script = *static_cast<Script*>(Data);
  if (Global_Window == nullptr) return TRUE;
  switch (script.phase) {
    case Script::Phase::Press_Run:
      gtk_button_clicked(Global_Window->Run_Button);
      script.phase = Script::Phase::Wait;
      return TRUE;
    case Script::Phase::Wait:
      if (script.then()) script.phase = Script::Phase::Done;
      return script.phase != Script::Phase::Done;
    case Script::Phase::Done: break;
  }
  return FALSE;
}

Main_Procedure_Run Run_Main_Procedure(Script& script) {
  Global_Window = nullptr;
  const guint source = g_timeout_add(5, Step, &script);
  const auto run =
      Tolvering_Test::Run_Captured(Veltrane::Main_Procedure, "veltrane", Count_Settings{0, 1000, 2ms});
  if (script.phase != Script::Phase::Done) g_source_remove(source);
  return run;
}

TEST(Veltrane_Main_Procedure, QuitDuringARunEndsWithStatusZeroAndNoReport) {
  Script script;
  script.then = [] {
    if (std::string(gtk_label_get_label(Global_Window->Counter_Label)) == "0") return false;
    gtk_button_clicked(Global_Window->Quit_Button);
    return true;
  };
  const auto run = Run_Main_Procedure(script);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

// After gtk_main has ended through an error, the worker's stored request can
// only be served by the router's timer; joining the worker at once would
// wait forever. The error path serves it, then both reports come.
TEST(Veltrane_Main_Procedure, AnErrorWithTheWorkerInARequestStillEndsWithBothReports) {
  Script script;
  script.then = [] {
    if (std::string(gtk_label_get_label(Global_Window->Counter_Label)) == "0") return false;
    if (Router::Gateway().Current_State() != Router::Gateway_State::Busy) return false;
    Counter_Demo::Fail_Main_Loop(std::make_exception_ptr(Runtime::Program_Error("injected")));
    return true;
  };
  const auto run = Run_Main_Procedure(script);
  EXPECT_EQ(run.status, 1);
  EXPECT_LT(run.took, 20s);
  ASSERT_NO_FATAL_FAILURE(Tolvering_Test::Expect_Both_Reports_Of_Injected_Error(run));
  // The window was not destroyed on this path; the process would end here.
  gtk_object_destroy(GTK_OBJECT(Global_Window->Window));
}

}  // namespace
