// close_window TITLE: asks the top-level window called TITLE to close, as a
// window manager does when the user closes it: a WM_PROTOCOLS client
// message carrying WM_DELETE_WINDOW. There is no window manager under plain
// Xvfb. Exit status 0 when the message was sent, 1 when no such window
// exists, 2 on a usage or display error.
#include <cstdio>

#include "tests/support/x11_window_search.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: close_window TITLE\n");
    return 2;
  }
  const Tolvering_Test::Display_Connection connection(XOpenDisplay(nullptr));
  if (!connection) {
    std::fprintf(stderr, "close_window: cannot open the display\n");
    return 2;
  }
  Display* const display = connection.get();
  // Two levels below the root's children: a reparenting window manager
  // puts a frame in between.
  const Window target = Tolvering_Test::Find_Window(display, argv[1], {.Depth = 2});
  if (target == 0) {
    std::fprintf(stderr, "close_window: no window called \"%s\"\n", argv[1]);
    return 1;
  }
  Tolvering_Test::Send_Close(display, target);
  return 0;
}
