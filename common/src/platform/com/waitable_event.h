#pragma once
// com::WaitableEvent: a manual- or auto-reset event that threads wait on; the object that
// waitWithMessageLoop (message_queue.h) waits for while it keeps the thread's messages flowing.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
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
    for (const auto& wake : m_wakers) wake();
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

  // While a Waker lives, `wake` is called (with the event locked) every time the event is set,
  // so that a thread waiting for other things as well (its messages) wakes at once. `wake`
  // must not touch the event.
  class Waker {
   public:
    Waker(WaitableEvent& event, std::function<void()> wake) : m_event(event) {
      std::lock_guard<std::mutex> guard(m_event.m_lock);
      m_position = m_event.m_wakers.insert(m_event.m_wakers.end(), std::move(wake));
    }
    ~Waker() {
      std::lock_guard<std::mutex> guard(m_event.m_lock);
      m_event.m_wakers.erase(m_position);
    }
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

   private:
    WaitableEvent& m_event;
    std::list<std::function<void()>>::iterator m_position;
  };

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_manualReset;
  bool m_set;
  std::list<std::function<void()>> m_wakers;
};

}  // namespace com
