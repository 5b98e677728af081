// Main of the test binaries that need the toolkit: the main thread
// initialises GTK and is the GUI thread of every test in the binary.
#include <gtest/gtest.h>
#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // fontconfig's configuration is loaded here, before the toolkit exists:
  // pango would otherwise load it on a thread of its own while the GUI
  // thread already uses fontconfig, which synchronises the two with atomics
  // that ThreadSanitizer does not see.
  FcInit();
  // A loaded Xvfb now and then refuses a connection outright while other
  // clients connect fine, so a refusal is tried again for a while before
  // the binary gives up: gtk_init_check parses the arguments once and, on
  // a later call, only opens the display again.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!gtk_init_check(&argc, &argv)) {
    if (std::chrono::steady_clock::now() >= give_up) {
      std::fprintf(stderr, "cannot open the display: these tests run under Xvfb\n");
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return RUN_ALL_TESTS();
}
