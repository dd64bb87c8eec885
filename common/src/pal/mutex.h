#pragma once

#include <pthread.h>

namespace PAL {

// A light in-process lock, recursive for the owning thread: a thread that holds it may
// lock it again and must unlock it as often. Construction fails with WindowsError
// (mutex, line 29) when the operating system cannot provide the lock.
class Mutex {
public:
  Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  ~Mutex();

  void lock();
  void unlock();

  // Holds a mutex from construction to destruction.
  class ScopedLock {
  public:
    explicit ScopedLock(Mutex& mutex) : m_mutex(&mutex) { m_mutex->lock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
    ~ScopedLock() { m_mutex->unlock(); }

  private:
    Mutex* m_mutex;
  };

private:
  pthread_mutex_t m_mutex;
};

}  // namespace PAL
