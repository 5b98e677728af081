#include "tests/support/x11_window_search.hpp"

#include <X11/Xutil.h>

#include <cstring>

namespace Tolvering_Test {
namespace {

struct X_Freer {
  void operator()(void* Data) const { XFree(Data); }
};

std::string Name_Of(Display* Connection, Window Candidate) {
  XTextProperty property{};
  if (XGetWMName(Connection, Candidate, &property) == 0 || property.value == nullptr) return {};
  const std::unique_ptr<unsigned char, X_Freer> value(property.value);
  return std::string(reinterpret_cast<const char*>(property.value), property.nitems);
}

bool Viewable(Display* Connection, Window Candidate) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(Connection, Candidate, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

Window Find_Below(Display* Connection, Window Parent, const std::string& Title,
                  const Window_Search& How, int Depth) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(Connection, Parent, &root, &parent, &children, &count) == 0) return 0;
  const std::unique_ptr<Window, X_Freer> owned(children);
  for (unsigned int i = 0; i < count; ++i) {
    if (How.Viewable_Only && !Viewable(Connection, children[i])) continue;
    if (Name_Of(Connection, children[i]) == Title) return children[i];
  }
  if (Depth == 0) return 0;
  for (unsigned int i = 0; i < count; ++i) {
    if (const Window found = Find_Below(Connection, children[i], Title, How, Depth - 1)) {
      return found;
    }
  }
  return 0;
}

}  // namespace

Window Find_Window(Display* Connection, const std::string& Title, const Window_Search& How) {
  return Find_Below(Connection, DefaultRootWindow(Connection), Title, How, How.Depth);
}

void Send_Close(Display* Connection, Window Target) {
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = Target;
  event.xclient.message_type = XInternAtom(Connection, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(Connection, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(Connection, Target, False, NoEventMask, &event);
  XSync(Connection, False);
}

}  // namespace Tolvering_Test
