#pragma once
// The lock that lets one job run at a time: a semaphore of count 1, not a mutex, because the
// thread that holds it (the user-interface thread, inside the job's modal loop) may try to
// take it again and must then be refused, and another thread may release it.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace wizard {

class JobLock {
 public:
  // Takes the lock when it is free within `wait`; false when it stays taken.
  bool tryTake(std::chrono::milliseconds wait);
  // Frees the lock (a free lock stays free).
  void release();

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  bool taken_ = false;
};

}  // namespace wizard
