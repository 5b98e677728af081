/*
 * Runs a main procedure inside the test process with its output captured, and checks the two
 * reports that an injected error leaves on stdout and stderr.
 */
#include "tests/routed_demo/main_procedure_run.hpp"

#include <gtest/gtest.h>

namespace Tolvering_Test {

Main_Procedure_Run Run_Captured(Main_Procedure* Main, const char* Name,
                                const Counter_Demo::Internal::Count_Settings& Settings) {
  Main_Procedure_Run run;
  int argc = 1;
  // argv needs writable characters, so the name is copied into a local string that outlives the
  // call.
  std::string name = Name;
  char* args[] = {name.data(), nullptr};
  char** argv = args;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  run.status = Main(argc, argv, Settings);
  run.took = std::chrono::steady_clock::now() - start;
  run.out = testing::internal::GetCapturedStdout();
  run.err = testing::internal::GetCapturedStderr();
  return run;
}

void Expect_Both_Reports_Of_Injected_Error(const Main_Procedure_Run& Run) {
  const std::string& out = Run.out;
  EXPECT_EQ(out.rfind("Exception name: Program_Error\nMessage: injected\n"
                      "Call stack traceback locations:\n0x",
                      0),
            0u)
      << out;
  // On shorter output size() - 2 would wrap around and substr would throw. A fatal failure leaves
  // only this function, so callers must check for it themselves.
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out.substr(out.size() - 2), "\n\n");
  EXPECT_EQ(Run.err,
            "\nExecution terminated by unhandled exception\n" + out.substr(0, out.size() - 1));
}

}  // namespace Tolvering_Test
