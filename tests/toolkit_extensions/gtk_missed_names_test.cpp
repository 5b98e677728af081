// The program's and the application's names, in a process of their own:
// GLib's names are process-wide and can be set only once, and the toolkit's
// initialisation would set the program's name, so this binary never
// initialises the toolkit.
#include <gtest/gtest.h>

#include "tolvering/runtime/errors.hpp"
#include "tolvering/toolkit_extensions/gtk_missed.hpp"

namespace {

using namespace Gtk::Missed;

// One test, so that the unset state is seen before anything sets it.
TEST(Program_Names, DereferenceErrorWhileUnsetThenGlibsNames) {
  ASSERT_EQ(g_get_prgname(), nullptr);
  ASSERT_EQ(g_get_application_name(), nullptr);
  EXPECT_THROW(Get_Prgname(), Runtime::Dereference_Error);
  EXPECT_THROW(Get_Application_Name(), Runtime::Dereference_Error);

  g_set_prgname("tolvering-names-test");
  EXPECT_EQ(Get_Prgname(), "tolvering-names-test");
  // GLib gives the program's name while no application name is set.
  EXPECT_EQ(Get_Application_Name(), "tolvering-names-test");

  g_set_application_name("Tolvering names");
  EXPECT_EQ(Get_Application_Name(), "Tolvering names");
  EXPECT_EQ(Get_Prgname(), "tolvering-names-test");
}

}
