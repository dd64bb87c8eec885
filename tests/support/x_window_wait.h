#pragma once
// Waits for a program to show a top-level window: polls the X display (":N") every 50 ms
// until a window whose title is `title` is mapped, at most `limit`. For tests that run the
// wizard under Xvfb without a window manager, where top-level windows are children of the
// root. Needs libX11.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace testsupport {

namespace xdetail {

inline bool hasMappedWindow(Display* display, const std::string& title) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return false;
  bool found = false;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable) continue;
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
      found = title == name;
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace xdetail

inline bool waitForWindow(const std::string& displayName, const std::string& title, std::chrono::seconds limit) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (display == nullptr) return false;
  const auto end = std::chrono::steady_clock::now() + limit;
  bool found = false;
  while (!(found = xdetail::hasMappedWindow(display, title)) && std::chrono::steady_clock::now() < end) ::usleep(50000);
  XCloseDisplay(display);
  return found;
}

}  // namespace testsupport
