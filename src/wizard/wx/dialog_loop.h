#pragma once
// The modal loop of one of the wizard's dialogs: runs until end() is called, while the other
// windows take no input. wx's ShowModal cannot be ended while a dialog opened over it runs its
// own loop (EndModal then asks only the newest loop to stop, and the dialog under it stays in
// its loop for good, hidden); this loop's end is kept and taken as soon as every loop opened
// over it has returned, so a stack of dialogs can be closed in any order (SIGTERM closes the
// oldest first).

#include <wx/evtloop.h>
#include <wx/window.h>

namespace wizard {

class DialogLoop {
 public:
  // Runs the loop for `dialog` (shown by the caller) until end(); returns at once when end()
  // came before.
  void run(wxWindow& dialog);
  // As run, with `dialog` centred over its parent and shown while the loop runs.
  void runShown(wxWindow& dialog);
  // Ends the loop (now, or once the loops opened over it have returned); also before run.
  void end();
  bool running() const { return loop_ != nullptr; }

 private:
  wxGUIEventLoop* loop_ = nullptr;
  bool ended_ = false;
};

}  // namespace wizard
