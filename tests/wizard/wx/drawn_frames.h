#pragma once
// The frames GDK's frame clock has drawn a top-level window in, for runs that judge where the
// toolkit placed a control once it has laid it out: a scroll moves a page's controls on the
// screen in the layout of the toolkit's next frame, and a loaded machine may draw that frame
// late. A frame's phases run at once in the toolkit's loop, so a frame begun after request()
// has also been laid out when drawn() says so. The functions are looked up in the GTK library
// wxWidgets has loaded; `available()` is false where one is missing or the window has no clock.

#include <dlfcn.h>
#include <wx/window.h>

#include <cstdint>

namespace wiztest {

class DrawnFrames {
 public:
  // Each call names the top-level window.
  bool available(const wxWindow& window) const { return clock(window) != nullptr; }

  // Asks the toolkit for a frame that lays the window out; drawn() tells once one was drawn.
  void request(const wxWindow& window) {
    void* const frameClock = clock(window);
    if (frameClock == nullptr) return;
    requested_ = counter_(frameClock);
    requestPhase_(frameClock, kLayoutPhase);
  }

  // Whether a frame has begun, and so ended, since request().
  bool drawn(const wxWindow& window) const {
    void* const frameClock = clock(window);
    return frameClock == nullptr || counter_(frameClock) > requested_;
  }

 private:
  using ClockOf = void*(void* widget);
  using Counter = std::int64_t(void* clock);
  using RequestPhase = void(void* clock, int phase);
  static constexpr int kLayoutPhase = 1 << 3;  // GDK_FRAME_CLOCK_PHASE_LAYOUT

  void* clock(const wxWindow& window) const {
    if (clockOf_ == nullptr || counter_ == nullptr || requestPhase_ == nullptr) return nullptr;
    return window.GetHandle() != nullptr ? clockOf_(window.GetHandle()) : nullptr;
  }

  std::int64_t requested_ = 0;
  ClockOf* const clockOf_ = reinterpret_cast<ClockOf*>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_frame_clock"));
  Counter* const counter_ = reinterpret_cast<Counter*>(::dlsym(RTLD_DEFAULT, "gdk_frame_clock_get_frame_counter"));
  RequestPhase* const requestPhase_ =
      reinterpret_cast<RequestPhase*>(::dlsym(RTLD_DEFAULT, "gdk_frame_clock_request_phase"));
};

}  // namespace wiztest
