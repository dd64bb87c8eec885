#include "dialog_loop.h"

#include <wx/toplevel.h>
#include <wx/utils.h>

#include "screen_room.h"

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
  // Within the screen's work area, centred on its owner where it fits.
  if (auto* window = dynamic_cast<wxTopLevelWindow*>(&dialog)) {
    window->SetClientSize(boundedClientSize(*window, window->GetClientSize()));
    placeInWorkArea(*window);
  } else {
    dialog.CentreOnParent();
  }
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
