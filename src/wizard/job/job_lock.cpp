/*
 * The flag taken_, guarded by mutex_, is the lock itself; waiters sleep on freed_ until release or
 * timeout.
 */
#include "job/job_lock.h"

namespace wizard {

bool JobLock::tryTake(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!freed_.wait_for(lock, wait, [this] { return !taken_; })) return false;
  taken_ = true;
  return true;
}

void JobLock::release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    taken_ = false;
  }
  freed_.notify_one();
}

}  // namespace wizard
