#pragma once
// The job dialog (105) on the screen: shows the ProcessingDialog model's status line, progress
// bar, Show Details and Cancel buttons and the details, fires the model's timers at their
// intervals (pumping the thread's COM message queue first, so that the search's progress and
// texts arrive), forwards the buttons, and follows the model's size and end. A status text
// longer than the line wraps; the dialog grows by the lines it takes, and every control gets
// the room its text needs at the screen's font.

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "dialog_loop.h"
#include "model_timers.h"
#include "job/processing_dialog.h"

namespace wizard {

class ProcessingWindow : public wxDialog {
 public:
  ProcessingWindow(wxWindow* parent, ProcessingDialog& model);

  // Opens the model and copies its state to the controls (done after every event too).
  void start();
  void sync();
  // Opens the model and shows the dialog modally until the model has ended (in a loop of its
  // own, which ends even while a dialog opened over it runs); the model's result.
  int run();
  // Runs a command of the model as a click would.
  void click(int id);

 private:
  void onTimer(int id);
  void showStatus(const wxString& text);
  // Places the controls in the room their texts need, from the designed places and the model's
  // size; the laid-out size.
  void fitControls();

  ProcessingDialog& model_;
  wxStaticText* status_;
  wxGauge* progress_;
  wxButton* showDetails_;
  wxButton* cancel_;
  wxTextCtrl* details_;
  ModelTimers timers_;
  DialogLoop loop_;
  wxString shownStatus_;
  wxSize laidOut_;  // the dialog's size as laid out for this screen's font
};

}  // namespace wizard
