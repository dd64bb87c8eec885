/*
 * Checks two recursive locks by letting a second thread compete for a lock the test thread holds.
 * An atomic flag set by the second thread shows whether it got in: it must stay false while a
 * single lock is outstanding and be true after the join. The KernelMutex tests also cover
 * failures, which arrive as WindowsError, and a process-wide hook that runs during a contended
 * wait. That hook is shared state, so tests install it through HookGuard, which puts the previous
 * one back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "pal/kernel_mutex.h"
#include "pal/mutex.h"
#include "pal/windows_error.h"

namespace {

using namespace std::chrono_literals;
using PAL::KernelMutex;
using PAL::Mutex;

// Waits (bounded) until `done` holds.
template <class Pred>
bool eventually(Pred done)
{
  // At least ten seconds of polling in total; the check after the loop still counts a change made
  // during the last sleep.
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

TEST(MutexTest, RecursiveOnOneThreadAndExcludesOthers)
{
  Mutex mutex;
  std::atomic<bool> acquired{false};
  mutex.lock();
  {
    Mutex::ScopedLock again(mutex);  // recursive: no wait
  }
  mutex.lock();
  std::thread other([&] {
    Mutex::ScopedLock guard(mutex);
    acquired = true;
  });
  // Two locks are outstanding here because the scoped one has already ended, so this unlock leaves
  // one.
  mutex.unlock();
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(acquired);  // still held once
  mutex.unlock();
  other.join();
  EXPECT_TRUE(acquired);
}

TEST(KernelMutexTest, RecursiveLockMustBeUnlockedAsOften)
{
  KernelMutex mutex;
  std::atomic<bool> acquired{false};
  mutex.lock();
  mutex.lock();
  std::thread other([&] {
    KernelMutex::ScopedLock guard(mutex);
    acquired = true;
  });
  mutex.unlock();
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(acquired);
  mutex.unlock();
  other.join();
  EXPECT_TRUE(acquired);
}

TEST(KernelMutexTest, UnlockByNonOwnerFails)
{
  KernelMutex mutex;
  mutex.lock();
  std::thread other([&] {
    try {
      // Ownership belongs to the thread, so this fails although the mutex is locked.
      mutex.unlock();
      ADD_FAILURE() << "no exception";
    } catch (const PAL::WindowsError& e) {
      EXPECT_EQ(e.code(), 288u);
      // A location joins the name and the number given to the error, as throwingPump's 122 and
      // "mutex" become "mutex:122".
      EXPECT_EQ(e.location(), L"mutex:152");
      EXPECT_EQ(e.text(), L"Attempt to release mutex not owned by caller.");
    }
  });
  other.join();
  mutex.unlock();
  EXPECT_THROW(mutex.unlock(), PAL::WindowsError);  // not held at all
}

std::atomic<int> g_pumpCalls{0};
std::atomic<std::thread::id> g_pumpThread{};

void countingPump()
{
  ++g_pumpCalls;
  g_pumpThread = std::this_thread::get_id();
}

void throwingPump()
{
  throw PAL::WindowsError(1, 122, "mutex");
}

// Restores the process-wide hook at the end of a test.
struct HookGuard {
  explicit HookGuard(KernelMutex::PumpHook hook) : previous(KernelMutex::setPumpHook(hook)) {}
  ~HookGuard() { KernelMutex::setPumpHook(previous); }
  KernelMutex::PumpHook previous;
};

TEST(KernelMutexTest, WaitingThreadRunsPumpHookUntilUnlocked)
{
  // The counter outlives a test, so it must restart before the hook is installed.
  g_pumpCalls = 0;
  HookGuard hook(&countingPump);
  EXPECT_EQ(KernelMutex::pumpHook(), &countingPump);
  KernelMutex mutex;
  mutex.lock();
  mutex.lock();  // uncontended: no pumping
  mutex.unlock();
  EXPECT_EQ(g_pumpCalls, 0);

  std::atomic<bool> acquired{false};
  std::thread::id waiter;
  std::thread other([&] {
    mutex.lock();
    acquired = true;
    mutex.unlock();
  });
  waiter = other.get_id();
  // Three calls within one lock() show that the hook runs repeatedly while waiting, not just once.
  EXPECT_TRUE(eventually([] { return g_pumpCalls >= 3; }));
  EXPECT_FALSE(acquired);
  EXPECT_EQ(g_pumpThread.load(), waiter);
  mutex.unlock();
  other.join();
  EXPECT_TRUE(acquired);
}

TEST(KernelMutexTest, ExceptionFromPumpHookEndsWait)
{
  HookGuard hook(&throwingPump);
  KernelMutex mutex;
  mutex.lock();
  std::thread other([&] {
    try {
      mutex.lock();
      ADD_FAILURE() << "no exception";
    } catch (const PAL::WindowsError& e) {
      EXPECT_EQ(e.location(), L"mutex:122");
    }
  });
  // The test thread still owns the mutex after the other's failed wait, so its own unlock
  // succeeds.
  other.join();
  mutex.unlock();
}

TEST(KernelMutexTest, AbandonedMutexFailsTheWaitAndIsNotTakenOver)
{
  KernelMutex mutex;
  std::thread owner([&] { mutex.lock(); });  // ends while holding it
  owner.join();
  try {
    mutex.lock();
    FAIL() << "no exception";
  } catch (const PAL::WindowsError& e) {
    EXPECT_EQ(e.location(), L"mutex:106");
    EXPECT_EQ(e.code(), 735u);
  }
  EXPECT_THROW(mutex.unlock(), PAL::WindowsError);  // the failed wait did not take it
  std::thread later([&] {
    KernelMutex::ScopedLock guard(mutex);  // usable again
  });
  later.join();
}

}  // namespace
