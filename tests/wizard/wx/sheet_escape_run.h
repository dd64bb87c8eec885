#pragma once
// The preferences sheet's keys after a dialog shown from one of its pages, driven as a person
// does with XTEST clicks and keys (the test plays the window manager's part, which gives the
// keyboard to the window the user works in): the sheet opens on the stop-masses page; Add... is
// clicked, "1000" and Enter are typed in the entry dialog, then Escape in the sheet. Exit
// status 0 when Escape cancelled the sheet with the mass added to the page, 3 when the sheet
// stayed open, 4 when the mass was not added, 5 when a step's window never showed, 77 when
// XTEST is missing. Bounded: at most kTicks ticks of 100 ms.

#include <wx/button.h>

#include "preferences/preference_page_ids.h"
#include "preferences/prop_page_stop_masses.h"
#include "sheet_keys_run.h"

namespace wiztest {

class SheetEscapeRun : public SheetKeysRun {
 public:
  explicit SheetEscapeRun(int& result) : SheetKeysRun(result, wizard::kPageStopMasses) {}

 private:
  Window sheetWindow() { return keys_.find("Parvex Wizard - Preferences", false); }

  void step() override {
    if (++ticks_ > kTicks) return finish(stage_ == kEscaped ? 3 : 5, stage_);
    switch (stage_) {
      case kOpen: {
        wxWindow* add = pageControl(wizard::PropPageStopMasses::kAdd);
        const Window sheet = sheetWindow();
        if (add == nullptr || !add->IsShownOnScreen() || sheet == 0) return;
        keys_.focus(sheet);
        click(*add);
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
        if (preferences_.activeStopMasses.empty() && addedOnPage()) return finish(sheet_->result() == plat::ui::kResultCancel ? 0 : 3, stage_);
        return finish(4, stage_);
    }
  }

  bool addedOnPage() {
    const plat::ui::ControlState* list = sheet_->page(sheet_->activeIndex()).findControl(wizard::PropPageStopMasses::kActive);
    if (list == nullptr) return false;
    for (const plat::ui::ListItem& item : list->items)
      if (item.text == L"1000.000") return true;
    return false;
  }

  enum Stage { kOpen, kAdding, kTyped, kEscaped };

  Stage stage_ = kOpen;
};

}  // namespace wiztest
