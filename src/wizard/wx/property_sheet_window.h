#pragma once
// A property sheet on the screen: a dialog with the sheet's caption, one notebook tab per page
// and OK and Cancel (never Apply). Choosing a tab asks the model, so a page that refuses to be
// left keeps its tab and the focus goes to the control it named; OK and Cancel go to the
// model, and the dialog ends when the model has ended.

#include <wx/dialog.h>
#include <wx/notebook.h>

#include <vector>

#include "page_view.h"
#include "platform/ui/property_sheet_model.h"

namespace wizard {

class PropertySheetWindow : public wxDialog {
 public:
  PropertySheetWindow(wxWindow* parent, plat::ui::PropertySheetModel& sheet);

  // Opens the model and shows its state (done after every event too).
  void start();
  void sync();
  // Shows the dialog modally until the model has ended; the model's result.
  int runModal();

  wxNotebook& notebook() { return *notebook_; }
  PageView& pageView(int index) { return *views_.at(index); }

 private:
  void addPages();
  void chooseTab(int index);
  void press(int id);
  // Moves the focus to the control that the shown page named, after a refusal.
  void focusRefusal();

  plat::ui::PropertySheetModel& sheet_;
  wxNotebook* notebook_;
  std::vector<PageView*> views_;
};

}  // namespace wizard
