#pragma once
// A property sheet on the screen: a dialog with the sheet's caption, one notebook tab per page
// (or, when the captions would not all fit across a page, one entry per page in a list beside
// the pages) and OK and Cancel (never Apply). Choosing a tab asks the model, so a page that refuses to be
// left keeps its tab and the focus goes to the control it named; OK and Cancel go to the
// model, and the dialog ends when the model has ended. The sheet stays within the screen's work
// area: a page larger than the room left for it scrolls both ways, and the control with the
// focus is scrolled into view.

#include <wx/dialog.h>
#include <wx/bookctrl.h>

#include <memory>
#include <vector>

#include "dialog_loop.h"
#include "page_view.h"
#include "scrolled_panel.h"
#include "platform/ui/property_sheet_model.h"

namespace wizard {

class PropertySheetWindow : public wxDialog {
 public:
  PropertySheetWindow(wxWindow* parent, plat::ui::PropertySheetModel& sheet);

  // Opens the model and shows its state (done after every event too).
  void start();
  void sync();
  // Shows the dialog modally until the model has ended (in a loop of its own, which ends even
  // while a dialog opened over the sheet runs); the model's result.
  int runModal();

  // The tabs: a notebook, or a list beside the pages when the captions do not fit across.
  wxBookCtrlBase& notebook() { return *notebook_; }
  PageView& pageView(int index) { return *views_.at(index); }

 private:
  void createNotebook();
  void addPages();
  // Bounds the pages by the room the screen leaves them (a larger page scrolls).
  void boundPages();
  void chooseTab(int index);
  void press(int id);
  // Moves the focus to the control that the shown page named, after a refusal.
  void focusRefusal();

  plat::ui::PropertySheetModel& sheet_;
  wxBookCtrlBase* notebook_ = nullptr;  // made once the sheet has its pages
  std::vector<PageView*> views_;
  DialogLoop loop_;
  std::unique_ptr<FocusInSight> focusInSight_;  // the shown page scrolls to the focus
};

// For the desktop's dialog runner: shows `dialog` in a PropertySheetWindow over `parent` when
// it is a property sheet, and gives true with the sheet's result; false for any other dialog.
bool runSheetDialog(wxWindow* parent, plat::ui::DialogModel& dialog, int& result);

}  // namespace wizard
