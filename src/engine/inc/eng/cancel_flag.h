#pragma once
// raxoeng::CancelFlag: the cancel request of one peak-detection run. The owner's thread sets
// it; the worker reads it (isSet) once per scan of the aggregation and, in the fit, once per
// candidate peak and inside every loop whose length follows the data (the scoring in pieces of
// bounded work, the template refreshes, the pattern search's moves), and throws
// raxoeng::TaskCancelledException when it is set. The flag is
// a mutex and a 32-bit word (0 = not requested); both operations take the mutex.

#include <cstdint>

#include "pal/mutex.h"

namespace raxoeng {

class CancelFlag {
public:
  CancelFlag() = default;
  CancelFlag(const CancelFlag&) = delete;
  CancelFlag& operator=(const CancelFlag&) = delete;

  bool isSet() const
  {
    PAL::Mutex::ScopedLock lock(m_lock);
    return m_flag != 0;
  }
  void set()
  {
    PAL::Mutex::ScopedLock lock(m_lock);
    m_flag = 1;
  }
  // The flag's mutex, for callers that must hold it together with their own lock.
  PAL::Mutex& mutex() const { return m_lock; }

private:
  mutable PAL::Mutex m_lock;
  int32_t m_flag = 0;
};

}  // namespace raxoeng
