#pragma once
// raxoeng::PeakDetectorJob: the state and the worker thread of one peak detection. The
// detector that a client holds (raxoeng::PeakDetector) and the running thread share the job
// through PAL::SmartPtr, so a detector released while its thread still runs leaves the job
// alive until the thread has ended (see PeakDetector).
//
// run, the thread body: copies its inputs under the job lock, aggregates the scans into
// scan groups, fits the summed spectrum of every group (groups linked to a first group by
// charge alone are skipped when UsePrecursorAsMaxCharge is off for MS/MS), makes one peak
// list per fitted group, then collects the lists in group order (a linked group adds its
// charge to its first group's list) and publishes them under the job lock unless the run
// was cancelled. Progress goes to a root node with the detector's id.
//
// Runs of more than 50 groups are fitted on a raxoeng::FitWorkerPool ("MaxFitThreads"): the
// job thread still reads every raw spectrum, in group order (plug-in calls stay on it), a
// bounded window of groups ahead; the workers sum, prepare and fit them, each group's log
// events are recorded, and at the group's turn the job thread sends them (reads and sums
// interleaved scan by scan) and takes its progress steps, so the lists, their ids and the
// events are those of a serial run. Smaller runs, and a setting of 1, fit serially.
//
// A cancelled run (TaskCancelledException from the aggregation, the fit or the publish
// step) ends normally with no result and the log event 0x4C020013. Any other failure is
// stored as the last error (AppError as it is; other PAL::Exception and std::exception as
// 0x80040400 / 0xC8010000 with their text; anything else 0x80040402 / 0xC8010002) and
// rethrown, so the thread ends failed (state 4 out of memory, 5 otherwise).
//
// Locks: the job lock guards every member but the cancel flag; orders used are job lock
// then cancel-flag mutex, and job lock then thread-state mutex. The worker holds the job
// lock only to copy in, to publish and to store the last error.

#include <cstdint>

#include "ds/datasource_intf.h"
#include "eng/cancel_flag.h"
#include "eng/feature_flags.h"
#include "eng/peak_list_colln.h"
#include "eng/proc_opts.h"
#include "eng/scan_colln.h"
#include "pal/app_error.h"
#include "pal/mutex.h"
#include "pal/smart_ptr.h"
#include "pal/thread.h"

namespace raxoeng {

class PeakDetectorJob : public PAL::Thread {
public:
  // raxoProcessingStatus_e
  enum Status : int32_t {
    kStatusUnknown = -1,
    kStatusInProgress = 0,
    kStatusCompleted = 1,
    kStatusCancelled = 2,
    kStatusError = 3,
  };
  static constexpr uint32_t kStackSize = 0x20000;

  explicit PeakDetectorJob(uint32_t detectorId);

  // Stores the inputs and starts the thread; a second start is AssertFailure "Thread
  // already started", a thread that cannot be made is PAL::SystemError.
  void start(const PAL::SmartPtr<ScanCollection>& scans, const ProcOpts& options, const FeatureFlags& features,
             const EventSocketPtr& log, const EventSocketPtr& progress);
  int32_t status() const;
  // Requests cancellation of a running job and drops any result.
  void cancel();
  PAL::SmartPtr<PeakListColln> results() const;
  // Throws the stored last error unless it is the no-error marker.
  void rethrowLastError() const;
  uint32_t id() const { return m_id; }

protected:
  void run() override;

private:
  static PAL::AppError noError();
  int32_t statusOf(int32_t state) const;
  void body();
  void storeLastError(const PAL::AppError& error);

  mutable PAL::Mutex m_lock;
  const uint32_t m_id;
  PAL::SmartPtr<ScanCollection> m_scans;
  ProcOpts m_options;
  FeatureFlags m_features;
  PAL::SmartPtr<PeakListColln> m_result;
  PAL::AppError m_lastError;
  EventSocketPtr m_log;
  EventSocketPtr m_progress;
  CancelFlag m_cancel;
};

}  // namespace raxoeng
