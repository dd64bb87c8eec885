/*
 * Runs a derived class's run() on a new POSIX thread and records how it ended. start() creates the
 * thread, entry() moves the state on from inside it, and state() lets the owner follow from
 * outside.
 */
#include "pal/thread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <new>

#include "pal/assert_failure.h"
#include "pal/system_error.h"

namespace PAL {

Thread::Thread(int32_t firstSetting, int32_t secondSetting, uint32_t stackSize)
    : m_firstSetting(firstSetting),
      m_secondSetting(secondSetting),
      m_stackSize(stackSize),
      m_threadId(0),
      m_state(kNotStarted),
      m_handle()
{
}

Thread::~Thread()
{
  // Gives up the handle without waiting: the thread's resources go when it ends.
  if (m_state != kNotStarted) pthread_detach(m_handle);
}

void Thread::start()
{
  // Held until kStarted is set: entry() waits for this lock, so its kRunning cannot be overwritten
  // by a late kStarted.
  Mutex::ScopedLock guard(m_lock);
  if (m_state != kNotStarted) throw AssertFailure(L"Thread already started", 109, "thread");

  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc == 0 && m_stackSize != 0) rc = pthread_attr_setstacksize(&attr, m_stackSize);
  if (rc == 0) rc = pthread_create(&m_handle, &attr, &Thread::entry, this);
  pthread_attr_destroy(&attr);
  // The pthread calls return the error number instead of setting errno.
  if (rc != 0) throw SystemError(rc, 116, "thread");
  m_state = kStarted;
}

int32_t Thread::state() const
{
  Mutex::ScopedLock guard(m_lock);
  return m_state;
}

void Thread::setState(int32_t state)
{
  Mutex::ScopedLock guard(m_lock);
  m_state = state;
}

void* Thread::entry(void* self)
{
  Thread* thread = static_cast<Thread*>(self);
  {
    // Released before run(), so state() does not block while the body works.
    Mutex::ScopedLock guard(thread->m_lock);
    thread->m_threadId = static_cast<uint32_t>(syscall(SYS_gettid));
    thread->m_state = kRunning;
  }
  // Nothing may leave the thread: an escaping exception only sets the final state.
  try {
    thread->run();
  } catch (const std::bad_alloc&) {
    thread->setState(kOutOfMemory);
    return nullptr;
  } catch (...) {
    thread->setState(kFailed);
    return nullptr;
  }
  thread->setState(kFinished);
  return nullptr;
}

}  // namespace PAL
