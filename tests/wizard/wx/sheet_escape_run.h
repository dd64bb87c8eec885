#pragma once
// The preferences sheet's keys after a dialog shown from one of its pages, driven as a person
// does with XTEST clicks and keys (the test plays the window manager's part, which gives the
// keyboard to the window the user works in): the sheet opens on the stop-masses page; Add... is
// clicked, "1000" and Enter are typed in the entry dialog, then Escape in the sheet. Exit
// status 0 when Escape cancelled the sheet with the mass added to the page, 3 when the sheet
// stayed open, 4 when the mass was not added, 5 when a step's window never showed, 77 when
// XTEST is missing. Bounded: at most kTicks ticks of 100 ms.

#include <wx/button.h>
#include <wx/timer.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/application_log.h"
#include "platform/com/runtime.h"
#include "preferences/preference_page_ids.h"
#include "preferences/prop_page_stop_masses.h"
#include "preferences/wizard_preferences.h"
#include "preferences/wizard_prop_sheet.h"
#include "property_sheet_window.h"
#include "sheet_shots.h"
#include "wx_dialog_runner.h"
#include "x_keyboard.h"

namespace wiztest {

class SheetEscapeRun {
 public:
  static constexpr int kTicks = 200;

  explicit SheetEscapeRun(int& result) : result_(result), keys_(std::string(wxGetenv("DISPLAY") ? wxGetenv("DISPLAY") : "")) {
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
    sheet_->attachPreferences(preferences_, wizard::kPageStopMasses, false);
    window_ = new wizard::PropertySheetWindow(nullptr, *sheet_);
    runner_.setParent(window_);
    window_->start();
    window_->Show();
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { step(); });
    timer_.Start(100);
  }
  ~SheetEscapeRun() { CoUninitialize(); }

 private:
  Window sheetWindow() { return keys_.find("Parvex Wizard - Preferences", false); }

  void step() {
    if (++ticks_ > kTicks) return finish(stage_ == kEscaped ? 3 : 5);
    switch (stage_) {
      case kOpen: {
        wxWindow* add = window_->pageView(sheet_->activeIndex()).controlWindow(wizard::PropPageStopMasses::kAdd);
        const Window sheet = sheetWindow();
        if (add == nullptr || !add->IsShownOnScreen() || sheet == 0) return;
        keys_.focus(sheet);
        const wxRect place = add->GetScreenRect();
        keys_.click(place.x + place.width / 2, place.y + place.height / 2);
        stage_ = kAdding;
        return;
      }
      case kAdding: {
        const Window entry = keys_.find("Stop Masses", true);
        if (entry == 0) return;
        keys_.focus(entry);
        for (const KeySym key : {XK_1, XK_0, XK_0, XK_0, XK_Return}) keys_.typeWith(key, 0);
        stage_ = kTyped;
        return;
      }
      case kTyped: {
        if (keys_.find("Stop Masses", true) != 0) return;
        const Window sheet = sheetWindow();
        if (sheet == 0) return;
        // The entry dialog has gone: the window manager gives the keyboard back to the sheet.
        keys_.focus(sheet);
        keys_.typeWith(XK_Escape, 0);
        stage_ = kEscaped;
        return;
      }
      case kEscaped:
        if (!sheet_->ended()) return;
        if (preferences_.activeStopMasses.empty() && addedOnPage()) return finish(sheet_->result() == plat::ui::kResultCancel ? 0 : 3);
        return finish(4);
    }
  }

  bool addedOnPage() {
    const plat::ui::ControlState* list = sheet_->page(sheet_->activeIndex()).findControl(wizard::PropPageStopMasses::kActive);
    if (list == nullptr) return false;
    for (const plat::ui::ListItem& item : list->items)
      if (item.text == L"1000.000") return true;
    return false;
  }

  void finish(int result) {
    timer_.Stop();
    result_ = result;
    if (result != 0) std::fprintf(stderr, "stage %d after %d ticks\n", static_cast<int>(stage_), ticks_);
    window_->Destroy();
  }

  enum Stage { kOpen, kAdding, kTyped, kEscaped };

  int& result_;
  testsupport::XKeyboard keys_;
  wizard::WizardPreferences preferences_;
  RecordingMessageBox box_;
  wizard::WxDialogRunner runner_;
  wizard::WizardContext context_;
  std::unique_ptr<wizard::WizardPropSheet> sheet_;
  wizard::PropertySheetWindow* window_ = nullptr;
  wxTimer timer_;
  Stage stage_ = kOpen;
  int ticks_ = 0;
};

}  // namespace wiztest
