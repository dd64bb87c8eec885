#pragma once
// com::WaitableEvent: a manual- or auto-reset event that threads wait on; the object that
// waitWithMessageLoop (message_queue.h) waits for while it keeps the thread's messages flowing.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace com {

class WaitableEvent {
 public:
  explicit WaitableEvent(bool manualReset = true, bool initiallySet = false)
      : m_manualReset(manualReset), m_set(initiallySet) {}
  WaitableEvent(const WaitableEvent&) = delete;
  WaitableEvent& operator=(const WaitableEvent&) = delete;

  void set() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_set = true;
    m_changed.notify_all();
  }
  void reset() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_set = false;
  }
  // Waits up to `timeout` (negative: for ever); true when the event was set. An auto-reset
  // event is reset by the wait that sees it set.
  bool wait(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> guard(m_lock);
    const auto isSet = [this] { return m_set; };
    if (timeout.count() < 0)
      m_changed.wait(guard, isSet);
    else if (!m_changed.wait_for(guard, timeout, isSet))
      return false;
    if (!m_manualReset) m_set = false;
    return true;
  }
  bool tryWait() { return wait(std::chrono::milliseconds(0)); }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_manualReset;
  bool m_set;
};

}  // namespace com
