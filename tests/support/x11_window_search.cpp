/*
 * Walks the X window tree from the root to find a window by its name, and sends a window the close
 * request of the WM_PROTOCOLS convention. Find_Window hands its limits to Find_Below, which asks
 * Viewable and Name_Of about the children.
 */
#include "tests/support/x11_window_search.hpp"

#include <X11/Xutil.h>

#include <cstring>

namespace Tolvering_Test {
namespace {

struct X_Freer {
  void operator()(void* data) const { XFree(data); }
};

std::string Name_Of(Display* connection, Window candidate) {
  XTextProperty property{};
  if (XGetWMName(connection, candidate, &property) == 0 || property.value == nullptr) return {};
  // Xlib allocated the text, so this owner frees it once the returned string has been copied from
  // it.
  const std::unique_ptr<unsigned char, X_Freer> value(property.value);
  return std::string(reinterpret_cast<const char*>(property.value), property.nitems);
}

bool Viewable(Display* connection, Window candidate) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(connection, candidate, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

// Tests all children of start before it descends, so a match at this level wins over a deeper one.
// With depth 1 the children and their children are searched: the inner call gets depth 0 and
// returns before the second loop.
Window Find_Below(Display* connection, Window start, const std::string& title,
                  const Window_Search& how, int depth) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(connection, start, &root, &parent, &children, &count) == 0) return 0;
  const std::unique_ptr<Window, X_Freer> owned(children);
  for (unsigned int i = 0; i < count; ++i) {
    if (how.Viewable_Only && !Viewable(connection, children[i])) continue;
    if (Name_Of(connection, children[i]) == title) return children[i];
  }
  if (depth == 0) return 0;
  for (unsigned int i = 0; i < count; ++i) {
    if (const Window found = Find_Below(connection, children[i], title, how, depth - 1)) {
      return found;
    }
  }
  return 0;
}

}

Window Find_Window(Display* connection, const std::string& title, const Window_Search& how) {
  return Find_Below(connection, DefaultRootWindow(connection), title, how, how.Depth);
}

void Send_Close(Display* connection, Window target) {
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(connection, target, False, NoEventMask, &event);
  // Without this the event could stay in Xlib's output buffer; XSync also waits until the server
  // has processed it.
  XSync(connection, False);
}

}
