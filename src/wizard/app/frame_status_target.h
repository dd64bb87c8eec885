#pragma once
// The main window's receiver of server requests made outside a job: a message window of the
// user-interface thread whose progress messages become "Try to communicate with server" or
// "Progress <percent>" and whose texts are shown as they come, through one callback.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/server_message_target.h"

namespace wizard {

class FrameStatusTarget {
 public:
  using StatusCallback = std::function<void(const std::wstring& text)>;

  explicit FrameStatusTarget(StatusCallback onStatus);
  ~FrameStatusTarget();
  FrameStatusTarget(const FrameStatusTarget&) = delete;
  FrameStatusTarget& operator=(const FrameStatusTarget&) = delete;

  const std::shared_ptr<ServerMessageTarget>& target() const { return target_; }
  int32_t lastState() const { return lastState_; }

 private:
  static LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  StatusCallback onStatus_;
  HWND window_ = nullptr;
  std::shared_ptr<ServerMessageTarget> target_;
  int32_t lastState_ = 0;
};

}  // namespace wizard
