#pragma once
// Runs the wizard's dialog models on the screen: the job dialog (105) in its own window, the
// login, request progress, update and text entry dialogs through their layouts. A model
// without a window here is cancelled. Each dialog is transient for the dialog open under it,
// or for the main window (dialog_owner.h).

#include <wx/window.h>

#include "platform/ui/dialog_runner.h"

namespace wizard {

class WxDialogRunner : public plat::ui::DialogRunner {
 public:
  // `parent`: the window the dialogs belong to (may change, e.g. once the main window exists).
  void setParent(wxWindow* parent) { parent_ = parent; }
  int runModal(plat::ui::DialogModel& dialog) override;

 private:
  wxWindow* parent_ = nullptr;
};

}  // namespace wizard
