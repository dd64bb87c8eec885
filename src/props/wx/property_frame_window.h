#pragma once
// PropertyFrameWindow: the modal property frame on the screen: the frame model's caption, one
// tab per page titled as the page names itself, the active page drawn by a PageWindow, and the
// buttons OK, Cancel and Apply, which run the model's ok, cancel and apply. After every step it
// follows the model: the tab it selected (Apply selects a page that failed) and the page shown.
// A page's model is made when its tab is selected and ends when another is, so the window of
// a page is dropped before the model changes tabs and drawn anew for the tab selected then.

#include <wx/dialog.h>
#include <wx/notebook.h>

#include <vector>

#include "atl_utils/property_frame.h"
#include "page_window.h"

namespace raxoprops {

class PropertyFrameWindow : public wxDialog {
 public:
  PropertyFrameWindow(wxWindow* parent, atlu::PropertyFrame& frame);

  // The window of the page shown now, or null.
  PageWindow* pageWindow() const { return page_; }
  wxNotebook* tabs() const { return tabs_; }
  // Presses wxID_OK, wxID_CANCEL or wxID_APPLY as the user would.
  void press(int button);

 private:
  void followModel();
  void showPage();
  void growToPage();
  // Destroys the page's window (it never touches its model, which may be gone already).
  void dropPage();

  atlu::PropertyFrame& frame_;
  wxNotebook* tabs_ = nullptr;
  std::vector<wxPanel*> panels_;
  PageWindow* page_ = nullptr;
  int pageTab_ = -1;
};

}  // namespace raxoprops
