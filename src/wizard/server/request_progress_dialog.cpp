/*
 * Runs one GET on a detached thread while a modal dialog polls for its end, or directly on the
 * calling thread when there is no main window. setRequest fills a block shared by both sides, work
 * stores the outcome there under the block's lock, and takeResults copies it into the dialog once
 * the worker is done. setRequest must come before doModal, because the worker reads the request
 * and its addresses without the lock. fetchText wraps the whole sequence for callers that want
 * text.
 */
#include "server/request_progress_dialog.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "pal/utf8_lenient.h"
#include "platform/com/runtime.h"

namespace wizard {

namespace {

// The designed size of the dialog.
constexpr plat::ui::Rect kDesignedRect{0, 0, 320, 90};
// Stands in when the request is missing or its time-out is not positive; the bar then starts with
// a range of 2 * 60 = 120 seconds.
constexpr int kDefaultTimeoutSeconds = 60;
constexpr int kRangeMax = 0xFFFF;  // the bar's range is 16 bits wide

}  // namespace

// Shared by the dialog and its worker: the worker writes the results, then sets `done`.
struct RequestProgressDialog::WorkerBlock {
  std::shared_ptr<HttpGetRequest> request;
  std::wstring url;
  std::wstring displayUrl;
  std::wstring filePath;
  std::wstring reply;
  HRESULT result = E_FAIL;
  std::wstring failure;  // what an exception of the request said, empty when none
  mutable std::mutex lock;
  mutable std::condition_variable doneChanged;
  bool done = false;

  bool isDone() const {
    std::lock_guard<std::mutex> guard(lock);
    return done;
  }
};

RequestProgressDialog::RequestProgressDialog(const WizardContext& context)
    : DialogModel(kTemplateId), context_(context), block_(std::make_shared<WorkerBlock>()) {
  setCaption(L"Connecting to Parvex Server");
  setRect(kDesignedRect);
}

RequestProgressDialog::~RequestProgressDialog() = default;

void RequestProgressDialog::setRequest(std::shared_ptr<HttpGetRequest> request, const std::wstring& status,
                                       const std::wstring& url, const std::wstring& displayUrl,
                                       const std::wstring& filePath) {
  block_->request = std::move(request);
  block_->url = url;
  block_->displayUrl = displayUrl;
  block_->filePath = filePath;
  status_ = status;
}

// Works on locals during the transfer and takes the lock only to publish, so the dialog's poll
// never waits for the network. An empty file path selects the text fetch, whose failure is read
// from the request; a download returns its own code.
void RequestProgressDialog::work(const std::shared_ptr<WorkerBlock>& block) {
  std::wstring reply;
  HRESULT result = E_FAIL;
  std::wstring failure;
  // Nothing thrown may leave the worker: it would end the program.
  try {
    if (block->filePath.empty()) {
      reply = block->request->getText(block->url, block->displayUrl);
      result = block->request->failed() ? E_FAIL : S_OK;
    } else {
      result = block->request->download(block->filePath, block->url, block->displayUrl);
    }
  } catch (const DownloadStreamError& error) {
    result = error.code();
  } catch (const std::exception& error) {
    result = E_FAIL;
    failure = PAL::utf8ToWideLenient(error.what());
  }
  std::lock_guard<std::mutex> guard(block->lock);
  block->reply = std::move(reply);
  block->result = result;
  block->failure = std::move(failure);
  // Set under the same lock as the results, so whoever sees it true also sees them complete.
  block->done = true;
  block->doneChanged.notify_all();
}

// OK means that the request ended, not that it succeeded; success has to be read from the results.
int RequestProgressDialog::doModal() {
  if (!context_.ui.mainWindow) {
    work(block_);
    takeResults();
    return plat::ui::kResultOk;
  }
  return context_.ui.runModal(*this);
}

void RequestProgressDialog::onInit() {
  centre();
  // The centred place is kept before the rectangle is emptied, so that the show timer can bring
  // the dialog back there.
  savedRect_ = rect();
  setRect(plat::ui::Rect{0, 0, 0, 0});
  setTimer(kStartTimer, 100);
  const int32_t timeout = block_->request ? block_->request->timeoutSeconds() : 0;
  progressLimit_ = 2 * (timeout > 0 ? timeout : kDefaultTimeoutSeconds);
  elapsedSeconds_ = 0;
  control(kProgressBar).rangeLow = 0;
  control(kProgressBar).rangeHigh = progressLimit_;
  control(kProgressBar).position = 0;
  setTimer(kSecondsTimer, 1000);
  setText(kStatusLine, status_);
}

void RequestProgressDialog::onTimer(int id) {
  switch (id) {
    case kStartTimer:
      // Timers repeat until killed, so without this a second worker would start on the same block.
      killTimer(kStartTimer);
      startWorker();
      setTimer(kShowTimer, 1500);
      setTimer(kPollTimer, 50);
      break;
    case kShowTimer:
      killTimer(kShowTimer);
      setRect(savedRect_);
      break;
    case kSecondsTimer:
      control(kProgressBar).position = elapsedSeconds_;
      ++elapsedSeconds_;
      // With a limit of 120, the tick that brings the count to 121 raises it to 180, and the next
      // step is 270. The limit itself may grow past the bar's 16-bit range; only the value given
      // to the bar is capped.
      if (elapsedSeconds_ > progressLimit_) {
        progressLimit_ = progressLimit_ * 3 / 2;
        control(kProgressBar).rangeHigh = progressLimit_ < kRangeMax ? progressLimit_ : kRangeMax;
      }
      break;
    case kPollTimer:
      if (!block_->isDone()) break;
      killTimer(kPollTimer);
      killTimer(kShowTimer);
      killTimer(kSecondsTimer);
      // The results are copied before the dialog ends, since doModal's caller reads them as soon
      // as it returns.
      takeResults();
      endDialog(plat::ui::kResultOk);
      break;
    default:
      break;
  }
}

// Does not wait for the worker and takes no results, so the reply stays empty and the download
// result stays E_FAIL.
void RequestProgressDialog::onCancel() {
  if (block_->request) block_->request->cancel();
  endDialog(plat::ui::kResultCancel);
}

void RequestProgressDialog::startWorker() {
  // The thread captures its own reference to the block and not the dialog, which may be destroyed
  // first.
  std::shared_ptr<WorkerBlock> block = block_;
  std::thread([block] {
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    work(block);
    // Only a successful CoInitializeEx, S_FALSE included, may be balanced by CoUninitialize.
    if (SUCCEEDED(initialised)) CoUninitialize();
  }).detach();
}

void RequestProgressDialog::takeResults() {
  std::lock_guard<std::mutex> guard(block_->lock);
  reply_ = block_->reply;
  result_ = block_->result;
  failure_ = block_->failure;
}

bool RequestProgressDialog::waitForWorker(std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> guard(block_->lock);
  return block_->doneChanged.wait_for(guard, limit, [this] { return block_->done; });
}

RequestOutcome RequestProgressDialog::fetchText(const WizardContext& context, std::shared_ptr<HttpGetRequest> request,
                                                const std::wstring& status, const std::wstring& url,
                                                const std::wstring& displayUrl) {
  RequestProgressDialog dialog(context);
  dialog.setRequest(request, status, url, displayUrl, std::wstring());
  RequestOutcome outcome;
  outcome.completed = dialog.doModal() == plat::ui::kResultOk;
  // After a cancel the worker may still be writing to the request, so nothing is read from it and
  // the outcome keeps its defaults.
  if (!outcome.completed) return outcome;
  outcome.failed = request->failed() || !dialog.failure_.empty();
  outcome.statusCode = request->statusCode();
  // An exception's text takes precedence, as the request may not have recorded that failure
  // itself.
  outcome.errorText = dialog.failure_.empty() ? request->errorText() : dialog.failure_;
  outcome.reply = dialog.reply();
  return outcome;
}

}  // namespace wizard
