#pragma once
// A person's keyboard and mouse on an X display, for the program tests: finds a program's
// top-level windows by title, gives one the keyboard focus, presses keys in it and clicks
// through the XTEST extension (real key and button events, as a keyboard and a mouse give them). libXtst is loaded at run time;
// `available()` is false where it or the extension is missing, and the tests then skip.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <string>

namespace testsupport {

class XKeyboard {
 public:
  explicit XKeyboard(const std::string& displayName) : display_(XOpenDisplay(displayName.c_str())) {
    // A window may go between finding it and pressing a key in it: the error is no failure.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    library_ = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (library_ != nullptr) {
      query_ = reinterpret_cast<Query*>(::dlsym(library_, "XTestQueryExtension"));
      fakeKey_ = reinterpret_cast<FakeKey*>(::dlsym(library_, "XTestFakeKeyEvent"));
      fakeButton_ = reinterpret_cast<FakeButton*>(::dlsym(library_, "XTestFakeButtonEvent"));
      fakeMotion_ = reinterpret_cast<FakeMotion*>(::dlsym(library_, "XTestFakeMotionEvent"));
    }
  }
  ~XKeyboard() {
    if (display_ != nullptr) XCloseDisplay(display_);
    if (library_ != nullptr) ::dlclose(library_);
  }
  XKeyboard(const XKeyboard&) = delete;
  XKeyboard& operator=(const XKeyboard&) = delete;

  bool available() const {
    int event = 0, error = 0, major = 0, minor = 0;
    return display_ != nullptr && query_ != nullptr && fakeKey_ != nullptr && fakeButton_ != nullptr &&
           fakeMotion_ != nullptr &&
           query_(display_, &event, &error, &major, &minor) != 0;
  }

  // A mapped top-level window titled `title` that belongs to another window (`owned`) or to
  // none; 0 when there is none.
  Window find(const std::string& title, bool owned) {
    Window root = 0, parent = 0, found = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display_, children[i], &attributes) == 0 || attributes.map_state != IsViewable) continue;
      char* name = nullptr;
      const bool titled = XFetchName(display_, children[i], &name) != 0 && name != nullptr && title == name;
      if (name != nullptr) XFree(name);
      Window owner = 0;
      if (titled && (XGetTransientForHint(display_, children[i], &owner) != 0) == owned) found = children[i];
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  // Gives `window` the keyboard focus and presses the key of `symbol` there, with Control
  // held when `control`.
  void press(Window window, KeySym symbol, bool control) { pressWith(window, symbol, control ? XK_Control_L : 0); }

  // As press, with the key `modifier` (XK_Alt_L, XK_Control_L; 0 for none) held.
  void pressWith(Window window, KeySym symbol, KeySym modifier) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    typeWith(symbol, modifier);
  }

  // Presses the key of `symbol` where the keyboard focus is now, with `modifier` held (0: none).
  void typeWith(KeySym symbol, KeySym modifier) {
    const KeyCode code = XKeysymToKeycode(display_, symbol);
    const KeyCode held = modifier != 0 ? XKeysymToKeycode(display_, modifier) : 0;
    if (held != 0) fakeKey_(display_, held, True, 0);
    fakeKey_(display_, code, True, 0);
    fakeKey_(display_, code, False, 0);
    if (held != 0) fakeKey_(display_, held, False, 0);
    XSync(display_, False);
  }

  // Gives `window` the keyboard focus, as a window manager does for the window the user
  // works in.
  void focus(Window window) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
  }

  // Clicks the first mouse button at (`x`, `y`) of `window`; false when the window has gone.
  bool clickIn(Window window, int x, int y) {
    int rootX = 0, rootY = 0;
    Window child = 0;
    if (XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child) == 0)
      return false;
    click(rootX, rootY);
    return true;
  }

  // Moves the pointer to (`x`, `y`) of the screen and presses the first mouse button there, or
  // releases it: a click in two steps, as a person's takes its time between them.
  void press(int x, int y) {
    fakeMotion_(display_, -1, x, y, 0);
    fakeButton_(display_, 1, True, 0);
    XSync(display_, False);
  }
  void release() {
    fakeButton_(display_, 1, False, 0);
    XSync(display_, False);
  }

  // Moves the pointer to (`x`, `y`) of the screen and clicks the first mouse button there.
  void click(int x, int y) {
    fakeMotion_(display_, -1, x, y, 0);
    fakeButton_(display_, 1, True, 0);
    fakeButton_(display_, 1, False, 0);
    XSync(display_, False);
  }

 private:
  using Query = int(Display*, int*, int*, int*, int*);
  using FakeKey = int(Display*, unsigned, int, unsigned long);
  using FakeButton = int(Display*, unsigned, int, unsigned long);
  using FakeMotion = int(Display*, int, int, int, unsigned long);

  Display* display_;
  void* library_ = nullptr;
  Query* query_ = nullptr;
  FakeKey* fakeKey_ = nullptr;
  FakeButton* fakeButton_ = nullptr;
  FakeMotion* fakeMotion_ = nullptr;
};

}  // namespace testsupport
