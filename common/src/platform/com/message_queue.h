#pragma once
// The per-thread message queue that stands in for hidden windows: message windows with a
// window procedure, owned by the thread that created them; posted messages, sent messages,
// timers and a quit flag per thread.
//
// - PostMessage queues a message for the window's owner thread; PostThreadMessage for a thread.
// - SendMessage on the owner thread calls the window procedure at once; from another thread it
//   queues the call and blocks until the owner thread pumps (GetMessage, PeekMessage, the pump
//   hook or waitWithMessageLoop) and the procedure has returned; while it blocks it runs the
//   messages sent to its own thread, so two threads sending to each other do not deadlock. A
//   window destroyed before its owner pumps makes the send return 0.
// - Sent messages are run before posted ones; WM_TIMER messages are generated when a timer is
//   due and nothing else is queued; WM_QUIT is returned once the queue is otherwise empty.
// - Filters: only the window filter of GetMessage/PeekMessage is honoured (null for all); the
//   message range must be 0, 0.
// - A thread's queue is made on first use and removed with the thread.

#include "platform/com/waitable_event.h"
#include "platform/win/win_types.h"

#include <chrono>
#include <functional>
#include <cstdint>

struct MessageWindow;
using HWND = MessageWindow*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT_PTR = uintptr_t;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;
constexpr UINT PM_NOREMOVE = 0x0;
constexpr UINT PM_REMOVE = 0x1;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// A message window owned by the calling thread; `userData` is kept for the procedure.
HWND CreateMessageWindow(WNDPROC procedure, void* userData);
BOOL DestroyMessageWindow(HWND window);
void* GetMessageWindowData(HWND window);
BOOL IsWindow(HWND window);

DWORD GetCurrentThreadId();
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// On the owner thread as SendMessage; from another thread the message is queued with the sent
// ones and the call returns at once. FALSE when the window does not exist.
BOOL SendNotifyMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(INT exitCode);
// 0 for WM_QUIT, 1 for any other message.
BOOL GetMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax);
BOOL PeekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove);
LRESULT DispatchMessage(const MSG* message);
// A timer of `window` (or of the thread when null, with a new id); a due timer gives WM_TIMER
// with wParam = the id and lParam = the callback, which DispatchMessage calls when given.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC callback);
BOOL KillTimer(HWND window, UINT_PTR id);

namespace com {

class MessageQueue {
 public:
  // Runs the calling thread's sent messages and dispatches its posted messages and due timers
  // until none is left; a WM_QUIT met on the way is posted again for the thread's own loop.
  static void pumpPending();
  // Makes the common library's kernel-mutex waits pump (installed by CoInitializeEx for a
  // single-threaded apartment).
  static void installPumpHook();
  // Calls `hook` whenever a message is posted or sent to the calling thread's queue (from any
  // thread, with the queue locked), so that a desktop event loop can wake and pump instead of
  // polling. The hook must only wake that loop, never touch the queue. Empty removes it.
  static void setWakeHook(std::function<void()> hook);
};

// Waits until `event` is set, running the thread's messages meanwhile; false when `timeout`
// (negative: none) ran out first.
bool waitWithMessageLoop(WaitableEvent& event,
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));

}  // namespace com
