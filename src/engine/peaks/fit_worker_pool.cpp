/*
 * Runs queued tasks on worker threads, and also on the thread that waits for one of them. Tasks
 * are taken in submission order; a failure is stored in its task instead of leaving the thread.
 * One mutex guards the queue, the stop flag, the awaited task and each task's done flag.
 */
#include "eng/fit_worker_pool.h"

#include <algorithm>

#include "eng/grid_ceiling.h"
#include "eng/raxo_settings.h"

namespace raxoeng {

uint32_t FitWorkerPool::threadCount()
{
  // The standard lets hardware_concurrency return 0 when the count is unknown.
  const uint32_t cores = std::max(1u, std::thread::hardware_concurrency());
  const uint32_t cap = RaxoSettings::dwordOr(L"MaxFitThreads", 0);
  // A setting can only lower the count: with 8 cores, 4 gives 4 and 16 gives 8.
  return cap == 0 ? cores : std::min(cap, cores);
}

FitWorkerPool::FitWorkerPool(uint32_t threads)
{
  // One picker per thread; the last one is the waiting thread's.
  const uint32_t count = std::max(2u, threads);
  for (uint32_t i = 0; i < count; ++i) m_pickers.emplace_back(new PeakPicker());
  const uint64_t gridPoints = GridCeiling().points();
  try {
    for (uint32_t i = 0; i + 1 < count; ++i) {
      PeakPicker* own = m_pickers[i].get();
      m_threads.emplace_back([this, own, gridPoints] { work(*own, gridPoints); });
    }
  } catch (...) {
    // The destructor does not run when a constructor throws, and destroying a joinable thread
    // would terminate the process.
    stop();
    throw;
  }
}

FitWorkerPool::~FitWorkerPool()
{
  stop();
}

void FitWorkerPool::stop()
{
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_stopping = true;
    // Tasks dropped here are never marked done, so nobody may still wait for them.
    m_queue.clear();
  }
  m_queued.notify_all();
  for (std::thread& thread : m_threads) thread.join();
  m_threads.clear();
}

void FitWorkerPool::submit(const TaskPtr& task)
{
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_queue.push_back(task);
  }
  m_queued.notify_one();
}

void FitWorkerPool::wait(const Task& task)
{
  std::unique_lock<std::mutex> hold(m_lock);
  while (!task.done) {
    if (m_queue.empty()) {
      // There is room for one awaited task, so one thread at a time may wait.
      m_awaited = &task;
      m_finished.wait(hold, [&task] { return task.done; });
      m_awaited = nullptr;
      return;
    }
    const TaskPtr next = m_queue.front();
    m_queue.pop_front();
    hold.unlock();
    run(next, *m_pickers.back());
    hold.lock();
  }
}

void FitWorkerPool::run(const TaskPtr& task, PeakPicker& picker)
{
  std::exception_ptr error;
  try {
    task->work(picker);
  } catch (...) {
    error = std::current_exception();
  }
  bool awaited = false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    task->error = error;
    task->done = true;
    // Compared under the lock, so a waiter either sees done or is notified.
    awaited = m_awaited == task.get();
  }
  if (awaited) m_finished.notify_one();
}

void FitWorkerPool::work(PeakPicker& picker, uint64_t gridPoints)
{
  const GridCeiling::Pin pin(gridPoints);
  for (;;) {
    TaskPtr task;
    {
      std::unique_lock<std::mutex> hold(m_lock);
      m_queued.wait(hold, [this] { return m_stopping || !m_queue.empty(); });
      if (m_stopping) return;
      task = m_queue.front();
      m_queue.pop_front();
    }
    run(task, picker);
  }
}

}  // namespace raxoeng
