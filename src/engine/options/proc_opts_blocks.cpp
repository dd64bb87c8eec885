/*
 * Compares the option blocks field by field; ProcOpts::operator== is built on these operators.
 * Doubles are compared exactly, with no tolerance. A field added to a block must be added here as
 * well, or a difference in it goes unnoticed.
 */
#include "eng/proc_opts_blocks.h"

namespace raxoeng {

bool MSProcOpts::operator==(const MSProcOpts& o) const
{
  return uncentroidingHalfWidth == o.uncentroidingHalfWidth &&
         uncentroidingPointsPerDa == o.uncentroidingPointsPerDa &&
         regriddingPointsPerDa == o.regriddingPointsPerDa &&
         aggregationMethod == o.aggregationMethod && minPeakCount == o.minPeakCount &&
         maxPeakCharge == o.maxPeakCharge;
}

// The base part needs the qualified call; a plain operator==(o) would call this method again
// without end. The charge sources compare in order, so the same sources in another order are
// unequal.
bool MSMSProcOpts::operator==(const MSMSProcOpts& o) const
{
  return MSProcOpts::operator==(o) && usePrecursorAsMaxCharge == o.usePrecursorAsMaxCharge &&
         precursorChargeSources == o.precursorChargeSources &&
         precursorDefaultCharges == o.precursorDefaultCharges &&
         redeterminePrecursorMZ == o.redeterminePrecursorMZ &&
         precursorMZTolerance == o.precursorMZTolerance &&
         ignoreSingleChargedPrecursor == o.ignoreSingleChargedPrecursor;
}

bool TimeDomainProcOpts::operator==(const TimeDomainProcOpts& o) const
{
  return minPrecursorMass == o.minPrecursorMass && maxPrecursorMass == o.maxPrecursorMass &&
         precursorGroupingTolerance == o.precursorGroupingTolerance &&
         maxIntermediateScans == o.maxIntermediateScans && minScansInGroup == o.minScansInGroup;
}

// Includes refine, which ProcOpts takes from the settings.
bool PeakSelectionProcOpts::operator==(const PeakSelectionProcOpts& o) const
{
  return filteringThreshold == o.filteringThreshold &&
         minFilteringPeakMZ == o.minFilteringPeakMZ &&
         maxFilteringPeakMZ == o.maxFilteringPeakMZ &&
         filteringMinSNRatio == o.filteringMinSNRatio && minPeakWidth == o.minPeakWidth &&
         maxPeakWidth == o.maxPeakWidth && expectedPeakWidth == o.expectedPeakWidth &&
         maxIterations == o.maxIterations && rejectWidthOutliers == o.rejectWidthOutliers &&
         baselineCorrection == o.baselineCorrection && refine == o.refine;
}

}  // namespace raxoeng
