#pragma once
// A page of the preferences sheet laid out anew while it is scrolled: the sheet opens on the
// server page, the page is scrolled as far as it goes both ways, and its controls' font is made
// `scale` times as large, so that the page lays its controls out again (smaller: the page may
// need less room than it has, and its scroll go back). The page is then scrolled back to its
// start: a control laid out while the page was scrolled must lie in the page's whole area, where
// the layout put it (it used to be put where it would be unscrolled, as far off as the page was
// scrolled). Exit status 0 when every control does, 6 when one does not (each printed), 5 when a
// control of the relaid page is cut or lies over another, 3 when the page had no room to scroll (the
// screen and font give it room), 77 when XTEST is missing. Each stage waits for the toolkit's
// word (a frame drawn after the scroll); bounded at kTicks ticks, a hang guard.

#include <wx/display.h>

#include <cstdio>
#include <string>
#include <vector>

#include "drawn_frames.h"
#include "layout_faults.h"
#include "preferences/preference_page_ids.h"
#include "sheet_keys_run.h"

namespace wiztest {

class SheetRelayoutRun : public SheetKeysRun {
 public:
  SheetRelayoutRun(int& result, double scale) : SheetKeysRun(result, wizard::kPageServer), scale_(scale) {}

 private:
  wizard::PageView& page() { return window_->pageView(sheet_->activeIndex()); }

  wxPoint origin() {
    int x = 0;
    int y = 0;
    int unitX = 0;
    int unitY = 0;
    page().GetViewStart(&x, &y);
    page().GetScrollPixelsPerUnit(&unitX, &unitY);
    return wxPoint(x * unitX, y * unitY);
  }

  void step() override {
    if (++ticks_ > kTicks) return finish(5, stage_);
    if (stage_ != kOpen && !frames_.drawn(*window_)) return;
    switch (stage_) {
      case kOpen:
        if (!page().IsShownOnScreen() || !frames_.available(*window_)) return;
        page().Scroll(10000, 10000);
        if (origin() == wxPoint(0, 0)) return finish(3, stage_);
        frames_.request(*window_);
        stage_ = kScrolled;
        return;
      case kScrolled:
        for (wxWindow* child : page().GetChildren()) {
          wxFont font = child->GetFont();
          font.SetFractionalPointSize(font.GetFractionalPointSize() * scale_);
          child->SetFont(font);
        }
        frames_.request(*window_);
        stage_ = kFont;
        return;
      case kFont:
        // The toolkit measures a control at its new font once it has drawn it so.
        page().sync();
        frames_.request(*window_);
        stage_ = kRelaid;
        return;
      case kRelaid:
        page().Scroll(0, 0);
        frames_.request(*window_);
        stage_ = kBack;
        return;
      case kBack: {
        // Every control in the page's whole area, and the layout judged where the page shows
        // from its start (a scrolled page's controls reach outside what shows).
        const wxRect whole(wxPoint(0, 0), page().GetVirtualSize());
        bool outside = origin() != wxPoint(0, 0);
        for (wxWindow* child : page().GetChildren()) {
          if (!child->IsShown() || whole.Contains(child->GetRect())) continue;
          std::fprintf(stderr, "%s lies outside the page's whole area %dx%d\n", testsupport::describe(child).c_str(),
                       whole.width, whole.height);
          outside = true;
        }
        const std::vector<std::string> faults = testsupport::layoutFaults(page());
        for (const std::string& fault : faults) std::fprintf(stderr, "%s\n", fault.c_str());
        return finish(outside ? 6 : !faults.empty() ? 5 : 0, stage_);
      }
    }
  }

  enum Stage { kOpen, kScrolled, kFont, kRelaid, kBack };

  double scale_;
  Stage stage_ = kOpen;
  DrawnFrames frames_;
};

}  // namespace wiztest
