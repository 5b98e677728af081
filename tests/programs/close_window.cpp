// close_window TITLE: asks the top-level window called TITLE to close, as a
// window manager does when the user closes it: a WM_PROTOCOLS client
// message carrying WM_DELETE_WINDOW. There is no window manager under plain
// Xvfb. Exit status 0 when the message was sent, 1 when no such window
// exists, 2 on a usage or display error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct Display_Closer {
  void operator()(Display* Connection) const { XCloseDisplay(Connection); }
};

struct X_Freer {
  void operator()(void* Data) const { XFree(Data); }
};

// The window's name, from WM_NAME as the toolkit sets it.
std::string Name_Of(Display* Connection, Window Candidate) {
  XTextProperty property{};
  if (XGetWMName(Connection, Candidate, &property) == 0 || property.value == nullptr) return {};
  const std::unique_ptr<unsigned char, X_Freer> value(property.value);
  return std::string(reinterpret_cast<const char*>(property.value), property.nitems);
}

// The first window called Title among the root's children and their
// children (a reparenting window manager puts a frame in between).
Window Find(Display* Connection, Window Parent, const std::string& Title, int Depth) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(Connection, Parent, &root, &parent, &children, &count) == 0) return 0;
  const std::unique_ptr<Window, X_Freer> owned(children);
  for (unsigned int i = 0; i < count; ++i) {
    if (Name_Of(Connection, children[i]) == Title) return children[i];
  }
  if (Depth == 0) return 0;
  for (unsigned int i = 0; i < count; ++i) {
    if (const Window found = Find(Connection, children[i], Title, Depth - 1)) return found;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: close_window TITLE\n");
    return 2;
  }
  const std::unique_ptr<Display, Display_Closer> connection(XOpenDisplay(nullptr));
  if (!connection) {
    std::fprintf(stderr, "close_window: cannot open the display\n");
    return 2;
  }
  Display* const display = connection.get();
  const Window target = Find(display, DefaultRootWindow(display), argv[1], 2);
  if (target == 0) {
    std::fprintf(stderr, "close_window: no window called \"%s\"\n", argv[1]);
    return 1;
  }
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, target, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}
