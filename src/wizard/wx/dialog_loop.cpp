#include "dialog_loop.h"

#include <wx/utils.h>

namespace wizard {

void DialogLoop::run(wxWindow& dialog) {
  if (ended_) return;
  wxWindowDisabler others(&dialog);
  wxGUIEventLoop loop;
  loop_ = &loop;
  loop.Run();
  loop_ = nullptr;
}

void DialogLoop::runShown(wxWindow& dialog) {
  if (ended_) return;
  dialog.CentreOnParent();
  dialog.Show();
  run(dialog);
  dialog.Hide();
}

void DialogLoop::end() {
  if (ended_) return;
  ended_ = true;
  // ScheduleExit, unlike Exit, also ends a loop that is not the newest one.
  if (loop_ != nullptr) loop_->ScheduleExit(0);
}

}  // namespace wizard
