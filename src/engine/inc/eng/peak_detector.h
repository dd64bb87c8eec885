#pragma once
// raxoeng::PeakDetector: the peak-detection job as its owner (the COM object
// PeakListCollection) holds it: start runs the job on a worker thread of its own; the owner
// polls status (-1 not started, 0 in progress, 1 completed, 2 cancelled, 3 error), reads
// the last error, takes the peak lists once completed, or cancels.
//
// Detector ids come from one pool per process: the first detector gets 1, and the id of a
// destroyed detector is reused, the most recently freed first ("Peak detector id's
// exhausted" when all 4294967295 are in use).
//
// The job state lives in a raxoeng::PeakDetectorJob shared with the worker thread. The
// destructor requests cancellation of a running job and, when its thread has not ended yet,
// keeps the job in a process-wide list of released jobs that is swept (jobs whose thread has
// ended are freed) whenever a detector is made or destroyed. So releasing a running detector
// never leaves the thread on freed memory, and never waits. The id returns to the pool when
// the job is freed: at once for a job without a running thread, else by the sweep that
// frees it, so no new job shares the id of a thread that still sends progress events.
//
// Every member function is for the owner's thread.

#include <cstddef>
#include <cstdint>

#include "eng/peak_detector_job.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class PeakDetector {
public:
  PeakDetector();
  PeakDetector(const PeakDetector&) = delete;
  PeakDetector& operator=(const PeakDetector&) = delete;
  ~PeakDetector();

  void start(const PAL::SmartPtr<ScanCollection>& scans, const ProcOpts& options, const FeatureFlags& features,
             const EventSocketPtr& log, const EventSocketPtr& progress);
  int32_t status() const { return m_job->status(); }
  void cancel() { m_job->cancel(); }
  PAL::SmartPtr<PeakListColln> results() const { return m_job->results(); }
  void rethrowLastError() const { m_job->rethrowLastError(); }
  uint32_t id() const { return m_id; }

  // Frees the released jobs whose thread has ended; returns how many are still running.
  static std::size_t sweepReleasedJobs();

private:
  uint32_t m_id;
  PAL::SmartPtr<PeakDetectorJob> m_job;
};

}  // namespace raxoeng
