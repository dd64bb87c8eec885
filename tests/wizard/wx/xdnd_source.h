#pragma once
// A file manager's drag, for the program tests: drops a text/uri-list on a program's top-level
// window through the XDND protocol (version 5), as a file manager does when a person drags files
// onto it. It takes the XdndSelection, sends XdndEnter, XdndPosition (at a point of the screen)
// and XdndDrop to the window, answers the target's SelectionRequest with the list, and waits
// for XdndFinished; or drags (hover) and goes away unannounced (vanish). Every wait looks at
// the display's events for a bounded time; a step that does not come ends the drop with the
// reason in `why()`.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class XdndSource {
 public:
  explicit XdndSource(const std::string& displayName) : display_(XOpenDisplay(displayName.c_str())) {
    if (display_ == nullptr) return;
    // The target may go while the drop runs: an error about its window is no failure of the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const auto atom = [this](const char* name) { return XInternAtom(display_, name, False); };
    aware_ = atom("XdndAware");
    selection_ = atom("XdndSelection");
    enter_ = atom("XdndEnter");
    position_ = atom("XdndPosition");
    status_ = atom("XdndStatus");
    drop_ = atom("XdndDrop");
    leave_ = atom("XdndLeave");
    finished_ = atom("XdndFinished");
    copy_ = atom("XdndActionCopy");
    typeList_ = atom("XdndTypeList");
    uriList_ = atom("text/uri-list");
    targets_ = atom("TARGETS");
    // The source's own window: never mapped, it owns the selection and takes the answers.
    source_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display_, source_, PropertyChangeMask);
    XChangeProperty(display_, source_, typeList_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&uriList_), 1);
  }
  ~XdndSource() {
    if (display_ == nullptr) return;
    if (source_ != 0) XDestroyWindow(display_, source_);
    XCloseDisplay(display_);
  }
  XdndSource(const XdndSource&) = delete;
  XdndSource& operator=(const XdndSource&) = delete;

  bool available() const { return display_ != nullptr; }
  const std::string& why() const { return why_; }
  // Whether the target accepted the drop (XdndFinished's flag), and how often it asked for the list.
  bool accepted() const { return accepted_; }
  int requests() const { return requests_; }

  // Drops `uriList` (URIs, each line ended by CR LF) on the middle of the top-level window
  // `target`; true once the target has finished the drop (accepted or not).
  bool drop(Window target, const std::string& uriList) {
    accepted_ = false;
    requests_ = 0;
    int rootX = 0, rootY = 0;
    Time time = CurrentTime;
    if (!enter(target, rootX, rootY, time)) return false;
    // The files are held over the window until it takes them, as a person holds them over a
    // window that is busy (the wizard's windows take nothing while one of its dialogs runs): each
    // position waits for the window's answer, and the next one goes after a pause of the
    // pointer, within 90 s in all.
    XEvent answer{};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    bool taken = false;
    int positions = 0;
    while (!taken && positions < kPositionsMax && std::chrono::steady_clock::now() < end) {
      if (positions++ > 0) pause(std::chrono::milliseconds(500), uriList);
      send(target, position_,
           {static_cast<long>(source_), 0, (static_cast<long>(rootX) << 16) | (rootY & 0xFFFF), static_cast<long>(time),
            static_cast<long>(copy_)});
      if (!next([&](const XEvent& event) { return isMessage(event, status_); }, answer, uriList))
        return fail("no XdndStatus came within 60 s", target);
      taken = (answer.xclient.data.l[1] & 1) != 0;
    }
    if (!taken)
      return fail("the window refused the drag for 90 s (XdndStatus, " + std::to_string(positions) + " positions)", target);
    send(target, drop_, {static_cast<long>(source_), 0, static_cast<long>(time), 0, 0});
    if (!next([&](const XEvent& event) { return isMessage(event, finished_); }, answer, uriList))
      return fail("no XdndFinished came within 60 s");
    accepted_ = (answer.xclient.data.l[1] & 1) != 0;
    XSetSelectionOwner(display_, selection_, None, time);
    XFlush(display_);
    return true;
  }

  // Drags the list over the middle of `target` until the window has answered a position (it
  // shows the drag); true once it has.
  bool hover(Window target) {
    if (!enter(target, hoverX_, hoverY_, hoverTime_)) return false;
    hoverTarget_ = target;
    return move();
  }

  // The pointer moves over the window again (a window that was busy takes the drag only then);
  // true once the window has answered.
  bool move() {
    send(hoverTarget_, position_,
         {static_cast<long>(source_), 0, (static_cast<long>(hoverX_) << 16) | (hoverY_ & 0xFFFF),
          static_cast<long>(hoverTime_), static_cast<long>(copy_)});
    XEvent answer{};
    if (!next([&](const XEvent& event) { return isMessage(event, status_); }, answer, std::string()))
      return fail("no XdndStatus came within 60 s");
    return true;
  }

  // Goes away without XdndLeave, as a file manager that crashes: its window, which owns the
  // XdndSelection, is destroyed.
  void vanish() {
    if (display_ == nullptr || source_ == 0) return;
    XDestroyWindow(display_, source_);
    XSync(display_, False);
    source_ = 0;
  }

 private:
  // Takes the XdndSelection and sends XdndEnter to `target` once it takes drops; the point of
  // its middle on the screen and the time the selection was taken with.
  bool enter(Window target, int& rootX, int& rootY, Time& time) {
    if (display_ == nullptr || source_ == 0) return fail("no display");
    const long version = awareVersion(target);
    if (version < 3) return fail("the window takes no drops (no XdndAware of version 3 or later within 60 s)");
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, target, &attributes) == 0) return fail("the window has gone");
    Window child = 0;
    XTranslateCoordinates(display_, target, DefaultRootWindow(display_), attributes.width / 2, attributes.height / 2,
                          &rootX, &rootY, &child);
    time = serverTime();
    if (time == CurrentTime) return fail("the display gave no time");
    XSetSelectionOwner(display_, selection_, source_, time);
    if (XGetSelectionOwner(display_, selection_) != source_) return fail("the XdndSelection could not be taken");
    send(target, enter_, {static_cast<long>(source_), std::min(version, 5L) << 24, static_cast<long>(uriList_), 0, 0});
    return true;
  }

  bool fail(const std::string& why, Window leaveTarget = 0) {
    why_ = why;
    if (leaveTarget != 0) send(leaveTarget, leave_, {static_cast<long>(source_), 0, 0, 0, 0});
    return false;
  }

  // The XDND version the window takes, once it has said so (XdndAware) within 60 s; 0 when not.
  long awareVersion(Window target) {
    XSelectInput(display_, target, PropertyChangeMask);
    const auto version = [&] {
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      long given = 0;
      if (XGetWindowProperty(display_, target, aware_, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data) ==
              Success &&
          data != nullptr && count == 1 && format == 32)
        given = static_cast<long>(*reinterpret_cast<Atom*>(data));
      if (data != nullptr) XFree(data);
      return given;
    };
    long given = version();
    XEvent event{};
    const auto isAware = [&](const XEvent& e) {
      return e.type == PropertyNotify && e.xproperty.window == target && e.xproperty.atom == aware_;
    };
    if (given == 0 && next(isAware, event, std::string())) given = version();
    XSelectInput(display_, target, NoEventMask);
    return given;
  }

  // The server's time now: a change of a property of the source's own window tells it.
  Time serverTime() {
    XChangeProperty(display_, source_, typeList_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&uriList_), 1);
    XEvent event{};
    const auto isChange = [this](const XEvent& e) { return e.type == PropertyNotify && e.xproperty.window == source_; };
    return next(isChange, event, std::string()) ? event.xproperty.time : CurrentTime;
  }

  void send(Window target, Atom type, const std::array<long, 5>& values) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display_;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = values[i];
    XSendEvent(display_, target, False, NoEventMask, &event);
    XFlush(display_);
  }

  bool isMessage(const XEvent& event, Atom type) const {
    return event.type == ClientMessage && event.xclient.window == source_ && event.xclient.message_type == type;
  }

  // Answers a request for the selection: the list as text/uri-list, the one target for
  // TARGETS, nothing for any other.
  void answer(const XSelectionRequestEvent& request, const std::string& uriList) {
    XEvent notify{};
    notify.xselection.type = SelectionNotify;
    notify.xselection.display = display_;
    notify.xselection.requestor = request.requestor;
    notify.xselection.selection = request.selection;
    notify.xselection.target = request.target;
    notify.xselection.time = request.time;
    notify.xselection.property = None;
    const Atom property = request.property != None ? request.property : request.target;
    if (request.selection == selection_ && request.target == uriList_) {
      ++requests_;
      XChangeProperty(display_, request.requestor, property, uriList_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(uriList.data()), static_cast<int>(uriList.size()));
      notify.xselection.property = property;
    } else if (request.selection == selection_ && request.target == targets_) {
      const Atom offered[] = {targets_, uriList_};
      XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 2);
      notify.xselection.property = property;
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, &notify);
    XFlush(display_);
  }

  // A pause of the pointer: events that come meanwhile are handled, none is waited for.
  void pause(std::chrono::milliseconds length, const std::string& uriList) {
    XEvent ignored{};
    const auto end = std::chrono::steady_clock::now() + length;
    next([&](const XEvent&) { return std::chrono::steady_clock::now() >= end; }, ignored, uriList, length);
  }

  // The next event that `wanted` takes, within 60 s, answering the requests for the selection
  // meanwhile; false when none came.
  bool next(const std::function<bool(const XEvent&)>& wanted, XEvent& found, const std::string& uriList,
            std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    XFlush(display_);
    while (std::chrono::steady_clock::now() < end) {
      while (XPending(display_) > 0) {
        XEvent event{};
        XNextEvent(display_, &event);
        if (event.type == SelectionRequest) answer(event.xselectionrequest, uriList);
        if (wanted(event)) {
          found = event;
          return true;
        }
      }
      pollfd ready{ConnectionNumber(display_), POLLIN, 0};
      ::poll(&ready, 1, 200);
    }
    return false;
  }

  static constexpr int kPositionsMax = 180;

  Display* display_;
  Window source_ = 0;
  Atom aware_ = None, selection_ = None, enter_ = None, position_ = None, status_ = None, drop_ = None, leave_ = None,
       finished_ = None, copy_ = None, typeList_ = None, uriList_ = None, targets_ = None;
  std::string why_;
  Window hoverTarget_ = 0;
  int hoverX_ = 0, hoverY_ = 0;
  Time hoverTime_ = CurrentTime;
  bool accepted_ = false;
  int requests_ = 0;
};

// The text/uri-list of local `paths` (the file system's bytes) as a file manager gives it:
// "file://" and the path with every byte but the unreserved ones and "/" percent-encoded, each
// line ended by CR LF.
inline std::string fileUriList(const std::vector<std::string>& paths) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string list;
  for (const std::string& path : paths) {
    list += "file://";
    for (const unsigned char c : path) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                         c == '-' || c == '.' || c == '_' || c == '~';
      if (plain) {
        list += static_cast<char>(c);
      } else {
        list += '%';
        list += kHex[c >> 4];
        list += kHex[c & 15];
      }
    }
    list += "\r\n";
  }
  return list;
}

}  // namespace testsupport
