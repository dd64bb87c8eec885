/*
 * Checks a thread class through a worker whose body can be held back and then made to return or to
 * throw. A test starts the worker, polls its state until it reaches a wanted value or a time limit
 * passes, and compares the final state or the failure of another start.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>

#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/thread.h"

namespace {

using namespace std::chrono_literals;
using PAL::Thread;

enum class Ending { Return, BadAlloc, PalError, StdError, Int };

class Worker : public Thread {
public:
  explicit Worker(Ending ending, uint32_t stackSize = 0) : Thread(0, -1, stackSize), m_ending(ending) {}
  // True from the start, so the body ends at once unless a test clears it before start().
  std::atomic<bool> release{true};
  std::atomic<bool> began{false};

protected:
  void run() override
  {
    began = true;
    // Gives up after 2000 naps of 5 ms, at least 10 seconds, so a test that never sets release
    // does not leave the thread waiting for good.
    for (int i = 0; i < 2000 && !release; ++i) std::this_thread::sleep_for(5ms);
    // The exceptions leave run() on purpose: the base class has to catch each and turn it into a
    // final state.
    switch (m_ending) {
      case Ending::Return:
        return;
      case Ending::BadAlloc:
        throw std::bad_alloc();
      case Ending::PalError:
        throw PAL::AppError(static_cast<int32_t>(0x80040801), PAL::Message(0xC8020001), 1, "x");
      case Ending::StdError:
        throw std::runtime_error("boom");
      case Ending::Int:
        throw 42;
    }
  }

private:
  Ending m_ending;
};

// Waits (bounded) until the thread's state is at least `state`.
bool reaches(const Thread& t, int32_t state)
{
  for (int i = 0; i < 2000; ++i) {
    // Counts on the states being ordered: the failed endings do not lie below kFinished, so
    // waiting for kFinished also ends when the body threw.
    if (t.state() >= state) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(ThreadTest, FinalStateByHowTheBodyEnds)
{
  struct Case {
    Ending ending;
    int32_t state;
  };
  const Case cases[] = {
      {Ending::Return, Thread::kFinished},  {Ending::BadAlloc, Thread::kOutOfMemory},
      {Ending::PalError, Thread::kFailed},  {Ending::StdError, Thread::kFailed},
      {Ending::Int, Thread::kFailed},
  };
  for (const Case& c : cases) {
    Worker worker(c.ending, 0x20000);
    EXPECT_EQ(worker.state(), Thread::kNotStarted);
    worker.start();
    ASSERT_TRUE(reaches(worker, Thread::kFinished));
    EXPECT_EQ(worker.state(), c.state) << static_cast<int>(c.ending);
  }
}

TEST(ThreadTest, RunningStateAndSecondStartFails)
{
  Worker worker(Ending::Return);
  // Must come before start(), or the body could end before the second start is tried.
  worker.release = false;
  worker.start();
  ASSERT_TRUE(reaches(worker, Thread::kRunning));
  try {
    worker.start();
    FAIL() << "no exception";
  } catch (const PAL::AssertFailure& e) {
    EXPECT_EQ(e.text(), L"Assert Failure: Thread already started");
    EXPECT_EQ(e.location(), L"thread:109");
  }
  EXPECT_EQ(worker.state(), Thread::kRunning);  // the first thread runs on
  worker.release = true;
  ASSERT_TRUE(reaches(worker, Thread::kFinished));
  EXPECT_EQ(worker.state(), Thread::kFinished);
  // A finished thread object cannot be started again either.
  EXPECT_THROW(worker.start(), PAL::AssertFailure);
}

TEST(ThreadTest, DestroyingAFinishedThreadObject)
{
  auto* worker = new Worker(Ending::Return);
  worker->start();
  ASSERT_TRUE(reaches(*worker, Thread::kFinished));
  delete worker;

  const Worker never(Ending::Return);  // never started
  EXPECT_EQ(never.state(), Thread::kNotStarted);
}

}  // namespace
