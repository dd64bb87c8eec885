#pragma once
// The job dialog "processing" (105): opens the data source, follows peak picking, removes the
// stop masses, composes the search title and runs the search on a worker thread until the
// server names the result page. Three timers of 100 ms drive it on the user-interface thread:
// 1 opens (once), 2 follows peak picking, 3 follows the search. The search reports to a
// message window of the dialog; the worker shares its block with the dialog, so Cancel during
// the search ends the dialog at once and the late worker touches nothing freed. It drives the
// job through its two sides, a ProcessingJob and a ProcessingServer.

#include <cstddef>
#include <memory>
#include <string>

#include "platform/com/message_queue.h"
#include "platform/ui/dialog_model.h"
#include "job/processing_job.h"
#include "job/processing_server.h"
#include "server/request_thread_block.h"
#include "app/wizard_context.h"

namespace wizard {

class ProcessingDialog : public plat::ui::DialogModel {
 public:
  static constexpr int kTemplateId = 105;
  static constexpr int kDetails = 1025;
  static constexpr int kProgressBar = 1047;
  static constexpr int kStatus = 1048;
  static constexpr int kShowDetails = 1057;
  enum Timer : int { kOpenTimer = 1, kPickingTimer = 2, kSearchTimer = 3, kReadTimer = 4 };
  // What the details keep of the search's error lines: at most kMaxDetailLines lines of at
  // most kMaxDetailLineCharacters characters each; the lines past them are counted, and the
  // details end with a line saying how many were left out.
  static constexpr std::size_t kMaxDetailLines = 200;
  static constexpr std::size_t kMaxDetailLineCharacters = 1000;
  // Ticks of the peak-picking timer that Cancel waits for the engine to report the
  // cancellation before the dialog ends without it (well within a second).
  static constexpr int kCancelWaitTicks = 5;

  ProcessingDialog(const WizardContext& context, ProcessingJob& job, ProcessingServer& server,
                   const std::wstring& path, int32_t format);
  ~ProcessingDialog() override;

  // The result page's address once the dialog ended with OK.
  const std::wstring& resultUrl() const { return resultUrl_; }
  // The error lines kept, one per line; shownDetails adds the line on those left out.
  const std::wstring& details() const { return details_; }
  std::wstring shownDetails() const;
  bool detailsExpanded() const { return expanded_; }
  // The search title: name (or sample id), path, " submitted from Parvex Wizard on ", host.
  static std::wstring searchTitle(const std::wstring& name, const std::wstring& sampleId, const std::wstring& path);

 protected:
  void onInit() override;
  void onTimer(int id) override;
  void onCommand(int id) override;
  void onCancel() override;

 private:
  static LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void onServerText(const std::wstring& text, int32_t kind);
  void openSource();
  // The rest of the open once the data source (or the text peak list) is there.
  void sourceOpened(int32_t result);
  void followRead();
  void followPeakPicking();
  void submit();
  void startWorker();
  void followSearch();
  void setStatus(const std::wstring& text);
  void showError(int32_t code, const std::wstring& details);
  void toggleDetails();
  // "(N more error lines left out)".
  std::wstring omittedLine() const;

  WizardContext context_;
  ProcessingJob& job_;
  ProcessingServer& server_;
  std::wstring path_;
  int32_t format_;
  HWND window_ = nullptr;
  std::shared_ptr<ServerMessageTarget> target_;
  std::shared_ptr<RequestThreadBlock> block_;
  int32_t requestState_ = 0;
  bool frozen_ = false;
  bool reading_ = false;  // a text peak list is read on its own thread
  int cancelTicks_ = -1;  // ticks since Cancel asked the engine to stop; -1 before
  bool expanded_ = false;
  plat::ui::Rect fullRect_;
  plat::ui::Rect collapsedRect_;
  std::wstring details_;
  std::size_t detailLines_ = 0;
  std::size_t omittedDetails_ = 0;
  std::wstring resultUrl_;
};

}  // namespace wizard
