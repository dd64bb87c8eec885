#pragma once
// The wizard program on wxWidgets: the single instance and its hand-over, the main window with
// its drop area, the desktop ports (message box, wait cursor, browser, dialogs) and the
// application (WizardApplication), whose start-up runs once the main window shows. SIGTERM
// closes the main window as File > Exit does; during the start-up, a command or a job it
// first cancels their dialogs and waits for them to return. It cancels the dialogs of the
// exit as well, so the logout there ends at once.
//
// A drop that brings no file the wizard can take (several files, an address that is no local
// file) is told in a box that names what was dropped and why; the log names every item.
//
// A file that comes from outside (dropped on the window, handed over by a second start) while
// the start-up or a command shows a dialog (the preferences sheet, File Open, a message box)
// is held, not processed under that dialog with values the user has not confirmed: it is
// processed once the start-up or the command has returned, with the values stored then. A file
// offered while a job runs is held too. Held files wait in a queue and are searched in turn,
// one job after the other; a second start is answered that its file was taken only once it is
// in the queue (a start that gave up waiting before that has its file not searched). The
// wizard listens for second starts before it shows anything (the crash notice of a former run
// included), so a start never waits on a box. The queue is bounded: a file handed over beyond
// kHeldFilesMax is refused (its start says so, and the log names it), and a file still held
// when the program ends is named in the log.

#include <wx/app.h>
#include <wx/timer.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/application_frame.h"
#include "preferences/application_profile.h"
#include "preferences/preferences_sheet_runner.h"
#include "preferences/preference_sheet_port.h"
#include "app/drop_area.h"
#include "main_frame.h"
#include "app/shell_browser.h"
#include "app/single_instance.h"
#include "app/wizard_application.h"
#include "wx_dialog_runner.h"
#include "wx_message_box.h"
#include "wx_wait_cursor.h"

namespace wizard {

class WizardFileDialog;

class WizardWxApp : public wxApp, public ApplicationFrame, public PreferenceSheetPort {
 public:
  // `instance`: the single-instance lock this first instance took; `file`: the command line's
  // file (absolute, or empty).
  WizardWxApp(std::unique_ptr<SingleInstance> instance, std::wstring file)
      : instance_(std::move(instance)), file_(std::move(file)) {}

  bool OnInit() override;
  int OnExit() override;

  // ApplicationFrame
  void setAlwaysOnTop(bool onTop) override;
  void setDropAreaState(int32_t state) override;
  void setStatusText(const std::wstring& text) override;
  void postCommand(int command) override;

  // PreferenceSheetPort: the preferences sheet over the application's preferences.
  bool open(int page, bool alone) override { return sheet_ ? sheet_->open(page, alone) : false; }

  // SIGTERM, run from the event loop.
  void terminate();

 private:
  void createFrame();
  void showCrashNotice();
  // Where no one can answer: ends the wizard once its files are searched.
  void endWhenSearched();
  void onCommand(int command);
  void runCommand(int command);
  // Runs `work` (a command, a file, the idle check) from the main loop; SIGTERM and the close
  // box wait until it has returned.
  template <class Work>
  void onRoad(Work&& work);
  // Cancels the dialogs that are open (as their close box does).
  void closeDialogs();
  // Closes dialogs every kQuitTimerMs from now on (once started, it runs until the end).
  void startQuitTimer();
  void release();
  void onClose();
  void openFile();
  void openHelp();
  void bringToFront();
  void processFile(const std::wstring& path, int32_t format);
  // A file from outside: processed now, or held while a dialog of another road is open.
  void offerFile(const std::wstring& path, int32_t format);
  void processHeldFile();
  // Listener thread: holds a place in the queue for a handed-over name, or refuses it.
  bool takeHandOver(const std::wstring& name, const std::shared_ptr<ApplicationLog>& log);
  // Listener thread: a name whose place is held has been confirmed by its start (`taken`; it
  // goes into the queue through the user-interface thread) or given up (its place is freed).
  void settleHandOver(const std::wstring& name, bool taken, const std::shared_ptr<ApplicationLog>& log);
  void onHandOver(const std::wstring& name);
  // Listener thread: keeps a refused name for the notice that tells the user of it.
  void noteRefusedFile(const std::wstring& name);
  // Tells the user, in one box, of the files refused since the last such box (once the
  // start-up is done; names refused while the box is shown follow in the next).
  void showRefusedFiles();
  // What the drop area took: a file is offered, a drop that brings none is told (showDropNotices).
  void onDrop(const DropArea::Drop& drop);
  // Tells the user, one box after the other, of the drops not taken (once the start-up is done).
  void showDropNotices();
  void savePlacement();
  void restorePlacement();

  std::unique_ptr<SingleInstance> instance_;
  std::wstring file_;
  ApplicationProfile profile_;
  DropArea dropArea_;
  WxMessageBox messageBox_;
  WxWaitCursor waitCursor_;
  std::unique_ptr<ShellBrowser> browser_;
  WxDialogRunner dialogs_;
  WizardFileDialog* fileDialog_ = nullptr;  // File Open while it is shown
  std::unique_ptr<PreferenceSheetPort> sheet_;
  std::unique_ptr<WizardApplication> application_;
  MainFrame* frame_ = nullptr;
  wxTimer idleTimer_;
  wxTimer quitTimer_;         // cancels dialogs while an exit waits
  int busy_ = 0;              // depth of commands and file roads under way
  bool exitPending_ = false;  // SIGTERM or the close box came while something ran
  bool terminating_ = false;  // SIGTERM came: dialogs (and the shutdown's boxes) are cancelled until the end
  bool quitTimerBound_ = false;
  bool closing_ = false;
  bool running_ = false;               // the start-up has finished
  bool bringToFrontDeferred_ = false;  // command 104 came during the start-up
  struct HeldFile {
    std::wstring path;
    int32_t format = -1;
  };
  static constexpr int kHeldFilesMax = 64;
  std::deque<HeldFile> heldFiles_;     // offered while a road was under way, oldest first
  std::atomic<int> filesWaiting_{0};   // held, or handed over and on their way to the queue
  std::atomic<bool> takingHandOvers_{true};
  std::mutex refusedLock_;
  std::vector<std::wstring> refusedFiles_;  // the first refused not yet told, at most kRefusedNamesShown (guarded)
  std::size_t refusedCount_ = 0;            // all refused not yet told (guarded by refusedLock_)
  bool refusedNoticePosted_ = false;        // a showRefusedFiles is on its way (guarded by refusedLock_)
  bool refusedNoticeShown_ = false;         // the box of refused files is shown
  std::deque<std::wstring> dropNotices_;  // drops not taken, not told yet (at most kRefusedNamesShown)
  bool dropNoticeShown_ = false;          // a box of a drop not taken is shown
  bool comInitialised_ = false;
};

}  // namespace wizard

wxDECLARE_APP(wizard::WizardWxApp);
