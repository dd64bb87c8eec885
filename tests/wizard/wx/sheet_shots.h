#pragma once
// The preferences sheet on the screen, over the preferences of the registry that
// HALVORN_REGISTRY_DIR names (the engine registered there or not):
// - "preferences": the sheet opens on the server page (or the page `startPage` names); the
//   shot is saved once that page has been painted. Exit status 0, 3 when another tab is
//   shown, 5 when a control of the page is cut (a field narrower than its value among them),
//   lies over another or crosses a group's border, or the sheet or its buttons reach outside the
//   screen's work area,
//   6 when not every tab's caption can be seen (each fault printed on standard error).
// - "refusal": the sheet opens on the data transformation page; "0" is typed into its first
//   field and the user chooses the next tab. The page refuses: status 0 when its tab stays,
//   the focus is on that field and a message was shown; 3 when the tab changed, 4 when the
//   focus is elsewhere, 5 when no message was shown. The shot shows the refusing page.
// Status 2 means the shot could not be saved.

#include <wx/textctrl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/application_log.h"
#include "layout_faults.h"
#include "text_faults.h"
#include "platform/com/runtime.h"
#include "preferences/preference_page_ids.h"
#include "preferences/prop_page_data_file.h"
#include "property_sheet_window.h"
#include "window_screenshot.h"
#include "preferences/wizard_preferences.h"
#include "preferences/wizard_prop_sheet.h"

namespace wiztest {

class RecordingMessageBox : public plat::ui::MessageBoxPort {
 public:
  std::vector<std::wstring> shown;
  int show(const std::wstring& text, const std::wstring&, plat::ui::MessageIcon, plat::ui::MessageButtons) override {
    shown.push_back(text);
    return plat::ui::kAnswerOk;
  }
};

class SheetShots {
 public:
  SheetShots(bool refusal, const wxString& file, int& result, int startPage = wizard::kPageServer)
      : refusal_(refusal), file_(file), result_(result), startPage_(startPage) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    preferences_.setDefaults(wizard::kGroupAll);
    context_.log = std::make_shared<wizard::ApplicationLog>();
    context_.ui.messageBox = &box_;
    sheet_ = std::make_unique<wizard::WizardPropSheet>(context_);
    sheet_->attachPreferences(preferences_, refusal ? wizard::kPageDataFile : startPage_, false);
    window_ = new wizard::PropertySheetWindow(nullptr, *sheet_);
    window_->start();
    window_->Show();
    wizard::PageView& view = window_->pageView(sheet_->activeIndex());
    view.Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
      event.Skip();
      if (!painted_) window_->CallAfter([this] { refusal_ ? leaveRefused() : shootServerPage(); });
      painted_ = true;
    });
  }
  ~SheetShots() { CoUninitialize(); }

 private:
  void shootServerPage() {
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    std::vector<std::string> faults = testsupport::layoutFaults(window_->pageView(sheet_->activeIndex()));
    for (std::string& fault : fieldValueFaults(window_->pageView(sheet_->activeIndex()))) faults.push_back(std::move(fault));
    for (std::string& fault : screenFaults(*window_)) faults.push_back(std::move(fault));
    for (const std::string& fault : faults) std::fprintf(stderr, "%s\n", fault.c_str());
    const int tabs = testsupport::tabsInSight(window_->notebook());
    if (tabs != static_cast<int>(window_->notebook().GetPageCount()))
      std::fprintf(stderr, "%d of %d tabs in sight\n", tabs, static_cast<int>(window_->notebook().GetPageCount()));
    if (window_->notebook().GetSelection() != sheet_->findPage(startPage_)) {
      result_ = 3;
    } else if (!faults.empty()) {
      result_ = 5;
    } else {
      result_ = tabs == static_cast<int>(window_->notebook().GetPageCount()) ? 0 : 6;
    }
    finish();
  }

  void leaveRefused() {
    wizard::PageView& view = window_->pageView(sheet_->activeIndex());
    auto* edit = static_cast<wxTextCtrl*>(view.controlWindow(wizard::PropPageDataFile::kUncentroidPoints));
    edit->SetValue("0");
    window_->notebook().SetSelection(1);
    // The sheet decides on the tab after the notebook's event; the check comes after that.
    window_->CallAfter([this] { checkRefusal(); });
  }

  void checkRefusal() {
    const wxWindow* focus = wxWindow::FindFocus();
    if (window_->notebook().GetSelection() != 0 || sheet_->activeIndex() != 0) {
      result_ = 3;
    } else if (focus == nullptr || focus->GetId() != wizard::PropPageDataFile::kUncentroidPoints) {
      std::fprintf(stderr, "focus on %d\n", focus == nullptr ? -1 : focus->GetId());
      result_ = 4;
    } else if (box_.shown.empty()) {
      result_ = 5;
    } else {
      result_ = 0;
    }
    finish();
  }

  void finish() {
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    if (!testsupport::saveScreenshot(*window_, file_) && result_ == 0) result_ = 2;
    window_->Destroy();
  }

  bool refusal_;
  wxString file_;
  int& result_;
  int startPage_;
  wizard::WizardPreferences preferences_;
  RecordingMessageBox box_;
  wizard::WizardContext context_;
  std::unique_ptr<wizard::WizardPropSheet> sheet_;
  wizard::PropertySheetWindow* window_ = nullptr;
  bool painted_ = false;
};

}  // namespace wiztest
