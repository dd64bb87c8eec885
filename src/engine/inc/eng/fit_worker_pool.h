#pragma once
// raxoeng::FitWorkerPool: the threads on which one peak-detection run sums, prepares and
// fits the spectra of its scan groups. A pool of n threads is n - 1 workers and the thread
// that waits: while it waits for a task, that thread takes the oldest task not yet started
// and does it itself, so that n threads fit on n cores and none waits for a core behind the
// others. Each thread owns its own raxoeng::PeakPicker (made on the caller's thread, so the
// refinement settings are read there) and tasks are taken in the order they were submitted.
// A task is the work of one group, given the picker of the thread that does it; it records
// what it logs itself (so that the job can replay the events in group order). The thread
// keeps the exception the work ended with, then marks the task done. Workers call no
// plug-in: the job reads every raw spectrum on its own thread. Workers hold the grid ceiling
// of the thread that made the pool (raxoeng::GridCeiling::Pin).
//
// The number of threads is the DWORD value "MaxFitThreads" of the engine key
// (HKEY_LOCAL_MACHINE "SOFTWARE\Halvorn\RAXO") when it is not 0, at most the number of
// cores; absent or 0 it is the number of cores (threadCount).
//
// The destructor drops the tasks not yet started and waits for the running ones, which end
// within one candidate of their fit once the run's cancel flag is set.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "eng/peak_picker.h"

namespace raxoeng {

class FitWorkerPool {
public:
  struct Task {
    std::function<void(PeakPicker& picker)> work;
    // Set by the worker before done.
    std::exception_ptr error;
    bool done = false;
  };
  using TaskPtr = std::shared_ptr<Task>;

  // The threads a run may use: "MaxFitThreads" capped at the number of cores, at least 1.
  static uint32_t threadCount();

  // Starts `threads` - 1 workers (at least 1).
  explicit FitWorkerPool(uint32_t threads);
  FitWorkerPool(const FitWorkerPool&) = delete;
  FitWorkerPool& operator=(const FitWorkerPool&) = delete;
  ~FitWorkerPool();

  void submit(const TaskPtr& task);
  // Returns once the task is done; meanwhile does the tasks not yet started, oldest first.
  void wait(const Task& task);

private:
  void work(PeakPicker& picker, uint64_t gridPoints);
  // Does the task and marks it done, waking the waiting thread when it waits for this one.
  void run(const TaskPtr& task, PeakPicker& picker);
  void stop();

  std::mutex m_lock;
  std::condition_variable m_queued;
  std::condition_variable m_finished;
  std::deque<TaskPtr> m_queue;
  // The task the waiting thread sleeps on, if any.
  const Task* m_awaited = nullptr;
  bool m_stopping = false;
  std::vector<std::unique_ptr<PeakPicker>> m_pickers;
  std::vector<std::thread> m_threads;
};

}  // namespace raxoeng
