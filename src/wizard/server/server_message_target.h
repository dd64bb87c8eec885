#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/com/message_queue.h"

namespace wizard {

constexpr UINT WM_SERVER_PROGRESS = WM_USER + 258;  // wParam percent, lParam request state
constexpr UINT WM_SERVER_TEXT = WM_USER + 259;      // wParam const wchar_t*, lParam text kind

// Request states posted with WM_SERVER_PROGRESS.
enum RequestState : int32_t { kStateRunning = 1, kStateFinished = 2, kStateFailed = 5 };
// Kinds of the texts sent with WM_SERVER_TEXT.
enum TextKind : int32_t { kTextInformation = 1, kTextWarning = 2, kTextError = 3, kTextDebug = 4 };

// The window a server request reports to. Progress is posted; a text is sent, so the calling
// thread waits until the window's owner thread has handled it (the text is valid only during
// that call). A window that is gone drops both.
class ServerMessageTarget {
 public:
  explicit ServerMessageTarget(HWND window) : window_(window) {}

  // Stores state and percent as the last ones, then posts them.
  void postProgress(int32_t percent, int32_t state);
  void sendText(const std::wstring& text, TextKind kind);

  HWND window() const { return window_; }
  int32_t lastState() const { return lastState_; }
  int32_t lastPercent() const { return lastPercent_; }

 private:
  HWND window_;
  std::atomic<int32_t> lastState_{0};
  std::atomic<int32_t> lastPercent_{0};
};

}  // namespace wizard
