#pragma once
// The wizard's main window: the menu and toolbar of File Open, Exit, Preferences, Always On
// Top, Help and About, a status pane of one stretching field, and the drop area as its client.
// Commands go to the application through a callback with the command's number; the window
// never shrinks below 250 by 150.

#include <wx/frame.h>

#include <functional>

#include "app/drop_area.h"
#include "drop_area_window.h"

namespace wizard {

class MainFrame : public wxFrame {
 public:
  enum Command : int {
    kOpen = 57600, kExit = 57665, kPreferences = 182, kAlwaysOnTop = 118, kHelp = 57667, kAbout = 57664,
    kBringToFront = 104,
  };
  using CommandCallback = std::function<void(int command)>;

  MainFrame(DropArea& area, CommandCallback onCommand, DropAreaWindow::DropCallback onDrop);

  DropAreaWindow& dropArea() { return *dropArea_; }
  void setStatusText(const std::wstring& text) { SetStatusText(wxString(text)); }

 private:
  void buildMenu();
  void buildToolBar();

  CommandCallback onCommand_;
  DropAreaWindow* dropArea_;
};

}  // namespace wizard
