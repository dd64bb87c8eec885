/*
 * Runs queued tasks on a fixed set of threads, each with its own PeakPicker. A worker runs a
 * submitted task outside the lock and stores any exception in it; wait returns once done is set
 * and does not rethrow. One mutex guards queue, stop flag and results.
 */
#include "eng/fit_worker_pool.h"

#include <algorithm>

#include "eng/raxo_settings.h"

namespace raxoeng {

uint32_t FitWorkerPool::threadCount()
{
  const uint32_t cores = std::max(1u, std::thread::hardware_concurrency());
  const uint32_t cap = RaxoSettings::dwordOr(L"MaxFitThreads", 0);
  // A cap of 0 means none; with 8 cores, 4 gives 4 and 16 gives 8.
  return cap == 0 ? cores : std::min(cap, cores);
}

FitWorkerPool::FitWorkerPool(uint32_t threads)
{
  const uint32_t count = std::max(1u, threads);
  for (uint32_t i = 0; i < count; ++i) m_pickers.emplace_back(new PeakPicker());
  try {
    for (const auto& picker : m_pickers) {
      PeakPicker* own = picker.get();
      m_threads.emplace_back([this, own] { work(*own); });
    }
  } catch (...) {
    // The destructor does not run when the constructor throws, and destroying a joinable thread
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
  m_finished.wait(hold, [&task] { return task.done; });
}

void FitWorkerPool::work(PeakPicker& picker)
{
  for (;;) {
    TaskPtr task;
    {
      std::unique_lock<std::mutex> hold(m_lock);
      m_queued.wait(hold, [this] { return m_stopping || !m_queue.empty(); });
      if (m_stopping) return;
      task = m_queue.front();
      m_queue.pop_front();
    }
    std::exception_ptr error;
    try {
      task->work(picker);
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> hold(m_lock);
      task->error = error;
      task->done = true;
    }
    // Waiters for different tasks share this condition, so all must wake and check their own.
    m_finished.notify_all();
  }
}

}  // namespace raxoeng
