#pragma once
// Helpers of the wizard tests: a message window on the test's thread that records what server
// requests report to it, and a search run on a worker thread against it.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/message_queue.h"
#include "server/request_thread_block.h"
#include "server/server_message_target.h"

namespace wiztest {

struct Report {
  UINT message = 0;
  int percent = 0;      // progress
  int state = 0;        // progress
  std::wstring text;    // text
  int kind = 0;         // text
};

// A message window of the calling thread that records progress and texts in order.
class RecordingWindow {
 public:
  RecordingWindow() : window_(CreateMessageWindow(&RecordingWindow::procedure, this)) {}
  ~RecordingWindow() { destroy(); }
  RecordingWindow(const RecordingWindow&) = delete;
  RecordingWindow& operator=(const RecordingWindow&) = delete;

  HWND window() const { return window_; }
  void destroy() {
    if (window_ != nullptr) DestroyMessageWindow(window_);
    window_ = nullptr;
  }

  const std::vector<Report>& reports() const { return reports_; }
  std::vector<std::wstring> texts(int kind) const {
    std::vector<std::wstring> out;
    for (const Report& r : reports_)
      if (r.message == wizard::WM_SERVER_TEXT && r.kind == kind) out.push_back(r.text);
    return out;
  }
  std::vector<std::pair<int, int>> progress() const {
    std::vector<std::pair<int, int>> out;
    for (const Report& r : reports_)
      if (r.message == wizard::WM_SERVER_PROGRESS) out.emplace_back(r.percent, r.state);
    return out;
  }

 private:
  static LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<RecordingWindow*>(GetMessageWindowData(window));
    Report report;
    report.message = message;
    if (message == wizard::WM_SERVER_PROGRESS) {
      report.percent = static_cast<int>(wParam);
      report.state = static_cast<int>(lParam);
    } else if (message == wizard::WM_SERVER_TEXT) {
      report.text = reinterpret_cast<const wchar_t*>(wParam);
      report.kind = static_cast<int>(lParam);
    } else {
      return 0;
    }
    self->reports_.push_back(report);
    return 1;
  }

  HWND window_;
  std::vector<Report> reports_;
};

// Runs `request` on a worker thread, pumping this thread's messages until it has finished
// (at most 30 seconds), then dispatches what is still queued. False when it did not finish.
inline bool runOnWorker(const std::shared_ptr<wizard::RequestThreadBlock>& block) {
  wizard::startServerRequestThread(block);
  const bool finished = com::waitWithMessageLoop(block->done, std::chrono::seconds(30));
  com::MessageQueue::pumpPending();
  return finished;
}

}  // namespace wiztest
