// The wake hook of a thread's message queue: a message posted or sent from another thread
// calls it, so a desktop loop can pump at once instead of polling.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/com/message_queue.h"

namespace {

LRESULT countingProcedure(HWND window, UINT, WPARAM, LPARAM) {
  ++*static_cast<int*>(GetMessageWindowData(window));
  return 0;
}

TEST(MessageQueueWakeTest, PostAndSendFromAnotherThreadCallTheHook) {
  int handled = 0;
  HWND window = CreateMessageWindow(&countingProcedure, &handled);
  std::atomic<int> wakes{0};
  com::MessageQueue::setWakeHook([&] { ++wakes; });
  std::thread([&] { PostMessage(window, WM_USER, 0, 0); }).join();
  EXPECT_EQ(wakes.load(), 1);
  std::thread sender([&] { SendMessage(window, WM_USER + 1, 0, 0); });
  // The send is queued and waits for the pump.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (wakes.load() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_EQ(wakes.load(), 2);
  com::MessageQueue::pumpPending();
  sender.join();
  EXPECT_EQ(handled, 2);
  com::MessageQueue::setWakeHook(nullptr);
  std::thread([&] { PostMessage(window, WM_USER, 0, 0); }).join();
  EXPECT_EQ(wakes.load(), 2);
  com::MessageQueue::pumpPending();
  DestroyMessageWindow(window);
}

}  // namespace
