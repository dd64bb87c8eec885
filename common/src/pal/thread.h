#pragma once

#include <pthread.h>

#include <cstdint>

#include "pal/mutex.h"

namespace PAL {

// Base of a worker thread. A derived class supplies run(), the thread body; start()
// runs it once on a new thread.
//
// States: 0 not started, 1 started (thread created), 2 running (the body has begun),
// 3 finished normally, 4 ended by std::bad_alloc escaping the body, 5 ended by any other
// exception escaping the body. The state moves forward only; nothing propagates out of
// the thread.
//
// The object must outlive its body: the destructor neither waits for nor stops the
// thread (it only gives up the thread's handle), so the owner keeps the object alive
// until state() shows that the body has ended.
class Thread {
public:
  enum State : int32_t {
    kNotStarted = 0,
    kStarted = 1,
    kRunning = 2,
    kFinished = 3,
    kOutOfMemory = 4,
    kFailed = 5,
  };

  // The two settings are stored and not used by the base; stackSize 0 gives the default
  // stack size.
  Thread(int32_t firstSetting, int32_t secondSetting, uint32_t stackSize);
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  virtual ~Thread();

  // Starts the thread. A second start is AssertFailure "Thread already started"
  // (thread, line 109); a failure to create the thread is SystemError with the error
  // number (thread, line 116), leaving the object startable.
  void start();

  // The state, read under the lock.
  int32_t state() const;

protected:
  // The thread body.
  virtual void run() = 0;

private:
  static void* entry(void* self);
  void setState(int32_t state);

  int32_t m_firstSetting;
  int32_t m_secondSetting;
  uint32_t m_stackSize;
  mutable Mutex m_lock;
  uint32_t m_threadId;  // the kernel's id of the thread, written when it begins
  int32_t m_state;
  pthread_t m_handle;
};

}  // namespace PAL
