#include "eng/target_mz_cache.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "eng/centroid_spacing.h"
#include "eng/grid_ceiling.h"
#include "eng/scan.h"
#include "eng/scan_pool.h"
#include "eng/spectrum.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/log_event.h"

namespace raxoeng {

namespace {

const char* const kSource = "scan_group_colln";
// Iteration caps of the survey fit: Zoom and SIM survey scans are narrow.
const uint32_t kMaxIterationsZoomOrSim = 5;
const uint32_t kMaxIterationsOther = 50;
// A centroided survey shows an isotope spacing when its closest centroids lie no more than this
// factor above it (centroids carry the m/z errors of the instrument and its converter).
const double kResolvedSlack = 1.1;

[[noreturn]] void fail(const wchar_t* text, int32_t line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

double seconds(const Scan& scan)
{
  return scan.time(raxoUnitsSeconds);
}

// The fitted charge of a centroided survey whose spacing showed none, where the survey could
// have shown it: its centroids come as close as its isotope spacing and the Gaussians it is
// uncentroided to (of standard deviation the uncentroiding half-width) stand apart there, more
// than two standard deviations; below the ceiling, where it could have shown a higher charge the
// fit might have answered instead: the next one, as its centroids lie, and every one up to the
// ceiling, as the width goes (an envelope whose isotopes merge is one broad peak, fitted at any
// charge). kUnknownCharge elsewhere.
int16_t fittedChargeShown(const TargetMzCache::Entry& entry, int16_t fitted)
{
  const int magnitude = std::abs(static_cast<int>(fitted));
  if (magnitude == 0) return kUnknownCharge;
  const double ownSpacing = Signal::kIsotopeSpacing / magnitude;
  bool told = entry.closestCentroids <= ownSpacing && entry.mergedSpacing <= ownSpacing;
  if (told && magnitude < entry.chargeCeiling) {
    told = entry.closestCentroids <= Signal::kIsotopeSpacing / (magnitude + 1) &&
           entry.mergedSpacing <= Signal::kIsotopeSpacing / entry.chargeCeiling;
  }
  return told ? fitted : kUnknownCharge;
}

}  // namespace

TargetMzCache::~TargetMzCache()
{
  m_entries.clear();
}

bool TargetMzCache::lookup(const ScanCollection::Iterator& position, const ScanCollection& scans,
                           const ProcOpts& options, const FeatureFlags& features, double& precursorMz,
                           bool redetermine, int16_t& charge, bool withCharge, const CancelFlag& cancel,
                           const EventSocketPtr& log, const ProgressPtr& progress)
{
  const Scan& scan = **position;
  const uint32_t surveyId = scan.precursorId();
  if (surveyId == kUnknownScanId) return false;
  if (log) PAL::sendLog(log, PAL::LogEvent::kDebug3, PAL::Message(0x4C030062).arg(surveyId));

  const std::pair<int16_t, bool> key(scan.scanType().msLevel, withCharge);
  m_entries.emplace(key, Entry());
  auto found = m_entries.find(key);
  if (found == m_entries.end()) fail(L"Cache map entry missing", __LINE__);
  Entry& entry = found->second;

  if (entry.surveyScanId != surveyId &&
      !refill(entry, surveyId, withCharge, position, scans, options, features, cancel, log, progress)) {
    return false;
  }

  auto target = std::lower_bound(entry.targets.begin(), entry.targets.end(), precursorMz,
                                 [](const Target& t, double mz) { return t.mz < mz; });
  if (target == entry.targets.end() || target->mz != precursorMz) return false;
  const Peak* peak = entry.fit ? target->peak : nullptr;

  if (withCharge) {
    if (entry.centroided) {
      // A centroided survey's charge is read from its centroids' spacing, whether or not the
      // fit matched the precursor; where they show none beside a neighbouring centroid, the
      // fitted charge where the survey could have shown it (kUnknownCharge elsewhere).
      const std::size_t index = static_cast<std::size_t>(target - entry.targets.begin());
      charge = entry.spacingCharges[index];
      if (charge != kUnknownCharge && entry.negative) charge = static_cast<int16_t>(-charge);
      if (charge == kUnknownCharge && peak != nullptr && entry.spacingEnvelopes[index]) {
        charge = fittedChargeShown(entry, peak->charge);
      }
      if (peak == nullptr && charge == kUnknownCharge) return false;
    } else {
      if (peak == nullptr) return false;
      charge = peak->charge;
    }
    if (log && charge != kUnknownCharge) {
      PAL::sendLog(log, PAL::LogEvent::kDebug1,
                   PAL::Message(0x4C03000F).arg(charge).arg(scan.id()).arg(seconds(scan), 8, 'g'));
    }
  } else if (peak == nullptr) {
    return false;
  }
  if (redetermine && peak != nullptr) {
    const double old = precursorMz;
    precursorMz = peak->mz;
    if (log) {
      PAL::sendLog(log, PAL::LogEvent::kDebug1,
                   PAL::Message(0x4C03002B)
                       .arg(old, 12, 'g')
                       .arg(precursorMz, 12, 'g')
                       .arg(scan.id())
                       .arg(seconds(scan), 8, 'g'));
    }
  }
  return true;
}

int16_t TargetMzCache::chargeCeiling(const ProcOpts& options, int16_t surveyLevel, int16_t scanLevel)
{
  const ScanType survey = optionScanType(surveyLevel);
  const ScanType asking = optionScanType(scanLevel);
  int16_t ceiling = options.maxPeakCharge(survey);
  ceiling = std::max(ceiling, options.maxPeakCharge(asking));
  ceiling = std::max(ceiling, options.maxPrecursorDefaultCharge(asking));
  return ceiling;
}

bool TargetMzCache::refill(Entry& entry, uint32_t surveyId, bool withCharge, const ScanCollection::Iterator& position,
                           const ScanCollection& scans, const ProcOpts& options, const FeatureFlags& features,
                           const CancelFlag& cancel, const EventSocketPtr& log, const ProgressPtr& progress)
{
  const Scan& scan = **position;
  entry.surveyScanId = surveyId;
  entry.fit.reset();
  entry.targets.clear();
  entry.chargeCeiling = 0;
  entry.centroided = false;
  entry.negative = false;
  entry.spacingCharges.clear();
  entry.spacingEnvelopes.clear();
  entry.closestCentroids = 0.0;
  entry.mergedSpacing = 0.0;

  const PAL::SmartPtr<ScanPool> pool = scans.pool();
  if (!pool) fail(L"poolp is null", __LINE__);

  PAL::SmartPtr<Scan> survey;
  try {
    survey = pool->scan(static_cast<int32_t>(surveyId));
  } catch (const PAL::AppError& e) {
    // A survey scan outside the pool is no error: the scan simply gets nothing from it.
    if (e.hresult() != static_cast<int32_t>(0x80040808)) throw;
    if (log) {
      PAL::sendLog(log, PAL::LogEvent::kWarning,
                   PAL::Message(0x8C02000C).arg(surveyId).arg(scan.id()).arg(seconds(scan), 8, 'g'));
    }
    return false;
  }
  if (!survey->isValid()) {
    if (log) {
      PAL::sendLog(log, PAL::LogEvent::kDebug3,
                   PAL::Message(0x4C03000C)
                       .arg(survey->id())
                       .arg(seconds(*survey), 8, 'g')
                       .arg(survey->scanType().keyText()));
    }
    return false;
  }

  try {
    // Scan::spectrum, with the preparation reading the cancel flag.
    const PAL::SmartPtr<Spectrum> spectrum = survey->loadSpectrum(options, log);
    // A centroided survey tells a precursor's charge by its centroids' own spacing, read before
    // the preparation uncentroids them.
    std::unique_ptr<CentroidSpacing> spacing;
    if (withCharge && spectrum->format() == 0) spacing.reset(new CentroidSpacing(spectrum->points()));
    spectrum->prepare(log, &cancel);
    const double tolerance = options.precursorMZTolerance(scan.scanType());
    collectTargets(entry, position, scans);

    ProcOpts settings(options);
    const uint32_t cap = survey->scanType().isZoomOrSim() ? kMaxIterationsZoomOrSim : kMaxIterationsOther;
    if (settings.maxIterations() > cap) settings.setMaxIterations(cap);
    settings.setMinPeakCount(survey->scanType(), 1);
    if (withCharge) {
      // The fit that tells the precursor's charge sees the charges a precursor may have.
      const int16_t surveyLevel = optionLevel(survey->scanType());
      const int16_t ceiling = chargeCeiling(options, surveyLevel, optionLevel(scan.scanType()));
      settings.setMaxPeakCharge(optionScanType(surveyLevel), ceiling);
      entry.chargeCeiling = ceiling;
      if (spacing) {
        entry.centroided = true;
        entry.negative = survey->scanType().ionPolarity == raxoIonPolarityNeg;
        for (const Target& target : entry.targets) {
          entry.spacingCharges.push_back(spacing->chargeAt(target.mz, ceiling));
          entry.spacingEnvelopes.push_back(spacing->hasNeighbour(target.mz, ceiling));
        }
        entry.closestCentroids = spacing->closest() / kResolvedSlack;
        entry.mergedSpacing = 2.0 * options.uncentroidingHalfWidth(survey->scanType());
      }
    }
    FeatureFlags fitFeatures(features);
    fitFeatures.setRetainFitData(false);

    // The charge fit gives a precursor only the envelope that holds its m/z (the isotope peak
    // the instrument picked), never a neighbour's in the tolerance window; the fit for the m/z
    // alone takes the best envelope within the tolerance, as the re-determination asks.
    setTargetsInEnvelope(withCharge);
    // A centroided survey's fit is the fallback of its spacing rule, made for the search of every
    // charge: the choice of charges from the points would judge centroids smeared to a width.
    setChooseCharges(!entry.centroided);
    entry.fit = findTargetPeaks(*spectrum, settings, fitFeatures, tolerance, entry.targets, cancel, log, progress);
  } catch (const PAL::AppError& e) {
    // A survey spectrum too large for its grid is reported and gives nothing, like a missing
    // survey scan; the entry stays filled for this survey scan, so it is not tried again.
    if (e.hresult() != GridCeiling::kHresult) throw;
    if (log) PAL::sendLog(log, PAL::LogEvent::kWarning, e.message());
    entry.fit.reset();
    entry.targets.clear();
    entry.spacingCharges.clear();
    entry.spacingEnvelopes.clear();
    return false;
  }
  ++m_fitCount;
  return true;
}

void TargetMzCache::collectTargets(Entry& entry, const ScanCollection::Iterator& position,
                                   const ScanCollection& scans)
{
  const Scan& scan = **position;
  const int16_t level = scan.scanType().msLevel;
  for (ScanCollection::Iterator it = position; it != scans.end(); scans.advance(it)) {
    const Scan& other = **it;
    if (other.scanType().msLevel > level || !other.isValid()) continue;
    if (other.scanType().msLevel < level || other.precursorId() != scan.precursorId()) break;
    if (other.precursorMz() == 0.0) fail(L"Unknown target precursor m/z", __LINE__);
    entry.targets.push_back(Target{other.precursorMz(), nullptr});
  }
  std::sort(entry.targets.begin(), entry.targets.end(),
            [](const Target& a, const Target& b) { return a.mz < b.mz; });
  entry.targets.erase(std::unique(entry.targets.begin(), entry.targets.end(),
                                  [](const Target& a, const Target& b) { return a.mz == b.mz; }),
                      entry.targets.end());
}

}  // namespace raxoeng
