#pragma once
// A one-shot gate for tests: one thread opens it, others wait until it is open.

#include <condition_variable>
#include <mutex>

class Gate {
public:
  void open()
  {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_open = true;
    }
    m_opened.notify_all();
  }
  void wait()
  {
    std::unique_lock<std::mutex> hold(m_lock);
    m_opened.wait(hold, [this] { return m_open; });
  }

private:
  std::mutex m_lock;
  std::condition_variable m_opened;
  bool m_open = false;
};
