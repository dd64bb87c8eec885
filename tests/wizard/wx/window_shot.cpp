// Shows one of the wizard's windows on the display named by DISPLAY, takes a screenshot of it
// once it has been painted and saves it as PNG: `window_shot main FILE.png`, the job dialog
// showing a search error before and after Show Details: `window_shot processing BEFORE AFTER`,
// the job dialog showing a long error: `window_shot job_error FILE.png [LENGTH]` (LENGTH: an
// engine error of that many characters after peak picking), a message box with 250 KB of a
// server's text: `window_shot long_box`, the login and the sheet typed into
// (dialog_keys_run.h): `window_shot login_keys`, `window_shot sheet_enter`, File Open going into a
// data folder: `window_shot open_folder FOLDER`, or opening its "fid": `window_shot open_marker
// FOLDER`, the owners of dialogs opened over the job
// dialog: `window_shot owner`, one of the small dialogs: `window_shot login LOGIN.png CHANGE.png` (before and after
// "Change..."), `window_shot progress FILE.png`, `window_shot update FILE.png`,
// `window_shot entry FILE.png`, or the preferences sheet (sheet_shots.h):
// `window_shot preferences FILE.png [PAGE]` and `window_shot refusal FILE.png`; the sheet's
// Escape after Stop Masses > Add... (sheet_escape_run.h): `window_shot sheet_escape`; a click on
// a control that partly shows (sheet_click_run.h): `window_shot sheet_click`; a scrolled page laid
// out anew with its font SCALE times as large (sheet_relayout_run.h): `window_shot sheet_relayout
// SCALE`; every page
// walked with Tab (sheet_tabs_run.h): `window_shot sheet_tabs FILE.png`.

#include <wx/app.h>
#include <wx/image.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/check_update_dialog.h"
#include "com_queue_pump.h"
#include "app/drop_area.h"
#include "server/login_dialog.h"
#include "model_dialog_window.h"
#include "server/request_progress_dialog.h"
#include "server/server_session.h"
#include "app/system_program_clock.h"
#include "preferences/text_entry_dialog.h"
#include "job/job_error_text.h"
#include "app/application_log.h"
#include "app/wizard_text.h"
#include "wx_message_box.h"
#include "job/result_address_dialog.h"
#include "main_frame.h"
#include "processing_window.h"
#include "sheet_shots.h"
#include "layout_faults.h"
#include "text_faults.h"
#include "preferences/profile_store.h"
#include "window_screenshot.h"
#include "chooser_driver.h"
#include "native_dialog.h"
#include "wizard_file_dialog.h"
#include "wx_dialog_runner.h"
// Last: X11's macros would clash with the names of the headers above.
#include "sheet_escape_run.h"
#include "sheet_click_run.h"
#include "sheet_relayout_run.h"
#include "sheet_tabs_run.h"
#include "dialog_keys_run.h"

namespace wiztest {
// The size of the largest mapped top-level window titled `title` (dialog_keys_run.h); 0x0 when none.
inline wxSize mappedWindowSize(const std::string& title);
}  // namespace wiztest

namespace {

int gResult = 1;

using testsupport::saveScreenshot;

// A job whose opening fails, by default with a search error, so the dialog offers its details;
// or, given `pickingError`, a job that opens, reports peak picking in progress for a few ticks
// and then fails with that text as the engine's error.
class FailingJob : public wizard::ProcessingJob {
 public:
  explicit FailingJob(uint32_t code = 0x80001007u, std::wstring pickingError = L"")
      : code_(code), pickingError_(std::move(pickingError)) {}
  int32_t open(const std::wstring&, int32_t) override { return picking() ? 0 : static_cast<int32_t>(code_); }
  std::wstring sampleName() const override { return L""; }
  std::wstring sampleId() const override { return L""; }
  bool openedByEngine() const override { return true; }
  int32_t startPeakPicking() override { return 0; }
  int32_t peakPickingStatus() const override { return !picking() ? -1 : ++asked_ < kPickingTicks ? 0 : 3; }
  bool progressFinished() const override { return !picking() || asked_ >= kPickingTicks; }
  std::wstring progressMessage() const override { return picking() ? L"Peak picking: scan 12 of 40" : L""; }
  int32_t progressPercent() const override { return 30; }
  void stopProgress() override {}
  std::wstring lastErrorDescription() override { return pickingError_; }
  void cancelProcessing() override {}
  void collectPeaks() override {}
  wizard::SearchPeakList& peaks() override { return peaks_; }
  int32_t removeStopMasses() override { return 0; }
  void closeDataSource() override {}

 private:
  static constexpr int kPickingTicks = 5;
  bool picking() const { return !pickingError_.empty(); }

  uint32_t code_;
  std::wstring pickingError_;
  mutable int asked_ = 0;
  wizard::SearchPeakList peaks_;
};

class NoServer : public wizard::ProcessingServer {
 public:
  bool ensureSearchPermission(std::wstring&) override { return false; }
  bool acceptsNegativeIons() override { return true; }
  std::wstring serverUrl() const override { return L""; }
  std::shared_ptr<wizard::ServerRequest> makeSubmission(const std::wstring&, const wizard::SearchPeakList&,
                                                        std::shared_ptr<wizard::ServerMessageTarget>) override {
    return nullptr;
  }
};

// The job dialog over a failing job: `shoot` runs (once per paint that `ready` accepts, after
// that paint) until it destroys the window.
class JobDialogShots {
 public:
  explicit JobDialogShots(uint32_t code, std::wstring pickingError = L"") : job_(code, std::move(pickingError)) {}
  virtual ~JobDialogShots() = default;

 protected:
  void open() {
    window_ = new wizard::ProcessingWindow(nullptr, model_);
    window_->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
      event.Skip();
      if (pending_ || !ready()) return;
      pending_ = true;
      window_->CallAfter([this] {
        pending_ = false;
        shoot();
      });
    });
    window_->Show();
    window_->start();
  }
  virtual bool ready() = 0;
  virtual void shoot() = 0;

  wizard::WizardContext context_;
  FailingJob job_;
  NoServer server_;
  wizard::ProcessingDialog model_{context_, job_, server_, L"/data/run.mzXML", -1};
  wizard::ProcessingWindow* window_ = nullptr;
  bool pending_ = false;
};

// Shoots the job dialog once it shows the error, then again after Show Details; status 5 when
// a text is cut or a control lies out of place in either (printed).
class ProcessingShots : public JobDialogShots {
 public:
  ProcessingShots(const wxString& before, const wxString& after)
      : JobDialogShots(0x80001007u), before_(before), after_(after) {
    open();
  }

 private:
  bool ready() override {
    if (!model_.isShown(wizard::ProcessingDialog::kShowDetails)) return false;
    // The second shot waits for a paint of the grown window.
    return shots_ != 1 || window_->GetClientSize().y >= model_.rect().height;
  }

  void shoot() override {
    if (shots_ == 0) {
      ++shots_;
      gResult = saveScreenshot(*window_, before_) ? 1 : 2;
      cut_ = reportFaults();
      window_->click(wizard::ProcessingDialog::kShowDetails);
      window_->Refresh();
    } else if (shots_ == 1) {
      ++shots_;
      // Let GTK lay out and draw the grown window before it is copied.
      while (wxTheApp->Pending()) wxTheApp->Dispatch();
      window_->Update();
      if (gResult == 1) gResult = saveScreenshot(*window_, after_) ? 0 : 2;
      cut_ = reportFaults() || cut_;
      if (gResult == 0 && cut_) gResult = 5;
      window_->Destroy();
    }
  }

  // Prints every text cut and control out of place in the dialog; whether there was one.
  bool reportFaults() {
    std::vector<std::string> faults = testsupport::layoutFaults(*window_);
    for (const std::string& fault : wiztest::textCutFaults(*window_)) faults.push_back(fault);
    for (const std::string& fault : wiztest::screenFaults(*window_)) faults.push_back(fault);
    for (const std::string& fault : faults) std::fprintf(stderr, "%s\n", fault.c_str());
    return !faults.empty();
  }

  wxString before_, after_;
  int shots_ = 0;
  bool cut_ = false;
};

// The job dialog showing a long error: shot once painted; status 0 when the whole text is
// shown (wrapped) and no control is cut or lies over another, 3 when the text differs, 5 when
// the layout has faults (printed). With `pickingError` characters, the error comes from the
// engine after peak picking has run a while: the dialog shows the excerpt of it that
// shownExcerpt gives (the whole error when it is short), with room for every line, and stays
// within the screen.
class JobErrorShot : public JobDialogShots {
 public:
  // 0x80002005: "This file contains MS/MS data. ..."
  JobErrorShot(const wxString& file, long pickingError)
      : JobDialogShots(0x80002005u, engineError(pickingError)), file_(file) {
    open();
  }

 private:
  static std::wstring engineError(long length) {
    std::wstring text;
    while (static_cast<long>(text.size()) < length)
      text += L"The centroid of peak " + std::to_wstring(text.size()) + L" of the spectrum cannot be found. ";
    return text.substr(0, static_cast<std::size_t>(std::max(0L, length)));
  }

  bool ready() override { return model_.text(wizard::ProcessingDialog::kStatus).rfind(L"Error: ", 0) == 0; }

  void shoot() override {
    if (done_) return;
    done_ = true;
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    window_->Update();
    wxString shown;
    std::vector<std::string> faults = testsupport::layoutFaults(*window_);
    for (const std::string& fault : wiztest::textCutFaults(*window_)) faults.push_back(fault);
    for (const std::string& fault : wiztest::screenFaults(*window_)) faults.push_back(fault);
    if (window_->GetSize().y > wxGetDisplaySize().y)
      faults.push_back("the dialog is " + std::to_string(window_->GetSize().y) + " pixels high");
    for (const wxWindow* child : window_->GetChildren()) {
      if (const auto* label = dynamic_cast<const wxStaticText*>(child)) shown = label->GetLabel();
    }
    shown.Replace("\n", " ");
    for (const std::string& fault : faults) std::fprintf(stderr, "%s\n", fault.c_str());
    wxString expected(wizard::shownExcerpt(model_.text(wizard::ProcessingDialog::kStatus)));
    expected.Replace("\n", " ");
    if (shown != expected) std::fprintf(stderr, "shown: %s\n", shown.utf8_string().c_str());
    gResult = !saveScreenshot(*window_, file_) ? 2 : shown != expected ? 3 : !faults.empty() ? 5 : 0;
    window_->Destroy();
  }

  wxString file_;
  bool done_ = false;
};

// A message box with 250 KB of a server's text (a login refused with a long "errorstring"):
// status 0 when the box showed within the screen at once and the log holds the whole text, 3
// when it was larger than the screen, 4 when the log lacks the text, 5 when no box showed
// within 30 s (printed).
class LongBoxRun {
 public:
  LongBoxRun() { wxTheApp->CallAfter([this] { run(); }); }

 private:
  void run() {
    log_ = std::make_shared<wizard::ApplicationLog>();
    box_.setLog(log_);
    std::wstring reason;
    while (reason.size() < 250000) reason += L"The account is locked. ";
    const std::wstring text = L"Login to Parvex Server 'parvex.test' failed with reason '" + reason + L"'";
    const auto started = wxGetLocalTimeMillis();
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      // The box is GTK's own window; its size is read from the display.
      const wxSize size = wiztest::mappedWindowSize("Parvex Wizard");
      if (size.y <= 0 && (wxGetLocalTimeMillis() - started).ToLong() < 30000) return;
      look.Stop();
      if (size.y <= 0) {
        std::fprintf(stderr, "no box showed\n");
        result_ = 5;
      } else if (size.x > wxGetDisplaySize().x || size.y > wxGetDisplaySize().y) {
        std::fprintf(stderr, "the box is %dx%d\n", size.x, size.y);
        result_ = 3;
      } else {
        result_ = 0;
      }
      box_.answerOpenBoxes();
    });
    look.Start(100);
    box_.show(text, L"Parvex Wizard", plat::ui::MessageIcon::Error, plat::ui::MessageButtons::Ok);
    look.Stop();
    // The log keeps the text as far as its own bound for a message goes, far beyond the box.
    const bool logged = log_->lastMessage().find(reason.substr(0, 8000)) != std::wstring::npos;
    if (!logged) std::fprintf(stderr, "the log lacks the text\n");
    gResult = result_ != 0 ? result_ : logged ? 0 : 4;
    wxTheApp->ExitMainLoop();
  }

  wizard::WxMessageBox box_;
  std::shared_ptr<wizard::ApplicationLog> log_;
  int result_ = 5;
};

// File Open on an XMASS data folder, driven through GTK's chooser as a person drives it. Status
// 0 when the choice is the folder's "fid" with format 5, 3 when the choice differs (printed), 4
// when nothing was chosen within 30 s, 5 when "fid" was never listed, 6 when GTK's chooser
// cannot be driven.
class OpenFolderRun {
 public:
  // `byMarker`: with the XMASS and peak-list filters, the user looks into the folder with the
  // peak-list filter, takes the XMASS filter, and opens "fid" from the list; else, with the
  // XMASS filter alone, the user goes into the folder, which is accepted at once.
  OpenFolderRun(const wxString& folder, bool byMarker) : folder_(folder.utf8_string()), byMarker_(byMarker) {
    wxTheApp->CallAfter([this] { run(); });
  }

 private:
  void run() {
    wizard::ApplicationProfile profile;
    wizard::ProfileStore store(profile);
    wizard::WizardFileDialogModel model(byMarker_ ? std::vector<int32_t>{5, 0} : std::vector<int32_t>{5}, store);
    wizard::WizardFileDialog dialog(nullptr, model);
    wiztest::ChooserDriver driver(dialog.dialog());
    if (!driver.available()) {
      std::fprintf(stderr, "GTK's file chooser cannot be driven\n");
      gResult = 6;
      wxTheApp->ExitMainLoop();
      return;
    }
    bool listed = false;
    int step = 0;
    wxTimer steps;
    steps.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (step == 0) {
        // The dialog is up: into the folder, with the peak-list filter when going by the marker.
        if (byMarker_) driver.chooseFilter(1);
        driver.goTo(folder_);
        step = byMarker_ ? 1 : 3;
      } else if (step == 1 && wizard::chooserFolder(dialog.dialog()) == folder_) {
        driver.chooseFilter(0);
        step = 2;
      } else if (step == 2) {
        const std::vector<std::string> names = driver.listedNames();
        if (std::find(names.begin(), names.end(), "fid") == names.end()) return;
        listed = true;
        driver.open(folder_ + "/fid");
        step = 3;
      }
    });
    steps.Start(50);
    wxTimer giveUp;
    giveUp.Bind(wxEVT_TIMER, [&dialog](wxTimerEvent&) { dialog.dialog().EndModal(wxID_CANCEL); });
    giveUp.StartOnce(30000);
    wizard::FileDialogChoice choice;
    const bool chosen = dialog.run(choice);
    steps.Stop();
    giveUp.Stop();
    const std::string expected = folder_ + "/fid";
    if (chosen) std::fprintf(stderr, "chosen: %s (format %d)\n", choice.path.c_str(), static_cast<int>(choice.format));
    if (byMarker_ && !listed) std::fprintf(stderr, "fid was never listed with the XMASS filter\n");
    gResult = byMarker_ && !listed ? 5 : !chosen ? 4 : choice.path == expected && choice.format == 5 ? 0 : 3;
    wxTheApp->ExitMainLoop();
  }

  std::string folder_;
  bool byMarker_;
};

// The result page the browser did not open: its address is shown whole in a read-only field
// from which it can be selected (and so copied). Shot once shown; status 0 when the field
// cannot be edited and selecting all of it gives the whole address, 3 otherwise, 5 when the
// dialog reaches outside the screen (printed).
class ResultAddressRun {
 public:
  explicit ResultAddressRun(const wxString& file) : file_(file) { wxTheApp->CallAfter([this] { run(); }); }

 private:
  static constexpr const wchar_t* kAddress =
      L"http://127.0.0.1:8080/parvex/cgi/../cgi/master_results.pl?file=../data/20261215/F0012345.dat&sessionID=S1";

  void run() {
    wizard::ResultAddressDialog dialog(L"the command \"xdg-open\" could not be started: No such file or directory",
                                       kAddress);
    wxTheApp->CallAfter([this] { check(); });
    wizard::WxDialogRunner runner;
    runner.runModal(dialog);
    wxTheApp->ExitMainLoop();
  }

  // Runs inside the dialog's loop: the newest top-level window is the dialog.
  void check() {
    wxWindow* window = wxTopLevelWindows.GetLast()->GetData();
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    window->Update();
    wxTextCtrl* field = nullptr;
    auto* dialog = dynamic_cast<wizard::ModelDialogWindow*>(window);
    for (wxWindow* child : (dialog != nullptr ? dialog->body() : *window).GetChildren())
      if (auto* text = dynamic_cast<wxTextCtrl*>(child)) field = text;
    bool copied = false;
    if (field != nullptr) {
      field->SelectAll();
      copied = !field->IsEditable() && field->GetStringSelection() == wxString(kAddress);
      if (!copied) std::fprintf(stderr, "selected: %s\n", field->GetStringSelection().utf8_string().c_str());
    } else {
      std::fprintf(stderr, "the dialog has no address field\n");
    }
    const std::vector<std::string> faults = wiztest::screenFaults(*static_cast<wxTopLevelWindow*>(window));
    for (const std::string& fault : faults) std::fprintf(stderr, "%s\n", fault.c_str());
    gResult = !saveScreenshot(*window, file_) ? 2 : !copied ? 3 : faults.empty() ? 0 : 5;
    window->Close();  // as the close box: the dialog ends
  }

  wxString file_;
};

// Dialogs opened while another is open belong to that one, not to the always-on-top main
// window (which GTK would bring up over it): the job dialog over the main window, then a text
// entry run through the desktop's dialog runner. Both must also stay above that window.
class OwnerRun {
 public:
  // `above`: status 0 when the job dialog and the dialog over it stay above the always-on-top
  // main window (wxSTAY_ON_TOP), 3 otherwise; else status 0 when each belongs to the right window.
  explicit OwnerRun(bool above) : above_(above) { wxTheApp->CallAfter([this] { run(); }); }

 private:
  void run() {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Parvex Wizard", wxDefaultPosition, wxSize(480, 320),
                              wxDEFAULT_FRAME_STYLE | wxSTAY_ON_TOP);
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    runner_.setParent(frame);
    job_ = new wizard::ProcessingWindow(frame, model_);
    job_->Show();
    job_->start();
    wxTheApp->CallAfter([this] { checkEntry(); });
    wizard::TextEntryDialog entry(L"Parvex Wizard", L"Parvex Server:", L"http://parvex.test/cgi");
    runner_.runModal(entry);
    const bool jobOwned = job_->GetParent() == frame;
    if (!jobOwned) std::fprintf(stderr, "the job dialog does not belong to the main window\n");
    const bool jobAbove = job_->HasFlag(wxSTAY_ON_TOP);
    if (!jobAbove) std::fprintf(stderr, "the job dialog does not stay above the main window\n");
    if (above_) {
      gResult = entryAbove_ && jobAbove ? 0 : 3;
    } else {
      gResult = entryOwned_ && jobOwned ? 0 : 3;
    }
    job_->Destroy();
    frame->Destroy();
  }

  // Runs inside the entry's loop: the newest dialog is the entry.
  void checkEntry() {
    wxWindow* entry = wxTopLevelWindows.GetLast()->GetData();
    entryOwned_ = entry != job_ && entry->GetParent() == job_;
    if (!entryOwned_) std::fprintf(stderr, "the entry does not belong to the job dialog\n");
    entryAbove_ = entry != job_ && entry->HasFlag(wxSTAY_ON_TOP);
    if (!entryAbove_) std::fprintf(stderr, "the entry does not stay above the main window\n");
    entry->Close();  // as the close box: the entry ends
  }

  bool above_;
  wizard::WxDialogRunner runner_;
  wizard::WizardContext context_;
  FailingJob job_model_;
  NoServer server_;
  wizard::ProcessingDialog model_{context_, job_model_, server_, L"/data/run.mzXML", -1};
  wizard::ProcessingWindow* job_ = nullptr;
  bool entryOwned_ = false;
  bool entryAbove_ = false;
};

// Shoots a small dialog once it has been painted at the size laid out for its texts, then
// again after each further step, each time once the changed dialog has been painted.
class DialogShots {
 public:
  using Step = std::function<void(wizard::ModelDialogWindow&)>;

  // `prepare` runs once the dialog is open; each later step runs before its shot.
  DialogShots(plat::ui::DialogModel& model, const Step& prepare, std::vector<std::pair<Step, wxString>> shots)
      : model_(model), shots_(std::move(shots)) {
    window_ = new wizard::ModelDialogWindow(nullptr, model, *wizard::dialogLayout(model.templateId()));
    window_->body().Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
      event.Skip();
      // Once it has the size laid out for its texts at the screen's font.
      if (pending_ || window_->GetClientSize() != window_->laidOutSize()) return;
      pending_ = true;
      window_->CallAfter([this] { shoot(); });
    });
    window_->start();
    if (prepare) prepare(*window_);
    window_->sync();
  }

 private:
  void shoot() {
    // Let GTK draw everything that is due before the window is copied.
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    window_->Update();
    if (!testsupport::saveScreenshot(*window_, shots_[next_].second)) {
      gResult = 2;
      window_->Destroy();
      return;
    }
    // Every label and button shows its whole text, within the screen; every control that takes
    // the focus is brought into sight when it does.
    std::vector<std::string> faults = wiztest::textFaults(window_->body());
    for (std::string& fault : focusFaults()) faults.push_back(std::move(fault));
    for (std::string& fault : wiztest::screenFaults(*window_)) faults.push_back(std::move(fault));
    for (const std::string& fault : faults) {
      std::fprintf(stderr, "%s\n", fault.c_str());
      cut_ = true;
    }
    if (++next_ == shots_.size()) {
      gResult = cut_ ? 5 : 0;
      window_->Destroy();
      return;
    }
    if (shots_[next_].first) shots_[next_].first(*window_);
    window_->sync();
    window_->Refresh();
    pending_ = false;
  }

  // Gives the focus to each control of the dialog that takes it from the keyboard, as Tab
  // does; a fault line for each that is then out of sight.
  std::vector<std::string> focusFaults() {
    std::vector<std::string> faults;
    wxWindow* const before = wxWindow::FindFocus();
    for (wxWindow* child : window_->body().GetChildren()) {
      if (!child->IsShown() || !child->IsEnabled() || !child->AcceptsFocusFromKeyboard()) continue;
      child->SetFocus();
      while (wxTheApp->Pending()) wxTheApp->Dispatch();
      for (std::string& fault : wiztest::outOfSightFaults(*window_, window_->body(), *child)) faults.push_back(std::move(fault));
    }
    if (before != nullptr) before->SetFocus();
    return faults;
  }

  plat::ui::DialogModel& model_;
  std::vector<std::pair<Step, wxString>> shots_;
  wizard::ModelDialogWindow* window_ = nullptr;
  std::size_t next_ = 0;
  bool pending_ = false;
  bool cut_ = false;
};

// The models of the small dialogs, with what they need.
struct SmallDialogs {
  wizard::WizardContext context;
  wizard::ServerEntry entry{L"http://parvex.test/cgi/"};
  wizard::ServerSession session{context};
  wizard::LoginDialog login{session, entry, wizard::LoginDialog::kModeLogin};
  wizard::RequestProgressDialog progress{context};
  wizard::ApplicationProfile profile;
  wizard::SystemProgramClock clock;
  wizard::UpdateChecker checker{profile, L"Wizard", clock, L"http://update.parvex.test"};
  wizard::CheckUpdateDialog update{checker, context};
  wizard::TextEntryDialog entryDialog{L"Parvex Wizard - Preferences", L"Parvex Server:", L"http://parvex.test/cgi"};
};

class ShotApp : public wxApp {
 public:
  bool OnInit() override {
    wxInitAllImageHandlers();
    wizard::ComQueuePump::install();
    if (argc == 4 && argv[1] == "processing") {
      processing_ = std::make_unique<ProcessingShots>(argv[2], argv[3]);
      return true;
    }
    if (argc == 2 && (argv[1] == "owner" || argv[1] == "above")) {
      owner_ = std::make_unique<OwnerRun>(argv[1] == "above");
      return true;
    }
    if (argc == 3 && (argv[1] == "open_folder" || argv[1] == "open_marker")) {
      openFolder_ = std::make_unique<OpenFolderRun>(argv[2], argv[1] == "open_marker");
      return true;
    }
    if (argc == 3 && argv[1] == "result_address") {
      resultAddress_ = std::make_unique<ResultAddressRun>(argv[2]);
      return true;
    }
    if ((argc == 3 || argc == 4) && argv[1] == "job_error") {
      long length = 0;
      if (argc == 4) argv[3].ToLong(&length);
      jobError_ = std::make_unique<JobErrorShot>(argv[2], length);
      return true;
    }
    if (argc == 2 && argv[1] == "long_box") {
      longBox_ = std::make_unique<LongBoxRun>();
      return true;
    }
    if (argc == 2 && argv[1] == "login_keys") {
      loginKeys_ = std::make_unique<wiztest::LoginKeysRun>(gResult);
      return gResult != 77;
    }
    if (argc == 2 && argv[1] == "sheet_enter") {
      sheetEnter_ = std::make_unique<wiztest::SheetEnterRun>(gResult);
      return gResult != 77;
    }
    if (argc == 3 && argv[1] == "sheet_tabs") {
      tabs_ = std::make_unique<wiztest::SheetTabsRun>(gResult, argv[2]);
      return gResult != 77;
    }
    if (argc == 2 && argv[1] == "sheet_click") {
      click_ = std::make_unique<wiztest::SheetClickRun>(gResult);
      return gResult != 77;
    }
    if (argc == 3 && argv[1] == "sheet_relayout") {
      double scale = 1;
      argv[2].ToCDouble(&scale);
      relayout_ = std::make_unique<wiztest::SheetRelayoutRun>(gResult, scale);
      return gResult != 77;
    }
    if (argc == 2 && argv[1] == "sheet_escape") {
      escape_ = std::make_unique<wiztest::SheetEscapeRun>(gResult);
      return gResult != 77;
    }
    if (argc == 3 && (argv[1] == "preferences" || argv[1] == "refusal")) {
      sheet_ = std::make_unique<wiztest::SheetShots>(argv[1] == "refusal", argv[2], gResult);
      return true;
    }
    if (argc == 4 && argv[1] == "preferences") {
      long page = 0;
      argv[3].ToLong(&page);
      sheet_ = std::make_unique<wiztest::SheetShots>(false, argv[2], gResult, static_cast<int>(page));
      return true;
    }
    if (startDialog()) return true;
    if (argc != 3) return false;
    file_ = argv[2];
    area_.setState(wizard::DropArea::kReady);
    frame_ = new wizard::MainFrame(area_, nullptr, nullptr);
    frame_->SetSize(wxSize(480, 320));
    frame_->Show();
    // Shoot after the drop area's first paint has been handled.
    frame_->dropArea().Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
      event.Skip();
      if (!painted_) CallAfter([this] { shoot(); });
      painted_ = true;
    });
    return true;
  }

 private:
  // The small dialogs; false for any other mode.
  bool startDialog() {
    const wxString mode = argc > 1 ? argv[1] : wxString();
    const auto shot = [this](int index) { return std::make_pair(DialogShots::Step(), wxString(argv[index])); };
    if (mode == "login" && argc == 4) {
      const DialogShots::Step change = [](wizard::ModelDialogWindow& window) {
        window.click(wizard::LoginDialog::kChange);
      };
      dialogs_ = std::make_unique<SmallDialogs>();
      shots_ = std::make_unique<DialogShots>(dialogs_->login, nullptr,
                                             std::vector<std::pair<DialogShots::Step, wxString>>{
                                                 shot(2), std::make_pair(change, wxString(argv[3]))});
      return true;
    }
    if (argc != 3) return false;
    if (mode == "progress") {
      // The request is never started: the dialog is shown as it looks once 1.5 s have passed.
      dialogs_ = std::make_unique<SmallDialogs>();
      wizard::RequestProgressDialog& progress = dialogs_->progress;
      progress.setRequest(nullptr, L"Get parameters from Parvex Server ...", L"http://parvex.test/cgi/get_params.pl",
                          L"", L"");
      const DialogShots::Step showNow = [&progress](wizard::ModelDialogWindow&) {
        for (const int timer : progress.activeTimers()) progress.killTimer(timer);
        progress.setRect(plat::ui::Rect{0, 0, 320, 90});
        progress.control(wizard::RequestProgressDialog::kProgressBar).position = progress.progressLimit() / 3;
      };
      shots_ = std::make_unique<DialogShots>(progress, showNow, std::vector<std::pair<DialogShots::Step, wxString>>{shot(2)});
      return true;
    }
    if (mode == "update" || mode == "entry") {
      dialogs_ = std::make_unique<SmallDialogs>();
      plat::ui::DialogModel& model = mode == "update" ? static_cast<plat::ui::DialogModel&>(dialogs_->update)
                                                      : static_cast<plat::ui::DialogModel&>(dialogs_->entryDialog);
      shots_ = std::make_unique<DialogShots>(model, nullptr, std::vector<std::pair<DialogShots::Step, wxString>>{shot(2)});
      return true;
    }
    return false;
  }

  void shoot() {
    gResult = saveScreenshot(*frame_, file_) ? 0 : 1;
    frame_->Destroy();
  }

  wizard::DropArea area_;
  wizard::MainFrame* frame_ = nullptr;
  wxString file_;
  bool painted_ = false;
  std::unique_ptr<ProcessingShots> processing_;
  std::unique_ptr<JobErrorShot> jobError_;
  std::unique_ptr<LongBoxRun> longBox_;
  std::unique_ptr<wiztest::LoginKeysRun> loginKeys_;
  std::unique_ptr<wiztest::SheetEnterRun> sheetEnter_;
  std::unique_ptr<OpenFolderRun> openFolder_;
  std::unique_ptr<OwnerRun> owner_;
  std::unique_ptr<ResultAddressRun> resultAddress_;
  std::unique_ptr<wiztest::SheetShots> sheet_;
  std::unique_ptr<wiztest::SheetEscapeRun> escape_;
  std::unique_ptr<wiztest::SheetClickRun> click_;
  std::unique_ptr<wiztest::SheetRelayoutRun> relayout_;
  std::unique_ptr<wiztest::SheetTabsRun> tabs_;
  std::unique_ptr<SmallDialogs> dialogs_;
  std::unique_ptr<DialogShots> shots_;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(ShotApp);

int main(int argc, char** argv) {
  const int run = wxEntry(argc, argv);
  if (gResult == 77) return gResult;  // skipped: no XTEST on the display
  return run != 0 ? run : gResult;
}
