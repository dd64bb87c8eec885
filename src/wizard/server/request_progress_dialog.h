#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "server/http_get_request.h"
#include "platform/ui/dialog_model.h"
#include "platform/win/win_types.h"
#include "app/wizard_context.h"

namespace wizard {

// What one GET through the progress dialog gave. `completed` is false when the dialog was
// closed before the request ended; the request must then not be read, and the outcome counts
// as a failure without an error text.
struct RequestOutcome {
  bool completed = false;
  bool failed = true;
  int32_t statusCode = 0;
  std::wstring errorText;
  std::wstring reply;
};

// The dialog "Connecting to Parvex Server" (184): runs one GET on a worker thread while it
// shows a progress bar, and becomes visible only when the request takes longer than 1.5 s.
//
// Timers: 0 (100 ms, once) starts the worker; 1 (1500 ms, once) moves the dialog to its
// designed place, which makes it visible; 2 (every second) moves the bar and widens its range
// by half whenever the seconds pass it; 3 (50 ms) closes the dialog with OK once the worker is
// done. Escape closes it at once with Cancel and cancels the request, whose transfer then ends
// within about a second: the worker shares a block of its own with the request, so it never
// touches the dialog and nothing it uses is freed under it.
//
// Without a main window the request runs on the calling thread and nothing is shown.
class RequestProgressDialog : public plat::ui::DialogModel {
 public:
  static constexpr int kTemplateId = 184;
  static constexpr int kProgressBar = 1047;
  static constexpr int kStatusLine = 1062;
  enum Timer : int { kStartTimer = 0, kShowTimer = 1, kSecondsTimer = 2, kPollTimer = 3 };

  explicit RequestProgressDialog(const WizardContext& context);
  ~RequestProgressDialog() override;

  // The request to run, the status line, the URL, what the log shows in its place (empty: the
  // URL) and the file to download into (empty: fetch as text).
  void setRequest(std::shared_ptr<HttpGetRequest> request, const std::wstring& status, const std::wstring& url,
                  const std::wstring& displayUrl, const std::wstring& filePath);
  // Runs the request; OK when it ran to its end, Cancel when the dialog was closed before.
  int doModal();

  const std::wstring& reply() const { return reply_; }
  HRESULT downloadResult() const { return result_; }
  int progressLimit() const { return progressLimit_; }
  // For tests: waits (at most `limit`) until the worker has finished.
  bool waitForWorker(std::chrono::milliseconds limit) const;

  // A GET of `url` as text through the dialog, and what it gave.
  static RequestOutcome fetchText(const WizardContext& context, std::shared_ptr<HttpGetRequest> request,
                                  const std::wstring& status, const std::wstring& url,
                                  const std::wstring& displayUrl);

 protected:
  void onInit() override;
  void onTimer(int id) override;
  void onOk() override {}
  void onCancel() override;

 private:
  struct WorkerBlock;
  static void work(const std::shared_ptr<WorkerBlock>& block);
  void startWorker();
  void takeResults();

  WizardContext context_;
  std::shared_ptr<WorkerBlock> block_;
  int progressLimit_ = 0;
  int elapsedSeconds_ = 0;
  std::wstring status_;
  std::wstring reply_;
  HRESULT result_ = E_FAIL;
  std::wstring failure_;
  plat::ui::Rect savedRect_;
};

}  // namespace wizard
