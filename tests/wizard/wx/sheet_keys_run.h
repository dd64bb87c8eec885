#pragma once
// The preferences sheet on the display named by DISPLAY, for runs that drive it as a person does
// with XTEST keys and clicks: the default preferences, a context with a log, a recording message
// box and a dialog runner for the dialogs its pages open, the sheet opened on one page and shown,
// and a timer that calls the run's step() every 100 ms. The result is 77 when XTEST is missing
// (then nothing is shown).

#include <wx/timer.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/application_log.h"
#include "platform/com/runtime.h"
#include "preferences/wizard_preferences.h"
#include "preferences/wizard_prop_sheet.h"
#include "property_sheet_window.h"
#include "sheet_shots.h"
#include "wx_dialog_runner.h"
#include "x_keyboard.h"

namespace wiztest {

inline std::string displayName() { return wxGetenv("DISPLAY") ? std::string(wxGetenv("DISPLAY")) : std::string(); }

class SheetKeysRun {
 public:
  static constexpr int kTicks = 200;

  SheetKeysRun(const SheetKeysRun&) = delete;
  SheetKeysRun& operator=(const SheetKeysRun&) = delete;
  virtual ~SheetKeysRun() { CoUninitialize(); }

 protected:
  SheetKeysRun(int& result, int page) : result_(result), keys_(displayName()) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (!keys_.available()) {
      result_ = 77;
      return;
    }
    preferences_.setDefaults(wizard::kGroupAll);
    context_.log = std::make_shared<wizard::ApplicationLog>();
    context_.ui.messageBox = &box_;
    context_.ui.dialogs = &runner_;
    context_.ui.mainWindow = true;
    sheet_ = std::make_unique<wizard::WizardPropSheet>(context_);
    sheet_->attachPreferences(preferences_, page, false);
    window_ = new wizard::PropertySheetWindow(nullptr, *sheet_);
    runner_.setParent(window_);
    window_->start();
    window_->Show();
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { step(); });
    timer_.Start(100);
  }

  // One tick of the run; the first comes 100 ms after the sheet was shown.
  virtual void step() = 0;

  // The control `id` of the sheet's active page; null when the page has none.
  wxWindow* pageControl(int id) { return window_->pageView(sheet_->activeIndex()).controlWindow(id); }

  // Clicks the middle of `control` on the screen.
  void click(const wxWindow& control) {
    const wxRect place = control.GetScreenRect();
    keys_.click(place.x + place.width / 2, place.y + place.height / 2);
  }

  // Ends the run with `result` and closes the sheet; a result other than 0 prints `stage`.
  void finish(int result, int stage) {
    timer_.Stop();
    result_ = result;
    if (result != 0) std::fprintf(stderr, "stage %d after %d ticks\n", stage, ticks_);
    window_->Destroy();
  }

  int& result_;
  testsupport::XKeyboard keys_;
  wizard::WizardPreferences preferences_;
  RecordingMessageBox box_;
  wizard::WxDialogRunner runner_;
  wizard::WizardContext context_;
  std::unique_ptr<wizard::WizardPropSheet> sheet_;
  wizard::PropertySheetWindow* window_ = nullptr;
  wxTimer timer_;
  int ticks_ = 0;
};

}  // namespace wiztest
