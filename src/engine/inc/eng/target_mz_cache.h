#pragma once
// raxoeng::TargetMzCache: the survey-scan fits of one aggregation. Every MS/MS scan that
// takes its precursor charge (or a re-determined precursor m/z) from its survey scan asks
// lookup; the first scan of a survey scan loads, prepares and fits that survey scan once at
// the precursor m/z of all MS/MS scans that follow it under the same survey scan, and every
// later scan of the same survey scan is answered by one binary search in the cached targets.
//
// One entry per MS level of the asking scans and per use; an entry changes survey scan only
// when a scan of another survey scan asks. A fit asked for the precursor's charge sees every
// charge the MS/MS options allow for a precursor (their maximum peak charge and their default
// charges, when these pass the survey level's maximum peak charge): a survey fit held to the
// MS options' ceiling (1 by default) could only ever answer 1. A fit asked for the m/z alone
// keeps the survey level's own options, so a re-determined m/z is what it always was.
// A centroided survey scan tells a precursor's charge by its centroids' own spacing
// (CentroidSpacing: 1.0, 0.5, 0.33 apart), not by the fit of the Gaussians it is uncentroided
// to, which merge where their width passes the spacing (at the default half-width of 0.2 the
// isotopes of a 3+ envelope are one broad peak, fitted at any charge); where its centroids show
// no charge though a neighbouring centroid shows an envelope there (one whose steps the m/z
// errors break, a spectrum too coarse) the fitted
// charge is told where the survey could have shown it, as before the spacing was read: where
// its centroids come as close as that charge's spacing and the next one's, and the Gaussians
// stand apart at the spacing of every charge up to the ceiling (never at the default
// half-width); else the charge is unknown (the default charges apply). In the fit
// of a profile survey for the charge a precursor takes only an envelope with an isotope peak at
// its m/z (the peak the instrument picked; PeakPicker::setTargetsInEnvelope): a neighbour's
// envelope in the tolerance window is not the precursor, and where no fitted envelope holds the
// precursor m/z the lookup finds nothing (the default charges apply). A survey scan that is missing or invalid, or whose spectrum
// passes the grid ceiling (GridCeiling, reported as a warning), leaves its entry empty and is
// not retried. The cache derives from the peak picker, so it fits with the
// same refinement settings as the job. Private to one aggregation call: no lock.
//
// Failures (PAL::AssertFailure, source "scan_group_colln"): "Cache map entry missing",
// "poolp is null", "Unknown target precursor m/z". The pool's, the spectrum's and the fit's
// failures pass unchanged (TaskCancelledException included).

#include <cstdint>
#include <map>
#include <utility>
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
    int16_t chargeCeiling = 0;   // of a fit for the charge; 0 for a fit for the m/z alone
    // Of a fit for the charge of a centroided survey scan: the charge its centroids' spacing
    // shows at each target (CentroidSpacing, kUnknownCharge where none; in the targets' order),
    // given negative for a negative-ion survey.
    bool centroided = false;
    bool negative = false;
    std::vector<int16_t> spacingCharges;
    // Of the same targets: whether a neighbouring centroid shows an envelope at each
    // (CentroidSpacing::hasNeighbour); a lone centroid is never given the fitted charge.
    std::vector<bool> spacingEnvelopes;
    // Of the same survey, where its spacing shows no charge: its closest centroids over
    // kResolvedSlack, and the spacing under which the peaks it is uncentroided to merge (twice
    // their standard deviation, the uncentroiding half-width); the fitted charge is told where
    // these show it (see lookup).
    double closestCentroids = 0.0;
    double mergedSpacing = 0.0;
  };

  TargetMzCache() = default;
  ~TargetMzCache();

  // True when the survey fit matched the scan's precursor m/z, or (withCharge) a centroided
  // survey's spacing showed its charge; then `charge` (withCharge) takes the survey's charge
  // (kUnknownCharge where a centroided survey showed none) and `precursorMz` (redetermine) the
  // fitted peak's m/z, where the fit matched.
  bool lookup(const ScanCollection::Iterator& position, const ScanCollection& scans, const ProcOpts& options,
              const FeatureFlags& features, double& precursorMz, bool redetermine, int16_t& charge,
              bool withCharge, const CancelFlag& cancel, const EventSocketPtr& log, const ProgressPtr& progress);

  // Number of survey fits made so far (each survey scan is fitted once).
  uint32_t fitCount() const { return m_fitCount; }

  // The highest charge the survey fit for a precursor charge may assign: the survey level's
  // maximum peak charge, raised to the MS/MS maximum peak charge and the largest default
  // charge of the asking scan's level.
  static int16_t chargeCeiling(const ProcOpts& options, int16_t surveyLevel, int16_t scanLevel);

private:
  bool refill(Entry& entry, uint32_t surveyId, bool withCharge, const ScanCollection::Iterator& position,
              const ScanCollection& scans, const ProcOpts& options, const FeatureFlags& features,
              const CancelFlag& cancel, const EventSocketPtr& log, const ProgressPtr& progress);
  static void collectTargets(Entry& entry, const ScanCollection::Iterator& position, const ScanCollection& scans);

  // By (MS level of the asking scans, whether the fit is for the charge).
  std::map<std::pair<int16_t, bool>, Entry> m_entries;
  uint32_t m_fitCount = 0;
};

}  // namespace raxoeng
