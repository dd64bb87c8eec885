#pragma once

#include <string>

#include "platform/ui/browser_port.h"
#include "platform/ui/dialog_runner.h"
#include "platform/ui/message_box_port.h"
#include "platform/ui/wait_cursor_port.h"

namespace plat {
namespace ui {

// The desktop as a program's models see it. Ports are not owned and may be missing: a missing
// message box answers Cancel (No without Cancel), a missing runner cancels every dialog, a
// missing browser opens nothing. `mainWindow` tells whether the program's main window exists
// yet (before it does, work that would show a dialog runs without one).
struct UiPorts {
  MessageBoxPort* messageBox = nullptr;
  WaitCursorPort* waitCursor = nullptr;
  BrowserPort* browser = nullptr;
  DialogRunner* dialogs = nullptr;
  bool mainWindow = false;

  int message(const std::wstring& text, const std::wstring& caption, MessageIcon icon,
              MessageButtons buttons) const;
  int runModal(DialogModel& dialog) const;
  bool openInBrowser(const std::wstring& address) const;
};

}  // namespace ui
}  // namespace plat
