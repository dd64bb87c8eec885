#pragma once
// A click on a control of the preferences sheet that only partly shows, made as a person makes
// it (XTEST; the test plays the window manager's part, which gives the keyboard to the sheet):
// the sheet opens on the server page; the page is scrolled so that the "HTTP/1.0" radio button
// shows only in part at the bottom of the page (as it does at Sans 20 on 640x480); the button is
// pressed in the middle of what shows of it, and released once the press has moved the focus to
// it. The page has scroll bars beside it, not GTK's overlay bars (which grow over its bottom
// edge as the pointer comes near). The outcome is taken once the toolkit has handled the release. Exit status 0 when the
// click checked the radio button and neither the page nor the button moved under the pointer
// between the press and the release, 4 when the click was lost, 6 when the page or the button
// moved under the pointer (the click then acts on whatever the pointer is over after the move:
// at Sans 20 on 640x480 the focus moved the page 20 px between the press and the release, and
// the page's layout after the press put its controls back where they are when it is not
// scrolled), 3 when the page could not be scrolled so that the button
// shows in part (the screen and font give it room), 5 when a step's window never showed or an
// outcome never came, 77 when XTEST is missing. Bounded: at most kTicks ticks of 100 ms, a hang
// guard far above any real wait.

#include <wx/display.h>
#include <wx/radiobut.h>

#include <dlfcn.h>

#include <algorithm>

#include "drawn_frames.h"
#include "preferences/preference_page_ids.h"
#include "native_dialog.h"
#include "preferences/prop_page_parvex_server.h"
#include "sheet_tabs_run.h"

namespace wiztest {

class SheetClickRun : public SheetKeysRun {
 public:
  explicit SheetClickRun(int& result) : SheetKeysRun(result, wizard::kPageServer) {}

 private:
  Window sheetWindow() { return keys_.find("Parvex Wizard - Preferences", false); }

  wizard::PageView& page() { return window_->pageView(sheet_->activeIndex()); }

  // What shows of the page on the screen: its client area as its parents clip it.
  wxRect shownPage() {
    wxRect shown(page().ClientToScreen(wxPoint(0, 0)), page().GetClientSize());
    for (wxWindow* parent = page().GetParent(); parent != nullptr; parent = parent->GetParent())
      shown.Intersect(wxRect(parent->ClientToScreen(wxPoint(0, 0)), parent->GetClientSize()));
    shown.Intersect(wxDisplay(0u).GetGeometry());
    return shown;
  }

  // Whether a scroll bar of the page lies over the page's client area (GTK's overlay bars), as
  // the toolkit has allocated them.
  bool scrollBarOverPage() {
    using Bar = void*(void* scrolled);
    using Translate = int(void* from, void* to, int x, int y, int* toX, int* toY);
    using Extent = int(void* widget);
    static Bar* const bars[] = {reinterpret_cast<Bar*>(::dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_hscrollbar")),
                                reinterpret_cast<Bar*>(::dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_vscrollbar"))};
    static Translate* const translate = reinterpret_cast<Translate*>(::dlsym(RTLD_DEFAULT, "gtk_widget_translate_coordinates"));
    static Extent* const width = reinterpret_cast<Extent*>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
    static Extent* const height = reinterpret_cast<Extent*>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_height"));
    void* const scrolled = page().GetHandle();
    if (translate == nullptr || width == nullptr || height == nullptr || scrolled == nullptr) return false;
    const wxPoint origin = page().GetScreenPosition();
    const wxRect client(page().ClientToScreen(wxPoint(0, 0)), page().GetClientSize());
    for (Bar* bar : bars) {
      void* const widget = bar != nullptr ? bar(scrolled) : nullptr;
      int x = 0;
      int y = 0;
      if (widget == nullptr || translate(widget, scrolled, 0, 0, &x, &y) == 0) continue;
      if (client.Intersects(wxRect(origin.x + x, origin.y + y, width(widget), height(widget)))) return true;
    }
    return false;
  }

  wxPoint viewStart() {
    wxPoint start;
    page().GetViewStart(&start.x, &start.y);
    return start;
  }

  void step() override {
    if (++ticks_ > kTicks) return finish(5, stage_);
    auto* radio = dynamic_cast<wxRadioButton*>(pageControl(wizard::PropPageParvexServer::kHttp10));
    if (radio != nullptr && !watching_) {
      // The toolkit's word that it has handled the release (it checks the button in the same
      // handling, after this).
      radio->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
        event.Skip();
        released_ = true;
      });
      watching_ = true;
    }
    switch (stage_) {
      case kBars: {
        // GTK's overlay scroll bars grow over the page's bottom edge as the pointer comes near,
        // even between a press and its release, and the release then misses the button under
        // them: the page is given scroll bars beside it, so that what shows of it is its client
        // area, once the toolkit has laid it out so.
        if (radio == nullptr || !radio->IsShownOnScreen() || sheetWindow() == 0) return;
        using SetOverlay = void(void* scrolled, int overlay);
        static SetOverlay* const setOverlay =
            reinterpret_cast<SetOverlay*>(::dlsym(RTLD_DEFAULT, "gtk_scrolled_window_set_overlay_scrolling"));
        if (setOverlay != nullptr && page().GetHandle() != nullptr) setOverlay(page().GetHandle(), 0);
        stage_ = kOpen;
        return;
      }
      case kOpen: {
        if (scrollBarOverPage()) return;
        // The button's top a few rows above the bottom of what shows of the page.
        int unitX = 0;
        int unitY = 0;
        page().GetScrollPixelsPerUnit(&unitX, &unitY);
        if (unitY <= 0) return finish(3, stage_);
        const wxRect at = radio->GetScreenRect();
        const wxRect shown = shownPage();
        const int origin = viewStart().y * unitY;
        const int wanted = origin + (at.y - shown.y) - (shown.height - at.height / 2);
        page().Scroll(-1, std::max(wanted, 0) / unitY + (wanted > 0 && wanted % unitY != 0 ? 1 : 0));
        // The scroll moves the button on the screen in the layout of the toolkit's next frame.
        frames_.request(*window_);
        stage_ = kScrolled;
        return;
      }
      case kScrolled: {
        if (!frames_.drawn(*window_)) return;
        const wxRect at = radio->GetScreenRect();
        const wxRect shown = shownPage();
        wxRect seen = at;
        seen.Intersect(shown);
        if (seen.IsEmpty() || seen == at) return finish(3, stage_);
        keys_.focus(sheetWindow());
        before_ = viewStart();
        pressedAt_ = at;
        keys_.press(seen.x + std::min(seen.width / 2, 8), seen.y + seen.height / 2);
        stage_ = kPressed;
        return;
      }
      case kPressed:
        // The press has been handled once the focus is on the button: released then.
        if (!wizard::widgetWithin(focusWidget(*window_), *radio)) return;
        moved_ = viewStart() != before_ || radio->GetScreenRect() != pressedAt_;
        keys_.release();
        stage_ = kReleased;
        return;
      case kReleased:
        // Once the release has been handled, whatever the wait: the click took or was lost.
        if (!released_) return;
        return finish(moved_ ? 6 : radio->GetValue() ? 0 : 4, stage_);
    }
  }

  enum Stage { kBars, kOpen, kScrolled, kPressed, kReleased };

  Stage stage_ = kBars;
  wxPoint before_;
  DrawnFrames frames_;
  wxRect pressedAt_;  // the button on the screen when it was pressed
  bool moved_ = false;
  bool watching_ = false;
  bool released_ = false;
};

}  // namespace wiztest
