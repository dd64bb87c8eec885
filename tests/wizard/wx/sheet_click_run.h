#pragma once
// A click on a control of the preferences sheet that only partly shows, made as a person makes
// it (XTEST; the test plays the window manager's part, which gives the keyboard to the sheet):
// the sheet opens on the server page; the page is scrolled so that the "HTTP/1.0" radio button
// shows only in part at the bottom of the page (as it does at Sans 20 on 640x480); the button is
// pressed in the middle of what shows of it, and released once the press has moved the focus to
// it. Exit status 0 when the
// click checked the radio button and the page stayed where it was under the pointer between
// the press and the release, 4 when the click was lost, 6 when the page moved under the pointer
// (the click then acts on whatever the pointer is over after the move: at Sans 20 on 640x480 the
// focus moved the page 20 px between the press and the release), 3 when the page could
// not be scrolled so that the button shows in part (the screen and font give it room), 5 when
// a step's window never showed, 77 when XTEST is missing. Bounded: at most kTicks ticks of 100 ms.

#include <wx/display.h>
#include <wx/radiobut.h>

#include <algorithm>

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

  wxPoint viewStart() {
    wxPoint start;
    page().GetViewStart(&start.x, &start.y);
    return start;
  }

  void step() override {
    if (++ticks_ > kTicks) return finish(5, stage_);
    auto* radio = dynamic_cast<wxRadioButton*>(pageControl(wizard::PropPageParvexServer::kHttp10));
    switch (stage_) {
      case kOpen: {
        if (radio == nullptr || !radio->IsShownOnScreen() || sheetWindow() == 0) return;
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
        stage_ = kScrolled;
        return;
      }
      case kScrolled: {
        const wxRect at = radio->GetScreenRect();
        const wxRect shown = shownPage();
        wxRect seen = at;
        seen.Intersect(shown);
        if (seen.IsEmpty() || seen == at) return finish(3, stage_);
        keys_.focus(sheetWindow());
        before_ = viewStart();
        keys_.press(seen.x + std::min(seen.width / 2, 8), seen.y + seen.height / 2);
        stage_ = kPressed;
        return;
      }
      case kPressed:
        // The press has been handled once the focus is on the button: released then.
        if (!wizard::widgetWithin(focusWidget(*window_), *radio)) return;
        moved_ = viewStart() != before_;
        keys_.release();
        stage_ = kReleased;
        return;
      case kReleased:
        if (radio->GetValue()) return finish(moved_ ? 6 : 0, stage_);
        if (++waited_ > 20) return finish(moved_ ? 6 : 4, stage_);
        return;
    }
  }

  enum Stage { kOpen, kScrolled, kPressed, kReleased };

  Stage stage_ = kOpen;
  wxPoint before_;
  bool moved_ = false;
  int waited_ = 0;
};

}  // namespace wiztest
