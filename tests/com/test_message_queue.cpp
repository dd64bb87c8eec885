#include "platform/com/message_queue.h"
#include "platform/com/global_interface_table.h"
#include "platform/com/runtime.h"
#include "pal/kernel_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::atomic<int> g_calls{0};
std::atomic<DWORD> g_ranOn{0};
com::WaitableEvent g_called;  // set by every call of the procedure

LRESULT recordingProcedure(HWND, UINT message, WPARAM wParam, LPARAM) {
  ++g_calls;
  g_ranOn = GetCurrentThreadId();
  g_called.set();
  return static_cast<LRESULT>(message + wParam);
}

// Long enough for a loaded machine; only a broken queue waits this long.
constexpr auto kPatience = 30s;

TEST(MessageQueue, PostedMessagesArriveInOrderThenQuit) {
  HWND window = CreateMessageWindow(&recordingProcedure, nullptr);
  ASSERT_TRUE(PostMessage(window, WM_USER + 1, 1, 0));
  ASSERT_TRUE(PostMessage(window, WM_USER + 2, 2, 0));
  PostQuitMessage(3);
  MSG message{};
  ASSERT_EQ(GetMessage(&message, nullptr, 0, 0), 1);
  EXPECT_EQ(message.message, WM_USER + 1u);
  ASSERT_EQ(GetMessage(&message, nullptr, 0, 0), 1);
  EXPECT_EQ(message.message, WM_USER + 2u);
  EXPECT_EQ(GetMessage(&message, nullptr, 0, 0), 0);
  EXPECT_EQ(message.wParam, 3u);
  EXPECT_EQ(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE), 0);
  DestroyMessageWindow(window);
  EXPECT_FALSE(PostMessage(window, WM_USER, 0, 0));
}

TEST(MessageQueue, SentMessageFromAnotherThreadRunsOnlyWhenTheOwnerPumps) {
  g_calls = 0;
  g_called.reset();
  HWND window = CreateMessageWindow(&recordingProcedure, nullptr);
  std::atomic<LRESULT> result{0};
  std::atomic<bool> returned{false};
  std::thread sender([&] {
    result = SendMessage(window, WM_USER, 5, 0);
    returned = true;
  });
  EXPECT_EQ(g_calls.load(), 0);  // nothing runs before the owner pumps
  EXPECT_FALSE(returned.load());
  // Pump until the sent message has run.
  const bool arrived = com::waitWithMessageLoop(g_called, kPatience);
  EXPECT_TRUE(arrived);
  if (!arrived) DestroyMessageWindow(window);  // releases the sender
  sender.join();
  ASSERT_TRUE(arrived);
  EXPECT_EQ(g_calls.load(), 1);
  EXPECT_EQ(g_ranOn.load(), GetCurrentThreadId());
  EXPECT_EQ(result.load(), static_cast<LRESULT>(WM_USER + 5));
  // On the owner thread a send runs at once.
  EXPECT_EQ(SendMessage(window, WM_USER, 1, 0), static_cast<LRESULT>(WM_USER + 1));
  DestroyMessageWindow(window);
}

std::vector<UINT> g_order;  // messages in the order the procedure ran them (owner thread)

LRESULT orderProcedure(HWND, UINT message, WPARAM wParam, LPARAM) {
  g_order.push_back(message);
  return static_cast<LRESULT>(message + wParam);
}

TEST(MessageQueue, NotificationsFromAnotherThreadReturnAtOnceAndRunInOrderWithSends) {
  g_order.clear();
  HWND window = CreateMessageWindow(&orderProcedure, nullptr);
  std::atomic<bool> notified{false};
  std::atomic<LRESULT> result{0};
  std::thread sender([&] {
    notified = SendNotifyMessage(window, WM_USER + 1, 0, 0) && SendNotifyMessage(window, WM_USER + 2, 0, 0);
    result = SendMessage(window, WM_USER + 3, 4, 0);
  });
  // The notifications return before the owner pumps; the send waits for it.
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (!notified && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  EXPECT_TRUE(notified.load());
  EXPECT_TRUE(g_order.empty());
  com::WaitableEvent never;
  while (result.load() == 0 && std::chrono::steady_clock::now() < end) com::waitWithMessageLoop(never, 10ms);
  if (result.load() == 0) DestroyMessageWindow(window);  // releases the sender
  sender.join();
  EXPECT_EQ(g_order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
  EXPECT_EQ(result.load(), static_cast<LRESULT>(WM_USER + 7));
  DestroyMessageWindow(window);
  EXPECT_FALSE(SendNotifyMessage(window, WM_USER, 0, 0));
}

TEST(MessageQueue, SendToADestroyedWindowReturnsZero) {
  g_calls = 0;
  HWND window = CreateMessageWindow(&recordingProcedure, nullptr);
  std::atomic<LRESULT> result{-1};
  std::thread sender([&] { result = SendMessage(window, WM_USER, 0, 0); });
  // Whether the send is already waiting or comes later, the window is gone unanswered.
  DestroyMessageWindow(window);
  sender.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(g_calls.load(), 0);
}

TEST(MessageQueue, TimersFireRepeatedlyUntilKilled) {
  g_calls = 0;
  HWND window = CreateMessageWindow(&recordingProcedure, nullptr);
  ASSERT_EQ(SetTimer(window, 7, 5, nullptr), 1u);
  MSG message{};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(GetMessage(&message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.message, WM_TIMER);
    EXPECT_EQ(message.wParam, 7u);
    DispatchMessage(&message);
  }
  EXPECT_EQ(g_calls.load(), 3);
  EXPECT_TRUE(KillTimer(window, 7));
  EXPECT_FALSE(KillTimer(window, 7));
  // Four periods of pumping bring no further call.
  g_called.reset();
  EXPECT_FALSE(com::waitWithMessageLoop(g_called, 20ms));
  EXPECT_EQ(g_calls.load(), 3);
  EXPECT_EQ(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE), 0);
  DestroyMessageWindow(window);
}

TEST(MessageQueue, EventWaitKeepsPumping) {
  g_calls = 0;
  HWND window = CreateMessageWindow(&recordingProcedure, nullptr);
  com::WaitableEvent done;
  std::thread worker([&] {
    SendMessage(window, WM_USER, 0, 0);  // needs the waiting owner to pump
    done.set();
  });
  const bool finished = com::waitWithMessageLoop(done, kPatience);
  EXPECT_TRUE(finished);
  if (!finished) DestroyMessageWindow(window);  // releases the worker
  worker.join();
  EXPECT_EQ(g_calls.load(), 1);
  com::WaitableEvent never;
  EXPECT_FALSE(com::waitWithMessageLoop(never, std::chrono::milliseconds(20)));
  DestroyMessageWindow(window);
}

// A thread waiting in its message loop is woken by the event itself, not by polling: the
// event calls its wakers on every set, and only while they live.
TEST(MessageQueue, SettingAnEventCallsItsWakersWhileTheyLive) {
  com::WaitableEvent event(false);
  int woken = 0;
  {
    const com::WaitableEvent::Waker waker(event, [&woken] { ++woken; });
    event.set();
    event.set();
    EXPECT_EQ(woken, 2);
  }
  event.set();
  EXPECT_EQ(woken, 2);
  EXPECT_TRUE(event.tryWait());
  EXPECT_FALSE(event.tryWait());  // auto-reset
}

TEST(MessageQueue, KernelMutexWaitPumpsInAnApartment) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  g_calls = 0;
  HWND window = CreateMessageWindow(&recordingProcedure, nullptr);
  PAL::KernelMutex mutex;
  std::atomic<bool> held{false};
  std::thread holder([&] {
    mutex.lock();
    held = true;
    SendMessage(window, WM_USER, 0, 0);  // the main thread pumps while it waits for the mutex
    mutex.unlock();
  });
  while (!held) std::this_thread::yield();
  mutex.lock();
  mutex.unlock();
  holder.join();
  EXPECT_EQ(g_calls.load(), 1);
  DestroyMessageWindow(window);
  CoUninitialize();
}

TEST(GlobalInterfaceTable, RegisterFetchRevoke) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  IGlobalInterfaceTable* table = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                             reinterpret_cast<void**>(&table)),
            S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(table->RegisterInterfaceInGlobal(table, IID_IGlobalInterfaceTable, &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  HRESULT fetched = E_FAIL;
  std::thread([&] {
    void* object = nullptr;
    fetched = table->GetInterfaceFromGlobal(cookie, IID_IUnknown, &object);
  }).join();
  EXPECT_EQ(fetched, S_OK);
  EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), S_OK);
  EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), E_INVALIDARG);
  table->Release();
  CoUninitialize();
}

}  // namespace
