#pragma once
// The four blocks of the processing options and their enumerations (values as in the type
// library's raxoAggregationMethod_e and raxoChargeSource_e). Plain records: ProcOpts keeps
// them valid through its checked setters.

#include <cstdint>
#include <set>
#include <vector>

namespace raxoeng {

// How scans of one MS level are combined before peak picking.
enum AggregationMethod : int32_t {
  kAggregationNone = 0,
  kAggregationSum = 1,
  kAggregationTimeDomain = 2
};

// Where the charge of a precursor comes from.
enum ChargeSource : int32_t {
  kChargeSourceFile = 0,
  kChargeSourceSurveyScan = 1
};

// Options for scans of MS level 1.
struct MSProcOpts {
  double uncentroidingHalfWidth = 0.0;  // Da
  uint32_t uncentroidingPointsPerDa = 0;
  uint32_t regriddingPointsPerDa = 0;
  int32_t aggregationMethod = kAggregationNone;
  uint32_t minPeakCount = 0;
  int16_t maxPeakCharge = 0;  // stored positive

  bool operator==(const MSProcOpts& o) const;
};

// Options for scans of MS level 2 and higher.
struct MSMSProcOpts : MSProcOpts {
  bool usePrecursorAsMaxCharge = false;
  std::vector<int32_t> precursorChargeSources;  // ChargeSource values in priority order
  std::set<int16_t> precursorDefaultCharges;    // positive, ascending
  bool redeterminePrecursorMZ = false;
  double precursorMZTolerance = 0.0;  // Da
  bool ignoreSingleChargedPrecursor = false;

  bool operator==(const MSMSProcOpts& o) const;
};

struct TimeDomainProcOpts {
  double minPrecursorMass = 0.0;  // Mr
  double maxPrecursorMass = 0.0;  // Mr
  double precursorGroupingTolerance = 0.0;  // Da
  uint32_t maxIntermediateScans = 0;
  uint32_t minScansInGroup = 0;

  bool operator==(const TimeDomainProcOpts& o) const;
};

struct PeakSelectionProcOpts {
  double filteringThreshold = 0.0;  // correlation threshold rho
  double minFilteringPeakMZ = 0.0;
  double maxFilteringPeakMZ = 0.0;
  double filteringMinSNRatio = 0.0;
  double minPeakWidth = 0.0;  // Da
  double maxPeakWidth = 0.0;  // Da
  double expectedPeakWidth = 0.0;  // Da
  uint32_t maxIterations = 0;
  bool rejectWidthOutliers = false;
  bool baselineCorrection = false;
  bool refine = true;  // chooses the peak-refinement method; set only from the registry

  bool operator==(const PeakSelectionProcOpts& o) const;
};

}  // namespace raxoeng
