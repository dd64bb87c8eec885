#include "job/processing_dialog.h"

#include "app/non_interactive.h"

#include <unistd.h>

#include <exception>

#include "app/application_log.h"
#include "job/job_error_text.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"
#include "pal/shown_name.h"
#include "app/wizard_text.h"

namespace wizard {

namespace {

using plat::ui::kResultCancel;
using plat::ui::kResultOk;
using plat::ui::MessageButtons;
using plat::ui::MessageIcon;

constexpr wchar_t kBoxCaption[] = L"Parvex Wizard";
constexpr unsigned kTimerMs = 100;
constexpr int32_t kStatusInProgress = 0;
constexpr int32_t kStatusCompleted = 1;
constexpr int32_t kStatusCancelled = 2;
constexpr int32_t kStatusError = 3;
constexpr int32_t kNegativeIons = 1;
// The dialog's designed size in pixels; the collapsed height ends above the details.
constexpr plat::ui::Rect kFullRect{0, 0, 450, 223};
constexpr int kDetailsTop = 107;

std::wstring computerName() {
  char name[256] = {};
  if (::gethostname(name, sizeof(name) - 1) != 0 || name[0] == '\0') return L"<Unknown>";
  return PAL::fromUtf8(name);
}

}  // namespace

ProcessingDialog::ProcessingDialog(const WizardContext& context, ProcessingJob& job, ProcessingServer& server,
                                   const std::wstring& path, int32_t format)
    : DialogModel(kTemplateId), context_(context), job_(job), server_(server), path_(path), format_(format) {}

ProcessingDialog::~ProcessingDialog() {
  // A search still running is of no use any more: its transfer ends.
  if (block_) block_->request->cancel();
  if (window_ != nullptr) DestroyMessageWindow(window_);
}

std::wstring ProcessingDialog::searchTitle(const std::wstring& name, const std::wstring& sampleId,
                                           const std::wstring& path) {
  const std::wstring primary = name.empty() ? sampleId : name;
  return primary + L", " + path + L" submitted from Parvex Wizard on " + computerName();
}

void ProcessingDialog::onInit() {
  setTimer(kOpenTimer, kTimerMs);
  window_ = CreateMessageWindow(&ProcessingDialog::procedure, this);
  target_ = std::make_shared<ServerMessageTarget>(window_);
  fullRect_ = kFullRect;
  collapsedRect_ = fullRect_;
  collapsedRect_.height = kDetailsTop;
  setRect(collapsedRect_);
  show(kShowDetails, false);
  setText(kShowDetails, L"Show Details");
  setText(plat::ui::kIdCancel, L"Cancel");
  frozen_ = false;
  cancelTicks_ = -1;
}

LRESULT ProcessingDialog::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<ProcessingDialog*>(GetMessageWindowData(window));
  if (self == nullptr) return 0;
  if (message == WM_SERVER_PROGRESS) {
    self->requestState_ = static_cast<int32_t>(lParam);
    self->control(kProgressBar).position = static_cast<int>(wParam);
  } else if (message == WM_SERVER_TEXT) {
    self->onServerText(std::wstring(reinterpret_cast<const wchar_t*>(wParam)), static_cast<int32_t>(lParam));
  }
  return 0;
}

void ProcessingDialog::onServerText(const std::wstring& text, int32_t kind) {
  int32_t level = kLogError;
  if (kind == kTextInformation) {
    setStatus(text);
    level = kLogInfo;
  } else if (kind == kTextWarning) {
    level = kLogWarning;
  } else if (kind == kTextDebug) {
    level = kLogDebug1;
  } else if (detailLines_ >= kMaxDetailLines) {
    // A page of countless error lines costs neither time nor memory: they are only counted.
    ++omittedDetails_;
    return;
  } else {
    // Appended in place: the details are never copied whole for a new line.
    if (!details_.empty()) details_ += L"\r\n";
    details_.append(text, 0, kMaxDetailLineCharacters);
    ++detailLines_;
  }
  if (context_.log) context_.log->add(level, text);
}

std::wstring ProcessingDialog::omittedLine() const {
  return fillPlaceholders(L"(%d more error lines left out)", {std::to_wstring(omittedDetails_)});
}

std::wstring ProcessingDialog::shownDetails() const {
  if (omittedDetails_ == 0) return details_;
  return details_ + L"\r\n" + omittedLine();
}

void ProcessingDialog::onTimer(int id) {
  if (id == kOpenTimer) openSource();
  if (id == kPickingTimer) followPeakPicking();
  if (id == kSearchTimer) followSearch();
  if (id == kReadTimer) followRead();
}

void ProcessingDialog::openSource() {
  killTimer(kOpenTimer);
  // A name is shown (and sent in the search title) in its one shown form: a byte that is no
  // UTF-8 as "\xHH", a control escaped.
  setCaption(PAL::shownName(path_));
  setStatus(L"Initialize Data Source...");
  if (context_.log) context_.log->addNaming(kLogInfo, L"Opening Datasource:" + path_);
  const int32_t result = job_.open(path_, format_);
  if (result != ProcessingJob::kOpenPending) return sourceOpened(result);
  // A text peak list is read on a thread of its own: the window answers, and Cancel ends it.
  reading_ = true;
  setTimer(kReadTimer, kTimerMs);
}

void ProcessingDialog::followRead() {
  if (!job_.openDone()) return;
  killTimer(kReadTimer);
  reading_ = false;
  sourceOpened(job_.finishOpen());
}

void ProcessingDialog::sourceOpened(int32_t opened) {
  int32_t result = opened;
  if (result != 0) return showError(result, job_.openFailure());
  const std::wstring name = job_.sampleName();
  if (context_.log) context_.log->addNaming(kLogInfo, L"Sample :" + name);
  setCaption(PAL::shownName(name.empty() ? path_ : name));
  setStatus(L"Data source open");
  if (!job_.openedByEngine()) return submit();
  try {
    result = job_.startPeakPicking();
  } catch (const std::exception& error) {
    return showError(WIZ_E_PEAK_PICKING, PAL::utf8ToWideLenient(error.what()));
  }
  if (result != 0) return showError(result, L"");
  setTimer(kPickingTimer, kTimerMs);
}

void ProcessingDialog::followPeakPicking() {
  const int32_t status = job_.peakPickingStatus();
  const bool settled = status == kStatusCompleted || status == kStatusCancelled || status == kStatusError;
  // The progress sink can report the end a moment before the collection's status leaves "in
  // progress": the job is then followed until its status settles, or the finished job would
  // never be submitted and the dialog would wait for the user.
  if (!settled && cancelTicks_ >= 0 && ++cancelTicks_ >= kCancelWaitTicks) {
    // The engine has not stopped within its moment: the job ends all the same. The engine's
    // work, released with the job, stops by itself and touches nothing of the job's.
    job_.stopProgress();
    return endDialog(kResultCancel);
  }
  if (!settled && (!job_.progressFinished() || status == kStatusInProgress)) {
    setStatus(job_.progressMessage());
    control(kProgressBar).rangeLow = 0;
    control(kProgressBar).rangeHigh = 100;
    const int32_t percent = job_.progressPercent();
    if (percent >= 0) control(kProgressBar).position = percent;
    return;
  }
  job_.stopProgress();
  killTimer(kPickingTimer);
  if (status == kStatusCancelled || cancelTicks_ >= 0) return endDialog(kResultCancel);
  if (status == kStatusError) return showError(WIZ_E_PEAK_PICKING, job_.lastErrorDescription());
  if (status != kStatusCompleted) return;  // the user ends the dialog
  control(kProgressBar).position = 100;
  try {
    job_.collectPeaks();
  } catch (const std::exception& error) {
    return showError(WIZ_E_PEAK_PICKING, PAL::utf8ToWideLenient(error.what()));
  }
  submit();
}

void ProcessingDialog::submit() {
  // Cancel stays enabled: during the search it ends the dialog and the transfer.
  SearchPeakList& peaks = job_.peaks();
  if (peaks.peaks().empty()) {
    context_.ui.message(wizardString(183), kBoxCaption, MessageIcon::Error, MessageButtons::Ok);
    return endDialog(kResultCancel);
  }
  if (peaks.ionPolarity() == kNegativeIons && !server_.acceptsNegativeIons()) {
    context_.ui.message(fillPlaceholders(wizardString(218), {maskAddressSecrets(server_.serverUrl())}), kBoxCaption, MessageIcon::Error,
                        MessageButtons::Ok);
    return endDialog(kResultCancel);
  }
  const int32_t removed = job_.removeStopMasses();
  if (context_.log) context_.log->add(kLogInfo, fillPlaceholders(wizardString(144), {std::to_wstring(removed)}));
  std::wstring reason;
  if (!server_.ensureSearchPermission(reason)) return showError(WIZ_E_RECONNECT, reason);
  setStatus(L"Initialize Parvex Search...");
  const std::wstring title = searchTitle(PAL::shownName(job_.sampleName()), job_.sampleId(), PAL::shownName(path_));
  block_ = std::make_shared<RequestThreadBlock>(server_.makeSubmission(title, peaks, target_));
  job_.closeDataSource();
  startWorker();
}

void ProcessingDialog::startWorker() {
  details_.clear();
  detailLines_ = 0;
  omittedDetails_ = 0;
  requestState_ = 0;
  startServerRequestThread(block_);
  setTimer(kSearchTimer, kTimerMs);
}

void ProcessingDialog::followSearch() {
  if (requestState_ != kStateFinished && requestState_ != kStateFailed) return;
  killTimer(kSearchTimer);
  while (!block_->done.wait(std::chrono::seconds(1))) {
  }
  if (omittedDetails_ > 0 && context_.log) context_.log->add(kLogError, omittedLine());
  if (requestState_ == kStateFinished) {
    resultUrl_ = block_->resultText;
    return endDialog(kResultOk);
  }
  if (block_->result == WIZ_E_SERVER_BUSY &&
      context_.ui.message(wizardString(156), kBoxCaption, MessageIcon::Question, MessageButtons::YesNo) ==
          plat::ui::kAnswerYes)
    return startWorker();
  showError(block_->result, L"");
}

void ProcessingDialog::setStatus(const std::wstring& text) {
  if (frozen_) return;
  setText(kStatus, text);
}

void ProcessingDialog::showError(int32_t code, const std::wstring& details) {
  enable(plat::ui::kIdCancel, true);
  std::wstring text;
  if (code == WIZ_E_SEARCH_ERROR || code == WIZ_E_SERVICE_NOT_STARTED) {
    text = fillPlaceholders(L"%s (See details)", {jobErrorText(code, details)});
    show(kShowDetails, true);
    setText(kDetails, shownDetails());
    setTooltip(kDetails, shownDetails());
  } else {
    // Shown on one line, a name in it (the data file that could not be opened) escaped; the log
    // holds the same line (a line feed of the name shown "\x0A" there too, never folded to ";").
    text = PAL::shownName(fillPlaceholders(L"Error: %s", {jobErrorText(code, details)}));
    if (context_.log) context_.log->addShown(kLogError, text);
    setTooltip(kStatus, text);
  }
  setStatus(text);
  setText(plat::ui::kIdCancel, L"&OK");
  // The dialog now waits for its OK: where no one can press it, the error is printed instead.
  if (!NonInteractive::canAsk()) {
    const std::wstring details = shownDetails();
    NonInteractive::endAt(caption() + L": " + text + (details.empty() ? std::wstring() : L"\n" + details));
  }
}

void ProcessingDialog::onCommand(int id) {
  if (id == kShowDetails) toggleDetails();
}

void ProcessingDialog::onCancel() {
  // The first Cancel while peaks are picked asks the engine to stop and gives it a moment to
  // say so; a second one (Escape, the close box, SIGTERM's close) ends the dialog at once.
  if (cancelTicks_ < 0 && job_.peakPickingStatus() == kStatusInProgress) {
    job_.cancelProcessing();
    setStatus(L"Cancel peak detection");
    frozen_ = true;
    cancelTicks_ = 0;
    return;
  }
  if (cancelTicks_ >= 0) job_.stopProgress();
  if (reading_) {
    killTimer(kReadTimer);
    job_.cancelOpen();
    reading_ = false;
  }
  if (block_) block_->request->cancel();
  endDialog(kResultCancel);
}

void ProcessingDialog::toggleDetails() {
  expanded_ = !expanded_;
  setText(kShowDetails, expanded_ ? L"Hide Details" : L"Show Details");
  plat::ui::Rect rect = expanded_ ? fullRect_ : collapsedRect_;
  rect.x = this->rect().x;
  rect.y = this->rect().y;
  setRect(rect);
}

}  // namespace wizard
