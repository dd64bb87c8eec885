#pragma once

#include <pthread.h>

namespace PAL {

// A lock whose wait keeps the waiting thread's message queue flowing. It guards every
// data-source interface object; the engine takes it around each call into a plug-in.
//
// Recursive for the owning thread. While a thread waits for a mutex held by another
// thread it calls the process-wide pump hook (when one is set) about every 10 ms and
// tests the mutex again after each call; it returns as soon as it owns the mutex.
//
// The pump hook is how a message queue plugs into the wait: the hook runs on the waiting
// thread, must dispatch the messages already queued for that thread and return (it may
// consume a quit message, which is then not seen by the thread's own loop), and may call
// code that locks the same mutex again (that succeeds at once on the owning thread only).
// An exception thrown by the hook ends the wait and propagates from lock().
//
// Failures (WindowsError): creation (mutex, line 86); the wait itself, including a
// mutex abandoned by an owner thread that ended while holding it, which is released
// again rather than taken over (line 106); a failed test after pumping (line 142);
// unlock by a thread that does not own the mutex, code 288 (line 152).
class KernelMutex {
public:
  using PumpHook = void (*)();

  KernelMutex();
  KernelMutex(const KernelMutex&) = delete;
  KernelMutex& operator=(const KernelMutex&) = delete;
  ~KernelMutex();

  void lock();
  void unlock();

  // Sets the process-wide pump hook (null for none) and returns the previous one.
  static PumpHook setPumpHook(PumpHook hook);
  static PumpHook pumpHook();

  // Holds a kernel mutex from construction to destruction.
  class ScopedLock {
  public:
    explicit ScopedLock(KernelMutex& mutex) : m_mutex(&mutex) { m_mutex->lock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
    ~ScopedLock() { m_mutex->unlock(); }

  private:
    KernelMutex* m_mutex;
  };

private:
  void waitPumping();

  pthread_mutex_t m_mutex;
};

}  // namespace PAL
