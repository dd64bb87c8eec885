/*
 * Builds the main window and translates between the application's command numbers and wx's item
 * ids. The menu and the toolbar are made with itemId; a click on either arrives as wxEVT_MENU at
 * one handler, which turns the id back with commandOf and calls the application's callback.
 */
#include "main_frame.h"

#include <wx/artprov.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "app/frame_placement.h"

namespace wizard {

namespace {

// wx keeps item ids below 0x7FFF: the framework's command numbers travel as wx's own ids.
struct CommandId {
  int command;
  int itemId;
};
// Both lookups take the first match, so a command and an item id may each stand here only once.
// For example, kOpen (57600) is above 0x7FFF (32767) and travels as wxID_OPEN, while 182 and 118
// fit as they are. kBringToFront has no entry, so no menu item or tool can raise it.
constexpr CommandId kCommandIds[] = {
    {MainFrame::kOpen, wxID_OPEN},     {MainFrame::kExit, wxID_EXIT},   {MainFrame::kPreferences, 182},
    {MainFrame::kAlwaysOnTop, 118},    {MainFrame::kHelp, wxID_HELP},   {MainFrame::kAbout, wxID_ABOUT},
};

int itemId(int command) {
  for (const CommandId& entry : kCommandIds)
    if (entry.command == command) return entry.itemId;
  return wxID_ANY;
}

int commandOf(int item) {
  for (const CommandId& entry : kCommandIds)
    if (entry.itemId == item) return entry.command;
  // 0 is no command's number; the menu handler takes it as nothing to report.
  return 0;
}

}  // namespace

// The drop area keeps a reference to `area`, which must therefore outlive this window.
MainFrame::MainFrame(DropArea& area, CommandCallback onCommand, DropAreaWindow::DropCallback onDrop)
    : wxFrame(nullptr, wxID_ANY, "Parvex Wizard", wxDefaultPosition,
              wxSize(FramePlacement::kDefaultWidth, FramePlacement::kDefaultHeight)),
      onCommand_(std::move(onCommand)) {
  SetMinSize(wxSize(FramePlacement::kMinimumWidth, FramePlacement::kMinimumHeight));
  buildMenu();
  buildToolBar();
  CreateStatusBar(1);
  // The status bar must exist before its text is set.
  SetStatusText("Ready");
  // The frame owns the drop area as its child window and, as it is the only one besides the bars,
  // stretches it over the client area.
  dropArea_ = new DropAreaWindow(this, area, std::move(onDrop));
  Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
    if (onCommand_ && commandOf(event.GetId()) != 0) onCommand_(commandOf(event.GetId()));
  });
}

void MainFrame::buildMenu() {
  auto* file = new wxMenu;
  file->Append(itemId(kOpen), "&Open...\tCtrl+N", "Open new Data source");
  file->AppendSeparator();
  file->Append(itemId(kExit), "E&xit", "Quit Parvex Wizard");
  auto* options = new wxMenu;
  options->Append(itemId(kPreferences), "&Preferences", "Change Wizard preferences");
  options->AppendSeparator();
  options->AppendCheckItem(itemId(kAlwaysOnTop), "Always On Top", "Toggle Window always on top");
  auto* help = new wxMenu;
  help->Append(itemId(kHelp), "Parvex Wizard Help", "Help topics");
  help->Append(itemId(kAbout), "&About Wizard...", "Display program information, version number and copyright");
  auto* bar = new wxMenuBar;
  bar->Append(file, "&File");
  bar->Append(options, "&Options");
  bar->Append(help, "&Help");
  SetMenuBar(bar);
}

void MainFrame::buildToolBar() {
  wxToolBar* tools = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL);
  const wxSize size(24, 24);
  tools->AddTool(itemId(kOpen), "Open", wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_TOOLBAR, size), "New");
  tools->AddTool(itemId(kPreferences), "Preferences", wxArtProvider::GetBitmap(wxART_EXECUTABLE_FILE, wxART_TOOLBAR, size),
                 "Preferences");
  // This tool has the same id as the menu's check item, so both raise kAlwaysOnTop.
  tools->AddTool(itemId(kAlwaysOnTop), "Always On Top", wxArtProvider::GetBitmap(wxART_GO_UP, wxART_TOOLBAR, size),
                 "Toggle Window state", wxITEM_CHECK);
  tools->AddTool(itemId(kHelp), "Help", wxArtProvider::GetBitmap(wxART_HELP, wxART_TOOLBAR, size), "Help");
  tools->AddTool(itemId(kExit), "Exit", wxArtProvider::GetBitmap(wxART_QUIT, wxART_TOOLBAR, size), "Exit");
  // wx needs this call after the last tool is added, or the tools may not appear.
  tools->Realize();
}

}  // namespace wizard
