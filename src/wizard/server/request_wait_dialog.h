#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/dialog_model.h"
#include "platform/ui/ui_ports.h"
#include "server/request_thread_block.h"

namespace wizard {

// The dialog "Connecting to Parvex Server" (the template of the request progress dialog) over
// a server request that already runs on its worker thread: the windows stay responsive while
// the request runs, the dialog becomes visible when the request takes longer than 1.5 s, and
// it ends with OK once the worker has set the block's event. Escape or the close box cancels
// the request (its transfer ends within about a second) and ends the dialog with Cancel; the
// worker keeps the block, so nothing it uses goes away under it.
class RequestWaitDialog : public plat::ui::DialogModel {
 public:
  enum Timer : int { kShowTimer = 1, kSecondsTimer = 2, kPollTimer = 3 };

  // `limitSeconds` is the request's own time limit, the range of the progress bar.
  RequestWaitDialog(std::shared_ptr<RequestThreadBlock> block, const std::wstring& status, int32_t limitSeconds);

  // For tests: waits (at most `limit`) until the worker has set the event.
  bool waitForRequest(std::chrono::milliseconds limit);

  // Starts the block's request on its worker thread and waits until it has finished: under
  // this dialog when `ui` has a main window, otherwise on the event (the request's own time
  // limit bounds that wait). False when the dialog was cancelled (Cancel, Escape, the close
  // box, or the program ending): the request is then cancelled and must not be read.
  static bool runAndWait(const plat::ui::UiPorts* ui, const std::shared_ptr<RequestThreadBlock>& block,
                         const std::wstring& status, int32_t limitSeconds);

 protected:
  void onInit() override;
  void onTimer(int id) override;
  void onOk() override {}
  void onCancel() override;

 private:
  std::shared_ptr<RequestThreadBlock> block_;
  std::wstring status_;
  int32_t limitSeconds_;
  int32_t elapsedSeconds_ = 0;
  bool requestDone_ = false;  // the event was seen set (it resets when taken)
  plat::ui::Rect savedRect_;
};

}  // namespace wizard
