#pragma once
// raxoeng::TargetMzCache: the survey-scan fits of one aggregation. Every MS/MS scan that
// takes its precursor charge (or a re-determined precursor m/z) from its survey scan asks
// lookup; the first scan of a survey scan loads, prepares and fits that survey scan once at
// the precursor m/z of all MS/MS scans that follow it under the same survey scan, and every
// later scan of the same survey scan is answered by one binary search in the cached targets.
//
// One entry per MS level of the asking scans; an entry changes survey scan only when a scan
// of another survey scan asks. A survey scan that is missing or invalid, or whose spectrum
// passes the grid ceiling (GridCeiling, reported as a warning), leaves its entry empty and is
// not retried. The cache derives from the peak picker, so it fits with the
// same refinement settings as the job. Private to one aggregation call: no lock.
//
// Failures (PAL::AssertFailure, source "scan_group_colln"): "Cache map entry missing",
// "poolp is null", "Unknown target precursor m/z". The pool's, the spectrum's and the fit's
// failures pass unchanged (TaskCancelledException included).

#include <cstdint>
#include <map>
#include <vector>

#include "eng/cancel_flag.h"
#include "eng/feature_flags.h"
#include "eng/peak_colln.h"
#include "eng/peak_picker.h"
#include "eng/proc_opts.h"
#include "eng/scan_colln.h"
#include "eng/signal.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class TargetMzCache : public PeakPicker {
public:
  using Target = TargetMzEntry;

  struct Entry {
    uint32_t surveyScanId = kUnknownScanId;
    PAL::SmartPtr<PeakColln> fit;
    std::vector<Target> targets;
  };

  TargetMzCache() = default;
  ~TargetMzCache();

  // True when the survey fit matched the scan's precursor m/z; then `charge` (withCharge)
  // and `precursorMz` (redetermine) take the fitted peak's values.
  bool lookup(const ScanCollection::Iterator& position, const ScanCollection& scans, const ProcOpts& options,
              const FeatureFlags& features, double& precursorMz, bool redetermine, int16_t& charge,
              bool withCharge, const CancelFlag& cancel, const EventSocketPtr& log, const ProgressPtr& progress);

  // Number of survey fits made so far (each survey scan is fitted once).
  uint32_t fitCount() const { return m_fitCount; }
  const std::map<int16_t, Entry>& entries() const { return m_entries; }

private:
  bool refill(Entry& entry, uint32_t surveyId, const ScanCollection::Iterator& position,
              const ScanCollection& scans, const ProcOpts& options, const FeatureFlags& features,
              const CancelFlag& cancel, const EventSocketPtr& log, const ProgressPtr& progress);
  static void collectTargets(Entry& entry, const ScanCollection::Iterator& position, const ScanCollection& scans);

  std::map<int16_t, Entry> m_entries;
  uint32_t m_fitCount = 0;
};

}  // namespace raxoeng
