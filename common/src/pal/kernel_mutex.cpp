#include "pal/kernel_mutex.h"

#include <atomic>
#include <cerrno>
#include <ctime>

#include "pal/windows_error.h"
#include "platform/win/system_messages.h"

namespace PAL {
namespace {

std::atomic<KernelMutex::PumpHook> g_pumpHook{nullptr};

// How long a waiting thread sleeps on the mutex between two calls of the pump hook.
constexpr long kPumpIntervalNs = 10 * 1000 * 1000;

timespec deadlineAfterPumpInterval()
{
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  t.tv_nsec += kPumpIntervalNs;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_nsec -= 1000000000L;
    t.tv_sec += 1;
  }
  return t;
}

}  // namespace

KernelMutex::KernelMutex()
{
  pthread_mutexattr_t attr;
  int rc = pthread_mutexattr_init(&attr);
  if (rc == 0) {
    rc = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    // Robust: a mutex whose owner thread ends while holding it is reported to the next
    // waiter instead of blocking it for ever.
    if (rc == 0) rc = pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    if (rc == 0) rc = pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
  }
  if (rc != 0) throw WindowsError(win::errorFromErrno(rc), 86, "mutex");
}

KernelMutex::~KernelMutex()
{
  pthread_mutex_destroy(&m_mutex);
}

KernelMutex::PumpHook KernelMutex::setPumpHook(PumpHook hook)
{
  return g_pumpHook.exchange(hook);
}

KernelMutex::PumpHook KernelMutex::pumpHook()
{
  return g_pumpHook.load();
}

namespace {

// An abandoned mutex is not taken over: it is made usable again for later waiters and
// released, and the wait fails.
[[noreturn]] void failAbandoned(pthread_mutex_t* mutex)
{
  pthread_mutex_consistent(mutex);
  pthread_mutex_unlock(mutex);
  throw WindowsError(win::kErrorAbandonedWait0, 106, "mutex");
}

}  // namespace

void KernelMutex::lock()
{
  const int rc = pthread_mutex_trylock(&m_mutex);
  if (rc == 0) return;
  if (rc == EOWNERDEAD) failAbandoned(&m_mutex);
  if (rc != EBUSY) throw WindowsError(win::errorFromErrno(rc), 106, "mutex");
  waitPumping();
}

void KernelMutex::waitPumping()
{
  for (;;) {
    const PumpHook hook = g_pumpHook.load();
    if (hook == nullptr) {
      const int rc = pthread_mutex_lock(&m_mutex);
      if (rc == 0) return;
      if (rc == EOWNERDEAD) failAbandoned(&m_mutex);
      throw WindowsError(win::errorFromErrno(rc), 106, "mutex");
    }
    const timespec deadline = deadlineAfterPumpInterval();
    int rc = pthread_mutex_timedlock(&m_mutex, &deadline);
    if (rc == 0) return;
    if (rc == EOWNERDEAD) failAbandoned(&m_mutex);
    if (rc != ETIMEDOUT) throw WindowsError(win::errorFromErrno(rc), 106, "mutex");

    hook();
    rc = pthread_mutex_trylock(&m_mutex);
    if (rc == 0) return;
    if (rc == EOWNERDEAD) failAbandoned(&m_mutex);
    if (rc != EBUSY) throw WindowsError(win::errorFromErrno(rc), 142, "mutex");
  }
}

void KernelMutex::unlock()
{
  const int rc = pthread_mutex_unlock(&m_mutex);
  if (rc == 0) return;
  const uint32_t code = rc == EPERM ? win::kErrorNotOwner : win::errorFromErrno(rc);
  throw WindowsError(code, 152, "mutex");
}

}  // namespace PAL
