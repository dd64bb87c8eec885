/*
 * Passes a request's progress and texts to a window as messages.
 */
#include "server/server_message_target.h"

namespace wizard {

void ServerMessageTarget::postProgress(int32_t percent, int32_t state) {
  // Stored before posting, so the window's handler can already read these values through the
  // getters.
  lastState_ = state;
  lastPercent_ = percent;
  PostMessage(window_, WM_SERVER_PROGRESS, static_cast<WPARAM>(percent), static_cast<LPARAM>(state));
}

void ServerMessageTarget::sendText(const std::wstring& text, TextKind kind) {
  if (!IsWindow(window_)) return;
  SendMessage(window_, WM_SERVER_TEXT, reinterpret_cast<WPARAM>(text.c_str()), static_cast<LPARAM>(kind));
}

}  // namespace wizard
