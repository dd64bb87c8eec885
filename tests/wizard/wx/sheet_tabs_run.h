#pragma once
// Every page of the preferences sheet walked with Tab as a person walks it (XTEST keys; the
// test plays the window manager's part, which gives the keyboard to the sheet), on whatever
// screen and at whatever font the display and desktop have: each page is chosen in turn, its
// layout judged (no control cut, no field narrower than its value, no control over another,
// the sheet within the screen), and from its first control Tab is pressed until the focus
// leaves the page; each control the focus reaches must then be in sight: inside the part of
// the page that shows, inside the sheet and the screen. On
// the user page a name of 60 letters is then typed into the name field: the sheet keeps its
// size while one types (it used to widen with every letter).
// `window_shot sheet_tabs FILE` saves the image of the last page as FILE. Exit status 0, 5 when
// a page has a fault or a control reached by Tab is out of sight (each printed), 3 when a page
// could not be chosen or its first control took no focus, 2 when the image could not be saved,
// 77 when XTEST is missing. What a key did is judged once the toolkit has handled the key, where
// the focus landed once the toolkit has drawn frames since. Bounded: at most kStepsMax steps of
// 50 ms, a hang guard.

#include <dlfcn.h>
#include <wx/display.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "drawn_frames.h"
#include "handled_keys.h"
#include "layout_faults.h"
#include "preferences/preference_page_ids.h"
#include "preferences/prop_page_user_id.h"
#include "sheet_keys_run.h"
#include "text_faults.h"
#include "window_screenshot.h"

namespace wiztest {

// The toolkit's widget with the keyboard focus in the top-level `window` (GTK's own word: wx
// tells nothing of a focus on a choice's inner widget); null when none or GTK cannot be asked.
inline void* focusWidget(wxWindow& window) {
  using GetFocus = void*(void* window);
  static GetFocus* const getFocus = reinterpret_cast<GetFocus*>(::dlsym(RTLD_DEFAULT, "gtk_window_get_focus"));
  return getFocus != nullptr && window.GetHandle() != nullptr ? getFocus(window.GetHandle()) : nullptr;
}

namespace sightdetail {

// Whether a control from `start`, `length` long, is in sight along one axis where `shownStart`
// to `shownStart + shown` shows: wholly, or, when it is longer than what shows, from its start
// (in the first quarter of what shows) over all the rest.
inline bool inSight(int start, int length, int shownStart, int shown) {
  if (length <= shown) return start >= shownStart && start + length <= shownStart + shown;
  return start >= shownStart && start <= shownStart + shown / 4 && start + length >= shownStart + shown;
}

}  // namespace sightdetail

// The faults of `control` (a control of the scrolled `page` in the window `sheet`) being out of
// sight: one line when it is not in sight (sightdetail::inSight) in what shows of the page, the
// window and the screen, on the screen as the toolkit has placed them.
inline std::vector<std::string> outOfSightFaults(wxWindow& sheet, wxWindow& page, const wxWindow& control) {
  std::vector<std::string> faults;
  const wxRect at = control.GetScreenRect();
  wxRect shown(page.ClientToScreen(wxPoint(0, 0)), page.GetClientSize());
  shown.Intersect(sheet.GetScreenRect());
  shown.Intersect(wxDisplay(0u).GetGeometry());
  if (!sightdetail::inSight(at.x, at.width, shown.x, shown.width) ||
      !sightdetail::inSight(at.y, at.height, shown.y, shown.height)) {
    faults.push_back(testsupport::describe(&control) + " has the focus out of sight: at " + std::to_string(at.x) + "," +
                     std::to_string(at.y) + " on the screen, the page shows " + std::to_string(shown.x) + "," +
                     std::to_string(shown.y) + " " + std::to_string(shown.width) + "x" + std::to_string(shown.height));
  }
  return faults;
}

class SheetTabsRun : public SheetKeysRun {
 public:
  // The steps leave the toolkit time to draw between them (its drawing waits for the timer).
  static constexpr int kStepsMax = 3000;
  static constexpr int kStepMs = 50;
  // Steps a page waits to be chosen, or the focus to move after a key.
  static constexpr int kWaitMax = 400;
  // Rounds of the toolkit's idle time and frames a control that took the focus is given to be
  // laid out in sight after the key was handled (the page's scroll moves its controls in the
  // next frame's layout); where GDK's frame clock cannot be asked, steps.
  static constexpr int kSettleFrames = 3;
  static constexpr int kSettleMax = 100;

  SheetTabsRun(int& result, const wxString& file) : SheetKeysRun(result, wizard::kPreferencePageOrder[0]), file_(file) {
    if (result_ == 77) return;
    window_->Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
      event.Skip();
      idled_ = true;
    });
    timer_.Start(kStepMs);
  }

 private:
  wizard::PageView& view() { return window_->pageView(page_); }

  void step() override {
    if (++ticks_ > kStepsMax) return end(3, "the walk took too long");
    switch (stage_) {
      case kOpen: {
        const Window sheet = keys_.find(window_->GetTitle().utf8_string(), false);
        if (sheet == 0 || !window_->IsShownOnScreen()) return;
        keys_.focus(sheet);
        stage_ = kChoosing;
        waited_ = 0;
        return;
      }
      case kChoosing:
        return choose();
      case kFocusing:
        // A control that takes no focus (an empty choice is insensitive in GTK): the next.
        if (view().childHolding(focusWidget(*window_)) != first_) return ++waited_ > kWaitMax / 10 ? focusFirst() : void();
        return walk();
      case kWalking:
        // The focus is judged once the toolkit has handled the last Tab (it stays where it is
        // when the Tab did not move it); without word of that, once it moved or a wait is over.
        if (handledKeys_.available() ? handledKeys_.released() == tabReleased_
                                      : focusWidget(*window_) == last_ && ++waited_ <= kWaitMax / 10)
          return;
        return walk();
      case kSettling:
        // Once the toolkit has had idle time and drawn the frame asked for since (each step where
        // GDK's clock cannot be asked).
        if (frames_.available(*window_) && (!idled_ || !frames_.drawn(*window_))) return;
        return walk();
      case kTyping:
        return typed();
    }
  }

  static constexpr std::size_t kTypedLetters = 60;

  // On the user page, once walked: the name field gets the focus and 60 letters are typed.
  bool startTyping() {
    if (sheet_->page(page_).templateId() != wizard::kPageUserId) return false;
    wxWindow* field = view().controlWindow(wizard::PropPageUserID::kName);
    if (field == nullptr) return false;
    sizeBefore_ = window_->GetSize();
    field->SetFocus();
    static_cast<wxTextCtrl*>(field)->SelectAll();
    typedReleased_ = handledKeys_.released();
    for (std::size_t letter = 0; letter < kTypedLetters; ++letter) keys_.typeWith(XK_W, XK_Shift_L);
    waited_ = 0;
    stage_ = kTyping;
    return true;
  }

  void typed() {
    const std::wstring name = sheet_->page(page_).control(wizard::PropPageUserID::kName).text;
    // Judged once the toolkit has handled every key typed (W and Shift released for each letter).
    if (handledKeys_.available() && handledKeys_.released() < typedReleased_ + 2 * kTypedLetters) return;
    if (!handledKeys_.available() && name.size() < kTypedLetters && ++waited_ <= kWaitMax) return;
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    if (name != std::wstring(kTypedLetters, L'W')) {
      report({"the name field holds \"" + wxString(name).utf8_string() + "\" after 60 letters were typed"});
    } else if (window_->GetSize() != sizeBefore_) {
      report({"the sheet went from " + std::to_string(sizeBefore_.x) + "x" + std::to_string(sizeBefore_.y) + " to " +
              std::to_string(window_->GetSize().x) + "x" + std::to_string(window_->GetSize().y) + " as a name was typed"});
    }
    typedDone_ = true;
    nextPage();
  }

  // Chooses page `page_` as a click on its tab does, and once it shows judges its layout and
  // gives the focus to its first control.
  void choose() {
    if (sheet_->activeIndex() != page_ || window_->notebook().GetSelection() != static_cast<int>(page_) || !view().IsShownOnScreen()) {
      if (waited_++ == 0) window_->notebook().SetSelection(static_cast<size_t>(page_));
      if (waited_ > kWaitMax) end(3, "the page could not be chosen");
      return;
    }
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    std::vector<std::string> faults = testsupport::layoutFaults(view());
    for (std::string& fault : fieldValueFaults(view())) faults.push_back(std::move(fault));
    for (std::string& fault : screenFaults(*window_)) faults.push_back(std::move(fault));
    report(faults);
    candidates_.clear();
    for (wxWindow* child : view().GetChildren())
      if (child->IsShown() && child->IsEnabled() && child->AcceptsFocusFromKeyboard()) candidates_.push_back(child);
    seen_.clear();
    focusFirst();
  }

  // Gives the focus to the next control of the page that may take it, where the walk starts.
  void focusFirst() {
    if (candidates_.empty()) {
      if (seen_.empty()) report({"no control of the page takes the focus"});
      return nextPage();
    }
    first_ = candidates_.front();
    candidates_.erase(candidates_.begin());
    first_->SetFocus();
    last_ = nullptr;
    waited_ = 0;
    stage_ = kFocusing;
  }

  // The focus where the last key left it: judged when it is on the page, and Tab pressed again
  // until it leaves the page or comes back to a control it reached before.
  void walk() {
    void* const focus = focusWidget(*window_);
    wxWindow* const control = view().childHolding(focus);
    if (control == nullptr || seen_.count(control) != 0) return nextPage();
    // The page scrolls as the toolkit moves the focus; its controls take their new places in the
    // toolkit's next frame: judged once kSettleFrames frames were drawn since.
    const std::vector<std::string> faults = outOfSightFaults(*window_, view(), *control);
    if (!faults.empty() && (frames_.available(*window_) ? settling_ < kSettleFrames : settling_ < kSettleMax)) {
      ++settling_;
      if (frames_.available(*window_)) frames_.request(*window_);
      idled_ = false;
      wxWakeUpIdle();
      stage_ = kSettling;
      return;
    }
    settling_ = 0;
    seen_.insert(control);
    report(faults);
    last_ = focus;
    waited_ = 0;
    stage_ = kWalking;
    tabReleased_ = handledKeys_.released();
    keys_.typeWith(XK_Tab, 0);
  }

  void nextPage() {
    if (!typedDone_ && startTyping()) return;
    typedDone_ = false;
    std::printf("page %d: %zu controls reached by Tab\n", page_, seen_.size());
    if (++page_ == static_cast<int>(window_->notebook().GetPageCount())) {
      while (wxTheApp->Pending()) wxTheApp->Dispatch();
      if (!testsupport::saveScreenshot(*window_, file_)) return end(2, "the image could not be saved");
      return end(faulty_ ? 5 : 0, faulty_ ? "faults" : "");
    }
    stage_ = kChoosing;
    waited_ = 0;
  }

  void report(const std::vector<std::string>& faults) {
    for (const std::string& fault : faults) std::fprintf(stderr, "page %d: %s\n", page_, fault.c_str());
    faulty_ = faulty_ || !faults.empty();
  }

  void end(int result, const char* why) {
    if (result != 0) std::fprintf(stderr, "page %d: %s\n", page_, why);
    finish(result, stage_);
  }

  enum Stage { kOpen, kChoosing, kFocusing, kWalking, kSettling, kTyping };

  wxString file_;
  Stage stage_ = kOpen;
  int page_ = 0;
  int waited_ = 0;
  int settling_ = 0;  // the rounds (or steps) waited for the focused control to be in sight
  bool idled_ = false;  // whether wx has had idle time since the last round began
  bool faulty_ = false;
  bool typedDone_ = false;
  wxSize sizeBefore_;
  wxWindow* first_ = nullptr;
  void* last_ = nullptr;  // the toolkit's widget the focus was on when Tab was last pressed
  HandledKeys handledKeys_;
  DrawnFrames frames_;
  unsigned long tabReleased_ = 0;    // the key releases handled when Tab was last pressed
  unsigned long typedReleased_ = 0;  // the key releases handled when the name was typed
  std::set<wxWindow*> seen_;
  std::vector<wxWindow*> candidates_;  // the page's controls that may take the focus, not tried yet
};

}  // namespace wiztest
