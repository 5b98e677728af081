// What both main procedures share: the count text, a handler's error
// carried out of gtk_main, and the two error reports, byte for byte.
#include "routed_demo/counter_program.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "tolvering/runtime/errors.hpp"
#include "tolvering/runtime/exception_information.hpp"

namespace {

TEST(Counter_Program, CountImageHasALeadingBlankForNaturalNumbers) {
  const struct {
    int count;
    const char* image;
  } cases[] = {{0, " 0"}, {1, " 1"}, {9, " 9"}, {10, " 10"}, {999, " 999"}, {1000, " 1000"},
               {-1, "-1"}};
  // The first character is the sign's place: a blank from 0 upwards, a minus below, so 9 gives two
  // characters and 1000 gives five.
  for (const auto& c : cases) EXPECT_EQ(Counter_Demo::Count_Image(c.count), c.image);
}

// Really throws and catches, so that the pointer refers to a thrown Constraint_Error; it keeps
// that object alive after the handler has ended.
std::exception_ptr Raised(const char* message) {
  try {
    throw Runtime::Constraint_Error(message);
  } catch (...) {
    return std::current_exception();
  }
}

TEST(Counter_Program, TheReportsAreTheExceptionInformationFramedAsRequired) {
  const std::exception_ptr error = Raised("no window");
  const std::string information = Runtime::Exception_Information(error);
  // A backward search from position 0 can match only at the very start, so this checks a prefix
  // and leaves the rest of the text open.
  ASSERT_EQ(information.rfind("Exception name: Constraint_Error\nMessage: no window\n", 0), 0u);

  testing::internal::CaptureStdout();
  Counter_Demo::Report_Error(error);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), information + "\n");

  testing::internal::CaptureStderr();
  Counter_Demo::Report_Unhandled(error);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nExecution terminated by unhandled exception\n" + information);
}

// Two failures within one callback: the first is the one expected to survive. Returning FALSE
// removes the idle source, so the callback runs once.
gboolean Fail_Twice(gpointer) {
  Counter_Demo::Fail_Main_Loop(Raised("first"));
  Counter_Demo::Fail_Main_Loop(Raised("second"));
  return FALSE;
}

TEST(Counter_Program, AHandlersErrorEndsTheMainLoopAndIsRaisedAfterIt) {
  // Queued before the loop starts, since gtk_main blocks until the callback has made it end.
  g_idle_add(Fail_Twice, nullptr);
  gtk_main();  // returns through the failure
  try {
    Counter_Demo::Raise_Main_Loop_Failure();
    FAIL() << "nothing raised";
  } catch (const Runtime::Constraint_Error& error) {
    EXPECT_EQ(error.Message(), "first");
  }
  EXPECT_NO_THROW(Counter_Demo::Raise_Main_Loop_Failure());  // forgotten once raised
}

TEST(Counter_Program, WithoutAFailureNothingIsRaised) {
  EXPECT_NO_THROW(Counter_Demo::Raise_Main_Loop_Failure());
}

}
