#pragma once
// A dialog model on the screen, after a DialogLayout: builds the layout's controls, copies the
// model's state to them after every event (caption, texts, checks, lists, progress, enabled,
// shown, places, size, visibility, and the focus the model names), forwards clicks, edits, check boxes, list choices,
// Escape and closing to the model, fires its timers (pumping the thread's COM message queue
// first) and runs until the model has ended. The modal loop is its own, so a model may stay
// invisible while it runs (the request progress dialog shows itself only after 1.5 s).
// The places and size the model and the layout give are designed ones: each control is given
// the room its text needs at the screen's font (plat::ui::fitLayout, which keeps the design's
// arrangement and the model's moves), and the dialog grows with them, up to the room on the
// screen: the controls stand on a panel that scrolls when they need more (a large font on a
// small screen), and the control with the focus is scrolled into view.

#include <wx/dialog.h>

#include <map>
#include <memory>

#include "dialog_layout.h"
#include "dialog_loop.h"
#include "model_timers.h"
#include "platform/ui/dialog_model.h"
#include "scrolled_panel.h"

namespace wizard {

class ModelDialogWindow : public wxDialog {
 public:
  ModelDialogWindow(wxWindow* parent, plat::ui::DialogModel& model, const DialogLayout& layout);

  // Opens the model and runs the modal loop until it ended; the model's result.
  int run();
  // Opens the model and shows it without a loop of its own (for pictures of the window).
  void start();
  // Copies the model's state to the window, and leaves the loop once the model ended.
  void sync();
  // Runs a command of the model as a click would.
  void click(int id);
  // Whether its modal loop runs, shown or not (a wait dialog stays hidden for its first 1.5 s).
  bool running() const { return loop_.running(); }
  wxWindow* control(int id) const;
  // The dialog's size as laid out for this screen's font (its designed size, or larger),
  // bounded by the room on the screen.
  wxSize laidOutSize() const { return laidOut_; }
  // The panel that holds the controls (as large as the dialog; it scrolls over what is larger).
  wxWindow& body() { return *body_; }

 private:
  struct Placed {
    ControlLayout layout;
    wxWindow* window;
  };
  wxWindow* makeControl(const ControlLayout& layout);
  void bindControl(const ControlLayout& layout, wxWindow* window);
  void syncControl(const Placed& placed);
  // The designed place of a control: the model's, where it places the control, else the layout's.
  plat::ui::Rect designedPlace(int key, const Placed& placed) const;
  // The value the model last gave the edit `key` (empty: none).
  wxString givenValue(int key) const;
  // Places every control in the room its text needs, from the designed places; the laid-out size.
  void fitControls();
  // Gives the focus to the control the model names, when it names another than before.
  void applyFocus();
  void onTimer(int id);
  void escape();

  plat::ui::DialogModel& model_;
  const DialogLayout& layout_;
  ScrolledPanel* body_ = nullptr;
  std::unique_ptr<FocusInSight> focusInSight_;
  std::map<int, Placed> controls_;
  std::map<int, wxString> givenValues_;  // by control id
  ModelTimers timers_;
  DialogLoop loop_;
  bool syncing_ = false;
  int focused_ = 0;  // the model's focus last given to a control
  wxSize laidOut_;
};

}  // namespace wizard
