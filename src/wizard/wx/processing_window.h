#pragma once
// The job dialog (105) on the screen: shows the ProcessingDialog model's status line, progress
// bar, Show Details and Cancel buttons and the details, fires the model's timers at their
// intervals (pumping the thread's COM message queue first, so that the search's progress and
// texts arrive), forwards the buttons, and follows the model's size and end. A status text
// longer than the line wraps; the dialog grows by the lines it takes.

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "model_timers.h"
#include "job/processing_dialog.h"

namespace wizard {

class ProcessingWindow : public wxDialog {
 public:
  ProcessingWindow(wxWindow* parent, ProcessingDialog& model);

  // Opens the model and copies its state to the controls (done after every event too).
  void start();
  void sync();
  // Runs a command of the model as a click would.
  void click(int id);

 private:
  void onTimer(int id);
  void showStatus(const wxString& text);

  ProcessingDialog& model_;
  wxStaticText* status_;
  wxGauge* progress_;
  wxButton* showDetails_;
  wxButton* cancel_;
  wxTextCtrl* details_;
  ModelTimers timers_;
  wxString shownStatus_;
  int statusGrowth_ = 0;  // the height the wrapped status text needs beyond one line
};

}  // namespace wizard
