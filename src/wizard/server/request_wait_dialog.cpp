/*
 * Waits for a server request that runs on its own thread, either under a modal dialog or directly
 * on the block's event. runAndWait starts the thread before it opens the dialog, whose poll timer
 * then looks for the event. Taking the event resets it, so the dialog remembers that it was seen,
 * and a caller must not wait for it again after runAndWait returns true.
 */
#include "server/request_wait_dialog.h"

#include "server/request_progress_dialog.h"

namespace wizard {

namespace {

constexpr plat::ui::Rect kDesignedRect{0, 0, 320, 90};

}  // namespace

RequestWaitDialog::RequestWaitDialog(std::shared_ptr<RequestThreadBlock> block, const std::wstring& status,
                                     int32_t limitSeconds)
    : DialogModel(RequestProgressDialog::kTemplateId),
      block_(std::move(block)),
      status_(status),
      limitSeconds_(limitSeconds > 0 ? limitSeconds : 1) {
  setCaption(L"Connecting to Parvex Server");
  setRect(kDesignedRect);
}

void RequestWaitDialog::onInit() {
  centre();
  savedRect_ = rect();
  setRect(plat::ui::Rect{0, 0, 0, 0});
  setText(RequestProgressDialog::kStatusLine, status_);
  control(RequestProgressDialog::kProgressBar).rangeLow = 0;
  control(RequestProgressDialog::kProgressBar).rangeHigh = limitSeconds_;
  control(RequestProgressDialog::kProgressBar).position = 0;
  setTimer(kShowTimer, 1500);
  setTimer(kSecondsTimer, 1000);
  setTimer(kPollTimer, 50);
}

void RequestWaitDialog::onTimer(int id) {
  switch (id) {
    case kShowTimer:
      killTimer(kShowTimer);
      setRect(savedRect_);
      break;
    case kSecondsTimer:
      // The count stops at the limit, so a late request leaves the bar full.
      if (elapsedSeconds_ < limitSeconds_) ++elapsedSeconds_;
      control(RequestProgressDialog::kProgressBar).position = elapsedSeconds_;
      break;
    case kPollTimer:
      if (waitForRequest(std::chrono::milliseconds(0))) endDialog(plat::ui::kResultOk);
      break;
    default:
      break;
  }
}

bool RequestWaitDialog::waitForRequest(std::chrono::milliseconds limit) {
  // The flag is tested first: once the event has been taken, another wait on it would find it
  // reset.
  requestDone_ = requestDone_ || block_->done.wait(limit);
  return requestDone_;
}

bool RequestWaitDialog::runAndWait(const plat::ui::UiPorts* ui, const std::shared_ptr<RequestThreadBlock>& block,
                                   const std::wstring& status, int32_t limitSeconds) {
  startServerRequestThread(block);
  if (ui != nullptr && ui->mainWindow) {
    RequestWaitDialog wait(block, status, limitSeconds);
    if (ui->runModal(wait) == plat::ui::kResultOk) return true;
    // Also covers a dialog that ended without onCancel; after Escape the request is simply
    // cancelled a second time.
    block->request->cancel();
    return false;
  }
  block->done.wait(std::chrono::milliseconds(-1));
  return true;
}

void RequestWaitDialog::onCancel() {
  block_->request->cancel();
  endDialog(plat::ui::kResultCancel);
}

}  // namespace wizard
