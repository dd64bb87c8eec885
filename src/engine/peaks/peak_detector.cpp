#include "eng/peak_detector.h"

#include <vector>

#include "eng/peak_detector_id_pool.h"
#include "pal/mutex.h"

namespace raxoeng {

namespace {

// Jobs whose detector was released while their thread still ran. The list is never
// destroyed, so a thread that outlives static destruction at exit touches no freed state.
struct ReleasedJobs {
  PAL::Mutex lock;
  std::vector<PAL::SmartPtr<PeakDetectorJob>> jobs;
};

ReleasedJobs& releasedJobs()
{
  static ReleasedJobs* jobs = new ReleasedJobs();
  return *jobs;
}

bool threadActive(const PeakDetectorJob& job)
{
  const int32_t state = job.state();
  return state == PAL::Thread::kStarted || state == PAL::Thread::kRunning;
}

}  // namespace

PeakDetector::PeakDetector() : m_id(PeakDetectorIdPool::take())
{
  try {
    m_job.reset(new PeakDetectorJob(m_id));
  } catch (...) {
    PeakDetectorIdPool::give(m_id);
    throw;
  }
  sweepReleasedJobs();
}

PeakDetector::~PeakDetector()
{
  m_job->cancel();
  if (threadActive(*m_job)) {
    // The thread may still send progress events under the id: it stays taken until the
    // sweep frees the ended job.
    ReleasedJobs& released = releasedJobs();
    PAL::Mutex::ScopedLock guard(released.lock);
    released.jobs.push_back(m_job);
  } else {
    PeakDetectorIdPool::give(m_id);
  }
  sweepReleasedJobs();
}

void PeakDetector::start(const PAL::SmartPtr<ScanCollection>& scans, const ProcOpts& options,
                         const FeatureFlags& features, const EventSocketPtr& log, const EventSocketPtr& progress)
{
  m_job->start(scans, options, features, log, progress);
}

std::size_t PeakDetector::sweepReleasedJobs()
{
  ReleasedJobs& released = releasedJobs();
  std::vector<PAL::SmartPtr<PeakDetectorJob>> ended;
  PAL::Mutex::ScopedLock guard(released.lock);
  std::vector<PAL::SmartPtr<PeakDetectorJob>> running;
  for (const PAL::SmartPtr<PeakDetectorJob>& job : released.jobs) {
    if (threadActive(*job)) {
      running.push_back(job);
    } else {
      ended.push_back(job);
    }
  }
  released.jobs.swap(running);
  for (const PAL::SmartPtr<PeakDetectorJob>& job : ended) PeakDetectorIdPool::give(job->id());
  return released.jobs.size();
}

}  // namespace raxoeng
