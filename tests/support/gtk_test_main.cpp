// Main of the test binaries that need the toolkit: the main thread
// initialises GTK and is the GUI thread of every test in the binary.
#include <gtest/gtest.h>
#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // fontconfig's configuration is loaded here, before the toolkit exists:
  // pango would otherwise load it on a thread of its own while the GUI
  // thread already uses fontconfig, which synchronises the two with atomics
  // that ThreadSanitizer does not see.
  FcInit();
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "cannot open the display: these tests run under Xvfb\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
