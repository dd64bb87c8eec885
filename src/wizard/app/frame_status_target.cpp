/*
 * Receives server messages through a message window and passes them to a callback as status text.
 */
#include "app/frame_status_target.h"

#include "app/drop_area.h"

namespace wizard {

FrameStatusTarget::FrameStatusTarget(StatusCallback onStatus) : onStatus_(std::move(onStatus)) {
  window_ = CreateMessageWindow(&FrameStatusTarget::procedure, this);
  target_ = std::make_shared<ServerMessageTarget>(window_);
}

FrameStatusTarget::~FrameStatusTarget() {
  // Runs before the members are destroyed, so onStatus_ still exists if a message arrives
  // meanwhile.
  if (window_ != nullptr) DestroyMessageWindow(window_);
}

LRESULT FrameStatusTarget::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<FrameStatusTarget*>(GetMessageWindowData(window));
  if (self == nullptr || !self->onStatus_) return 0;
  if (message == WM_SERVER_PROGRESS) {
    // Set before the callback runs; states other than 1 and 6 pass it an empty text.
    self->lastState_ = static_cast<int32_t>(lParam);
    self->onStatus_(serverProgressText(static_cast<int32_t>(wParam), self->lastState_));
  } else if (message == WM_SERVER_TEXT && wParam != 0) {
    self->onStatus_(std::wstring(reinterpret_cast<const wchar_t*>(wParam)));
  }
  return 0;
}

}  // namespace wizard
