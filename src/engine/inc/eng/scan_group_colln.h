#pragma once
// raxoeng::ScanGroupColln: the scan groups of one job, in order. aggregate builds them from
// a scan collection with the aggregation method that the processing options set for the
// highest MS level present: None (every scan alone; an MS/MS scan once per candidate
// charge), Sum (all MS1 scans of one scan type together, calibration groups last) or
// TimeDomain (MS/MS scans of one precursor close together in the run). precursorCharges
// gives the candidate charges of an MS/MS scan from its charge sources (data file, survey
// scan) or the default charges, and may re-determine its precursor m/z.
//
// Group ids are the number of groups held when a group is created: 0, 1, 2 ...; groups
// removed afterwards leave gaps and nothing is renumbered. Every group of one aggregation
// shares one copy of the options. A collection with no scan ranges or no valid scan gives
// no groups and the warning 0x8C020008; that is no error.
//
// Failures: PAL::AssertFailure (source "scan_group_colln") for broken preconditions ("Max
// MS level invalid", "Sum all scans called for non MS1", "Time domain called for non MS2",
// "Unknown aggregation method", "Unexpected scan type", "Unknown charge source"); PAL::AppError
// 0x8004084D / 0xC802004D when a source's charge contradicts the ion polarity; PAL::AppError
// 0x80040860 / 0xC8020060 when TimeDomain meets a scan of an earlier acquisition cycle than
// a group's last scan (scans not listed in acquisition order); TaskCancelledException once
// the cancel flag is set (the groups built so far stay; the caller discards them). Failures
// of groups, scans, pools and fits pass unchanged. One thread at a time.

#include <cstdint>
#include <set>
#include <vector>

#include "eng/cancel_flag.h"
#include "eng/feature_flags.h"
#include "eng/proc_opts.h"
#include "eng/scan_colln.h"
#include "eng/scan_group.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class TargetMzCache;

class ScanGroupColln {
public:
  using GroupPtr = PAL::SmartPtr<ScanGroup>;
  using Groups = std::vector<GroupPtr>;
  using const_iterator = Groups::const_iterator;

  ScanGroupColln() = default;
  ScanGroupColln(const ScanGroupColln&) = delete;
  ScanGroupColln& operator=(const ScanGroupColln&) = delete;

  void aggregate(const PAL::SmartPtr<ScanCollection>& scans, const ProcOpts& options, const FeatureFlags& features,
                 const CancelFlag& cancel, const EventSocketPtr& log, const ProgressPtr& parent);

  // The group with the most scans (the earliest among equals); empty when there is none.
  GroupPtr largestGroup() const;

  std::size_t size() const { return m_groups.size(); }
  bool empty() const { return m_groups.empty(); }
  const_iterator begin() const { return m_groups.begin(); }
  const_iterator end() const { return m_groups.end(); }
  const GroupPtr& operator[](std::size_t i) const { return m_groups[i]; }
  std::size_t capacity() const { return m_groups.capacity(); }

  // The candidate charges of the MS/MS scan at `position`, ascending; `precursorMz` comes in
  // as the scan's precursor m/z and may be re-determined from the survey scan.
  static std::set<int16_t> precursorCharges(const ScanCollection::Iterator& position, const ScanCollection& scans,
                                            const ProcOpts& options, const FeatureFlags& features,
                                            double& precursorMz, bool ms1Flag, TargetMzCache& cache,
                                            const CancelFlag& cancel, const EventSocketPtr& log,
                                            const ProgressPtr& progress);

private:
  void aggregateNone(const ScanCollection& scans, const PAL::SmartPtr<ProcOpts>& options,
                     const FeatureFlags& features, const CancelFlag& cancel, const EventSocketPtr& log,
                     const ProgressPtr& progress, bool ms1Flag);
  void aggregateSum(const ScanCollection& scans, const PAL::SmartPtr<ProcOpts>& options,
                    const FeatureFlags& features, const CancelFlag& cancel, const EventSocketPtr& log,
                    const ProgressPtr& progress);
  void aggregateTimeDomain(const ScanCollection& scans, const PAL::SmartPtr<ProcOpts>& options,
                           const FeatureFlags& features, const CancelFlag& cancel, const EventSocketPtr& log,
                           const ProgressPtr& progress, bool ms1Flag);
  void removeSmallGroups(uint32_t threshold, const EventSocketPtr& log);
  void linkChargeVariants();
  GroupPtr newGroup(const PAL::SmartPtr<ProcOpts>& options) const;

  Groups m_groups;
};

}  // namespace raxoeng
