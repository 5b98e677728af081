/*
 * Captures a main procedure's output through GoogleTest and checks standard error against standard
 * output, so that the varying stack addresses need no fixed text.
 */
#include "tests/counter_support/main_procedure_run.hpp"

#include <gtest/gtest.h>

namespace Tolvering_Test {

Main_Procedure_Run Run_Captured(Main_Procedure* main, const char* name,
                                const Counter_Demo::Internal::Count_Settings& settings) {
  Main_Procedure_Run run;
  int argc = 1;
  std::string program = name;
  char* args[] = {program.data(), nullptr};
  char** argv = args;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  run.status = main(argc, argv, settings);
  run.out = testing::internal::GetCapturedStdout();
  run.err = testing::internal::GetCapturedStderr();
  return run;
}

void Expect_Both_Reports_Of_Injected_Error(const Main_Procedure_Run& run) {
  const std::string& out = run.out;
  EXPECT_EQ(out.rfind("Exception name: Program_Error\nMessage: injected\n"
                      "Call stack traceback locations:\n0x",
                      0),
            0u)
      << out;
  // On shorter output the subtraction below would wrap around and substr would throw.
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out.substr(out.size() - 2), "\n\n");
  // Standard output ends in two newlines and standard error in one, hence the last character is
  // dropped.
  EXPECT_EQ(run.err,
            "\nExecution terminated by unhandled exception\n" + out.substr(0, out.size() - 1));
}

}
