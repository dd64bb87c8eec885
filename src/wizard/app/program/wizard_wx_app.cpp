#include "wizard_wx_app.h"

#include <unistd.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/toolbar.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "com_queue_pump.h"
#include "app/crash_handler.h"
#include "dialog_owner.h"
#include "model_dialog_window.h"
#include "app/frame_placement.h"
#include "app/help_page.h"
#include "app/non_interactive.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"
#include "platform/com/runtime.h"
#include "app/private_folder.h"
#include "app/wizard_text.h"
#include "preferences/profile_store.h"
#include "wizard_file_dialog.h"

namespace wizard {

namespace {

constexpr wchar_t kHelpFailed[] = L"Failed to launch help.";
constexpr int kIdleTimerMs = 1000;
constexpr int kQuitTimerMs = 100;

std::string programPath() {
  char buffer[4096];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

void onTerminateSignal(int) { wxGetApp().terminate(); }

ScreenGeometry screenGeometry() {
  ScreenGeometry screen;
  wxDisplay display;
  const wxRect whole = display.GetGeometry();
  const wxRect work = display.GetClientArea();
  screen.screenWidth = whole.width;
  screen.screenHeight = whole.height;
  screen.workLeft = work.x;
  screen.workTop = work.y;
  screen.iconWidth = wxSystemSettings::GetMetric(wxSYS_ICON_X) > 0 ? wxSystemSettings::GetMetric(wxSYS_ICON_X) : 32;
  screen.iconHeight = wxSystemSettings::GetMetric(wxSYS_ICON_Y) > 0 ? wxSystemSettings::GetMetric(wxSYS_ICON_Y) : 32;
  return screen;
}

}  // namespace

bool WizardWxApp::OnInit() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    // The text of the framework's message 100, which has none.
    messageBox_.show(L"", L"Parvex Wizard", plat::ui::MessageIcon::None, plat::ui::MessageButtons::Ok);
    return false;
  }
  comInitialised_ = true;
  // A closed terminal or a logout (SIGHUP), Ctrl+C (SIGINT) and Ctrl-\ (SIGQUIT, a quit, no
  // crash) close the wizard as SIGTERM and File > Exit do: jobs cancelled, the logout sent, the
  // hand-over socket removed. One that was ignored at the start (nohup, a background command of
  // a shell) stays ignored.
  for (const int ending : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
    if (!CrashHandler::ignoredAtStart(ending)) SetSignalHandler(ending, &onTerminateSignal);
  ComQueuePump::install();

  WizardContext context;
  context.log = std::make_shared<ApplicationLog>();
  // The log goes to standard error as well, where a script that runs the wizard reads it.
  context.log->mirrorTo(STDERR_FILENO);
  messageBox_.setLog(context.log);
  browser_ = std::make_unique<ShellBrowser>(
      PAL::fileNameToBytes(ProfileStore(profile_).readString(L"Settings", L"OpenCommand", L"")));
  context.ui.messageBox = &messageBox_;
  context.ui.waitCursor = &waitCursor_;
  context.ui.browser = browser_.get();
  context.ui.dialogs = &dialogs_;
  context.ui.mainWindow = true;
  application_ = std::make_unique<WizardApplication>(context, *this, *this);
  sheet_ = std::make_unique<PreferencesSheetRunner>(context, application_->preferences(), [this] {
    PreferenceServices services;
    services.session = &application_->session();
    services.updateChecker = application_->updateChecker();
    return services;
  });

  // Second starts are listened to before anything shows: a box (the crash notice, the start-up's
  // dialogs) would keep them waiting, and their files are held until the start-up has ended.
  try {
    // Where no one can answer there is no instance to listen with (main).
    if (instance_) instance_->listen([log = context.log](const std::wstring& name) { return wxGetApp().takeHandOver(name, log); },
                      [log = context.log](const std::wstring& name, bool taken) {
                        wxGetApp().settleHandOver(name, taken, log);
                      });
  } catch (const std::exception& error) {
    // No hand-over socket (a path too long for one, say): the start is refused, and told.
    messageBox_.show(L"Parvex Wizard cannot start: " + PAL::utf8ToWideLenient(error.what()), L"Parvex Wizard",
                     plat::ui::MessageIcon::Error, plat::ui::MessageButtons::Ok);
    return false;
  }
  application_->adoptInstance(std::move(instance_));
  createFrame();
  showCrashNotice();

  const bool started = application_->start(PAL::fileNameToWide(programPath()), file_);
  running_ = started;
  if (exitPending_) {
    // SIGTERM came during the start-up (whose dialogs it cancelled): the program ends as File >
    // Exit ends it, through the main loop, which stops at once.
    onClose();
    return true;
  }
  if (!started) {
    onClose();
    // wx calls OnExit only after a successful start.
    release();
    return false;
  }
  idleTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    // The update check runs in the main loop only, never under a dialog.
    if (application_ && !closing_ && wxEventLoopBase::GetActive() == GetMainLoop())
      onRoad([this] { application_->onIdle(); });
  });
  idleTimer_.Start(kIdleTimerMs);
  // A file handed over or dropped during start-up waited for the engine.
  if (bringToFrontDeferred_) postCommand(WizardApplication::kBringToFront);
  if (!heldFiles_.empty()) CallAfter([this] { processHeldFile(); });
  // Files refused and drops not taken during the start-up are told now.
  CallAfter([this] { showRefusedFiles(); });
  CallAfter([this] { showDropNotices(); });
  // Where no one can answer, a start without a file has nothing to search: it ends.
  if (!NonInteractive::canAsk() && file_.empty()) CallAfter([this] { endWhenSearched(); });
  return true;
}

void WizardWxApp::endWhenSearched() {
  // Where no one can answer, the wizard ends once the files it was given are searched (each
  // question it would have asked ended it already, with its own status): a window on a display
  // nobody sees would wait for good.
  if (NonInteractive::canAsk() || closing_ || busy_ != 0 || !running_ || frame_ == nullptr) return;
  if (!heldFiles_.empty() || !application_->pendingFile().empty()) return;
  application_->context().log->add(kLogInfo, L"No one can answer (" + PAL::utf8ToWideLenient(NonInteractive::kVariable) +
                                                 L" is set): the wizard ends, its files searched");
  frame_->Close();
}

void WizardWxApp::showCrashNotice() {
  // A crash whose notice no window has shown yet (no reporter could start) is told now.
  const std::string notice = CrashHandler::noticePath();
  const std::string text = notice.empty() ? std::string() : CrashHandler::takeNotice(notice);
  if (text.empty()) return;
  if (!NonInteractive::canAsk()) {
    // No one to answer a box: the notice is printed (the log's copy on standard error), and the
    // wizard goes on with its files.
    application_->context().log->addNaming(kLogError, PAL::fileNameToWide(text));
    return;
  }
  // The report's path may be no UTF-8: its odd bytes are shown as "\xHH", as every name.
  messageBox_.show(PAL::fileNameToWide(text), PAL::fromUtf8(CrashHandler::kProgramName), plat::ui::MessageIcon::Error,
                   plat::ui::MessageButtons::Ok);
}

int WizardWxApp::OnExit() {
  release();
  return wxApp::OnExit();
}

void WizardWxApp::release() {
  idleTimer_.Stop();
  quitTimer_.Stop();
  ComQueuePump::uninstall();
  sheet_.reset();
  application_.reset();
  if (comInitialised_) CoUninitialize();
  comInitialised_ = false;
}

void WizardWxApp::createFrame() {
  frame_ = new MainFrame(
      dropArea_, [this](int command) { onCommand(command); },
      [this](const DropArea::Drop& drop) { onDrop(drop); });
  frame_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    if ((busy_ > 0 || !running_) && event.CanVeto()) {
      // A command, a job or the start-up is under way: the program closes once it has returned.
      exitPending_ = true;
      event.Veto();
      return;
    }
    onClose();
  });
  restorePlacement();
  SetTopWindow(frame_);
  dialogs_.setParent(frame_);
  frame_->Show();
}

void WizardWxApp::onClose() {
  if (closing_) return;
  closing_ = true;
  takingHandOvers_ = false;
  for (const HeldFile& held : heldFiles_)
    application_->context().log->addNaming(kLogError, L"Not searched, the wizard was closed: " + held.path);
  heldFiles_.clear();
  idleTimer_.Stop();
  // After SIGTERM the timer goes on cancelling dialogs: the exit's own (the logout) ends at
  // once, and a box that the shutdown shows (the preferences could not be saved) is answered as
  // its close box would be, or the program could not end.
  if (!terminating_) quitTimer_.Stop();
  savePlacement();
  application_->shutdown();
  if (frame_ != nullptr) frame_->Destroy();
  frame_ = nullptr;
  dialogs_.setParent(nullptr);
  // The program ends with its main window, whatever other top-level window the toolkit keeps.
  if (IsMainLoopRunning()) {
    ExitMainLoop();
  } else {
    CallAfter([this] { ExitMainLoop(); });
  }
}

void WizardWxApp::terminate() {
  // SIGTERM asks for an end now: every dialog is cancelled until the program has ended, those
  // of the exit itself included (the logout, which may wait for a silent server).
  exitPending_ = true;
  terminating_ = true;
  closeDialogs();
  startQuitTimer();
  if (closing_) return;
  // The start-up, a command or a job under way has its objects on the stack: they must not be
  // torn down beneath it. The program closes once it has returned (at the end of the start-up
  // or of the road that is under way).
  if (busy_ == 0 && running_ && frame_ != nullptr) frame_->Close();
}

void WizardWxApp::startQuitTimer() {
  if (quitTimer_.IsRunning()) return;
  if (!quitTimerBound_) quitTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { closeDialogs(); });
  quitTimerBound_ = true;
  quitTimer_.Start(kQuitTimerMs);
}

void WizardWxApp::closeDialogs() {
  std::vector<wxWindow*> open;
  for (wxWindow* window : wxTopLevelWindows) {
    // A wait dialog runs hidden at first: its request is cancelled at once all the same.
    const auto* model = dynamic_cast<ModelDialogWindow*>(window);
    const bool running = window->IsShown() || (model != nullptr && model->running());
    if (window != frame_ && running && dynamic_cast<wxDialog*>(window) != nullptr) open.push_back(window);
  }
  for (wxWindow* window : open) window->Close();
  // File Open and the message boxes are GTK's own, in no list of wx's windows: ended as their
  // Cancel or close box ends them.
  if (fileDialog_ != nullptr) fileDialog_->cancel();
  messageBox_.answerOpenBoxes();
}

template <class Work>
void WizardWxApp::onRoad(Work&& work) {
  ++busy_;
  work();
  --busy_;
  if (busy_ != 0) return;
  if (exitPending_ && running_ && frame_ != nullptr) return static_cast<void>(frame_->Close());
  // The next file held waits for the main loop, so that a long queue does not nest roads.
  if (!heldFiles_.empty()) CallAfter([this] { processHeldFile(); });
}

void WizardWxApp::onCommand(int command) {
  if (closing_) return;
  // Coming to the front is no road of its own: the file it brings is offered as a dropped one.
  if (command == WizardApplication::kBringToFront) return bringToFront();
  onRoad([this, command] { runCommand(command); });
}

void WizardWxApp::runCommand(int command) {
  switch (command) {
    case MainFrame::kOpen:
      return openFile();
    case MainFrame::kExit:
      frame_->Close();
      return;
    case MainFrame::kPreferences:
      return application_->preferencesCommand();
    case MainFrame::kAlwaysOnTop:
      return application_->toggleAlwaysOnTop();
    case MainFrame::kHelp:
      return openHelp();
    case MainFrame::kAbout:
      return application_->aboutCommand();
    case WizardApplication::kBringToFront:
      return bringToFront();
    case WizardApplication::kUpdatePrompt:
      return application_->updatePrompt();
    default:
      return;
  }
}

void WizardWxApp::processFile(const std::wstring& path, int32_t format) {
  if (closing_) return;
  onRoad([this, &path, format] { application_->processFile(path, format); });
  if (!NonInteractive::canAsk()) CallAfter([this] { endWhenSearched(); });
}

void WizardWxApp::offerFile(const std::wstring& path, int32_t format) {
  if (closing_) return;
  if (!running_ || busy_ > 0 || !heldFiles_.empty()) {
    ++filesWaiting_;
    heldFiles_.push_back(HeldFile{path, format});
    const bool job = running_ && application_->jobRunning();
    application_->context().log->addNaming(
        kLogInfo, (job ? L"Waits until the job under way has ended: " : L"Waits until the open dialog is closed: ") + path);
    if (busy_ == 0 && running_) CallAfter([this] { processHeldFile(); });
    return;
  }
  processFile(path, format);
}

void WizardWxApp::processHeldFile() {
  if (heldFiles_.empty() || busy_ != 0 || !running_ || closing_) return;
  const HeldFile held = heldFiles_.front();
  heldFiles_.pop_front();
  --filesWaiting_;
  processFile(held.path, held.format);
}

void WizardWxApp::onDrop(const DropArea::Drop& drop) {
  if (closing_ || !application_) return;
  if (drop.file) return offerFile(PAL::fileNameToWide(*drop.file), -1);
  // The log names every item; the box tells the first few notices (a person dropping again and
  // again need not answer a box for each).
  for (const std::wstring& line : drop.refused) application_->context().log->addNaming(kLogError, line);
  if (dropNotices_.size() < kRefusedNamesShown) dropNotices_.push_back(drop.notice);
  showDropNotices();
}

void WizardWxApp::showDropNotices() {
  // During the start-up the notices wait for its end.
  if (closing_ || dropNoticeShown_ || !running_) return;
  // A road of its own: a file handed over while the box is shown waits for it, as under any box.
  onRoad([this] {
    dropNoticeShown_ = true;
    while (!closing_ && !dropNotices_.empty()) {
      const std::wstring notice = dropNotices_.front();
      dropNotices_.pop_front();
      messageBox_.show(notice, L"Parvex Wizard", plat::ui::MessageIcon::Warning, plat::ui::MessageButtons::Ok);
    }
    dropNoticeShown_ = false;
  });
}

bool WizardWxApp::takeHandOver(const std::wstring& name, const std::shared_ptr<ApplicationLog>& log) {
  if (!takingHandOvers_) {
    if (!name.empty()) log->addNaming(kLogError, L"Not searched, the wizard is closing: " + name);
    return false;
  }
  if (!name.empty() && filesWaiting_.fetch_add(1) >= kHeldFilesMax) {
    --filesWaiting_;
    log->addNaming(kLogError, L"Not searched, " + std::to_wstring(kHeldFilesMax) + L" files wait already: " + name);
    noteRefusedFile(name);
    return false;
  }
  // A place is held for the name until its start has confirmed it (settleHandOver).
  return true;
}

void WizardWxApp::settleHandOver(const std::wstring& name, bool taken, const std::shared_ptr<ApplicationLog>& log) {
  if (taken) {
    // The user-interface thread queues the name; until then it counts as waiting.
    CallAfter([this, name] { onHandOver(name); });
    return;
  }
  if (name.empty()) return;
  --filesWaiting_;
  log->addNaming(kLogWarning, L"Not searched, the start that handed it over gave up waiting: " + name);
}

void WizardWxApp::onHandOver(const std::wstring& name) {
  if (!name.empty()) --filesWaiting_;  // offerFile counts it again as it holds it
  if (!application_ || closing_) {
    if (!name.empty() && application_)
      application_->context().log->addNaming(kLogError, L"Not searched, the wizard was closed: " + name);
    return;
  }
  // Each name handed over is queued at once: a later hand-over never replaces it.
  if (!name.empty()) offerFile(name, -1);
  postCommand(WizardApplication::kBringToFront);
}

void WizardWxApp::noteRefusedFile(const std::wstring& name) {
  const std::lock_guard<std::mutex> lock(refusedLock_);
  // The box names a few; the log names every one.
  if (refusedFiles_.size() < kRefusedNamesShown) refusedFiles_.push_back(name);
  ++refusedCount_;
  if (refusedNoticePosted_) return;
  refusedNoticePosted_ = true;
  CallAfter([this] { showRefusedFiles(); });
}

void WizardWxApp::showRefusedFiles() {
  // The box shown takes the names refused meanwhile once it is answered; during the start-up
  // the names wait for its end.
  if (closing_ || refusedNoticeShown_ || !running_) return;
  // A road of its own: a file handed over while the box is shown waits for it, as under any box.
  onRoad([this] {
    refusedNoticeShown_ = true;
    while (!closing_) {
      std::vector<std::wstring> names;
      std::size_t count = 0;
      {
        const std::lock_guard<std::mutex> lock(refusedLock_);
        names.swap(refusedFiles_);
        count = refusedCount_;
        refusedCount_ = 0;
        if (count == 0) {
          refusedNoticePosted_ = false;
          break;
        }
      }
      messageBox_.show(refusedFilesText(names, count, kHeldFilesMax), L"Parvex Wizard",
                       plat::ui::MessageIcon::Warning, plat::ui::MessageButtons::Ok);
    }
    refusedNoticeShown_ = false;
  });
}

void WizardWxApp::bringToFront() {
  if (frame_ == nullptr) return;
  if (!running_) {
    // Dialogs of the start-up run their own loops: the file waits until the start is done.
    bringToFrontDeferred_ = true;
    return;
  }
  if (frame_->IsIconized()) frame_->Iconize(false);
  frame_->Show();
  frame_->Raise();
  // The command line's file, offered once.
  const std::wstring pending = application_->pendingFile();
  application_->setPendingFile(L"");
  if (!pending.empty()) offerFile(pending, -1);
}

void WizardWxApp::openFile() {
  ProfileStore store(profile_);
  WizardFileDialogModel model(application_->preferences().supportedFormats, store);
  WizardFileDialog dialog(dialogOwner(frame_), model);
  FileDialogChoice choice;
  fileDialog_ = &dialog;
  const bool chosen = dialog.run(choice);
  fileDialog_ = nullptr;
  if (!chosen) return;
  processFile(PAL::fileNameToWide(choice.path), choice.format);
}

void WizardWxApp::openHelp() {
  plat::ui::UiPorts ports;
  ports.browser = browser_.get();
  waitCursor_.begin();
  const bool opened = HelpPage::open(ports, programPath());
  waitCursor_.end();
  if (!opened)
    messageBox_.show(kHelpFailed, L"Parvex Wizard", plat::ui::MessageIcon::Error, plat::ui::MessageButtons::Ok);
}

void WizardWxApp::setAlwaysOnTop(bool onTop) {
  if (frame_ == nullptr) return;
  const long style = frame_->GetWindowStyleFlag();
  frame_->SetWindowStyleFlag(onTop ? style | wxSTAY_ON_TOP : style & ~wxSTAY_ON_TOP);
  if (wxMenuBar* menus = frame_->GetMenuBar()) menus->Check(MainFrame::kAlwaysOnTop, onTop);
  if (wxToolBar* tools = frame_->GetToolBar()) tools->ToggleTool(MainFrame::kAlwaysOnTop, onTop);
}

void WizardWxApp::setDropAreaState(int32_t state) {
  dropArea_.setState(state);
  if (frame_ != nullptr) frame_->dropArea().refreshState();
}

void WizardWxApp::setStatusText(const std::wstring& text) {
  if (frame_ != nullptr) frame_->setStatusText(text);
}

void WizardWxApp::postCommand(int command) {
  CallAfter([this, command] { onCommand(command); });
}

void WizardWxApp::restorePlacement() {
  ProfileStore store(profile_);
  const FramePlacementValues values = FramePlacement(store).restore(screenGeometry());
  frame_->SetSize(FramePlacement::clampWidth(values.width), FramePlacement::clampHeight(values.height));
  if (values.positioned) frame_->Move(values.x, values.y);
  if (values.showCommand == 3) frame_->Maximize();
}

void WizardWxApp::savePlacement() {
  if (frame_ == nullptr) return;
  FramePlacementValues values;
  values.positioned = true;
  values.showCommand = frame_->IsMaximized() ? 3 : frame_->IsIconized() ? 2 : 1;
  const wxRect rect = frame_->GetRect();
  values.x = rect.x;
  values.y = rect.y;
  values.width = rect.width;
  values.height = rect.height;
  ProfileStore store(profile_);
  FramePlacement(store).save(values, screenGeometry());
}

}  // namespace wizard

// The application object is made by main (it needs the single-instance lock), not by wx.
wizard::WizardWxApp& wxGetApp() { return *static_cast<wizard::WizardWxApp*>(wxApp::GetInstance()); }
