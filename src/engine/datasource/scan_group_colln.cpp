#include "eng/scan_group_colln.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <utility>

#include "eng/scan.h"
#include "eng/target_mz_cache.h"
#include "eng/task_cancelled_exception.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/log_event.h"
#include "pal/progress.h"

namespace raxoeng {

namespace {

const char* const kSource = "scan_group_colln";
// The sequence is copied to its exact size when it uses less than this share of its room.
const double kShrinkShare = 0.95;
const uint32_t kMinTimeDomainReserve = 40;

[[noreturn]] void fail(const wchar_t* text, int32_t line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

double seconds(const Scan& scan)
{
  return scan.time(raxoUnitsSeconds);
}

void logTo(const EventSocketPtr& log, int32_t level, const PAL::Message& message)
{
  if (log) PAL::sendLog(log, level, message);
}

void throwIfCancelled(const CancelFlag& cancel)
{
  if (cancel.isSet()) throw TaskCancelledException();
}

// The per-scan messages are formatted only for a log: a run without one formats nothing.
void logSkipped(const EventSocketPtr& log, const Scan& scan)
{
  if (!log) return;
  logTo(log, PAL::LogEvent::kDebug3,
          PAL::Message(0x4C03000C).arg(scan.id()).arg(seconds(scan), 8, 'g').arg(scan.scanType().keyText()));
}

void logScanMessage(const EventSocketPtr& log, int32_t level, uint32_t id, const Scan& scan)
{
  if (!log) return;
  logTo(log, level, PAL::Message(id).arg(scan.id()).arg(seconds(scan), 8, 'g'));
}

// The singly charged candidate of the scan's polarity.
int16_t singleCharge(const Scan& scan)
{
  return scan.scanType().ionPolarity == raxoIonPolarityNeg ? -1 : 1;
}

void checkChargePolarity(const Scan& scan, int16_t charge)
{
  const int32_t polarity = scan.scanType().ionPolarity;
  const bool contradicts = (polarity == raxoIonPolarityPos && charge < 0) ||
                           (polarity == raxoIonPolarityNeg && charge > 0);
  if (!contradicts) return;
  throw PAL::AppError(static_cast<int32_t>(0x8004084D),
                      PAL::Message(0xC802004D).arg(scan.id()).arg(charge).arg(polarity), __LINE__, kSource);
}

bool groupBefore(const ScanGroupColln::GroupPtr& a, const ScanGroupColln::GroupPtr& b)
{
  if (a->firstScanId() != b->firstScanId()) return a->firstScanId() < b->firstScanId();
  return a->absCharge() < b->absCharge();
}

// The groups of a time-domain aggregation that a later scan can still reach, indexed so that a
// scan finds the groups that may take it without walking every group: by charge and the lowest
// precursor m/z of the group (a group takes only m/z values within the grouping tolerance of
// its range), and by the cycle of its last scan, which tells when it falls out of reach. Being
// out of reach is final, since the cycles of the scans only grow.
class ReachableGroups {
public:
  ReachableGroups(const ScanGroupColln::Groups& groups, double tolerance, int64_t maxIntermediate)
      : m_groups(groups), m_tolerance(tolerance), m_maxIntermediate(maxIntermediate)
  {
  }

  // The group just appended to the sequence.
  void add()
  {
    const std::size_t index = m_groups.size() - 1;
    m_keys.resize(m_groups.size());
    insert(index);
  }

  // The group at `index` took a scan: its m/z range and last cycle may have changed.
  void update(std::size_t index)
  {
    Keys& keys = m_keys[index];
    if (!keys.open) return;
    m_byCharge[keys.charge].erase(keys.byMz);
    m_byCycle.erase(keys.byCycle);
    insert(index);
  }

  // Drops the groups that a scan of `cycle` cannot reach: their last scan lies more than the
  // allowed number of cycles back.
  void dropOutOfReach(int64_t cycle)
  {
    while (!m_byCycle.empty()) {
      const int64_t last = m_byCycle.begin()->first;
      if (!(cycle > last && cycle - last - 1 > m_maxIntermediate)) return;
      const std::size_t index = m_byCycle.begin()->second;
      Keys& keys = m_keys[index];
      m_byCharge[keys.charge].erase(keys.byMz);
      m_byCycle.erase(m_byCycle.begin());
      keys.open = false;
    }
  }

  // The reachable group whose last scan lies in the latest cycle; npos when there is none.
  std::size_t latest() const { return m_byCycle.empty() ? npos : m_byCycle.rbegin()->second; }

  // The first group in sequence order that takes (or fails on) a scan of this type and m/z for
  // `charge`; npos when none does.
  std::size_t firstTaker(const ScanType& type, double mz, int16_t charge) const
  {
    const auto found = m_byCharge.find(charge);
    if (found == m_byCharge.end()) return npos;
    const ByMz& byMz = found->second;
    ByMz::const_iterator from = byMz.begin();
    ByMz::const_iterator to = byMz.end();
    // A group takes mz only when min - tol <= mz <= max + tol and its range is at most tol wide,
    // so its lowest m/z lies within tol of mz; the slack covers the rounding of those sums. A
    // value that is no number is offered to every group, as a walk over all of them would.
    if (std::isfinite(mz)) {
      const double slack = 1e-9 * (std::fabs(mz) + m_tolerance + 1.0);
      from = byMz.lower_bound(mz - m_tolerance - slack);
      to = byMz.upper_bound(mz + m_tolerance + slack);
    }
    std::size_t best = npos;
    for (ByMz::const_iterator it = from; it != to; ++it) {
      if (it->second < best && m_groups[it->second]->wouldTry(type, mz, charge)) best = it->second;
    }
    return best;
  }

  static const std::size_t npos = static_cast<std::size_t>(-1);

private:
  using ByMz = std::multimap<double, std::size_t>;
  using ByCycle = std::set<std::pair<int64_t, std::size_t>>;
  struct Keys {
    ByMz::iterator byMz;
    ByCycle::iterator byCycle;
    int16_t charge = 0;
    bool open = false;
  };

  void insert(std::size_t index)
  {
    const ScanGroup& group = *m_groups[index];
    Keys& keys = m_keys[index];
    keys.charge = group.precursorCharge();
    keys.byMz = m_byCharge[keys.charge].emplace(group.minPrecursorMz(), index);
    keys.byCycle = m_byCycle.emplace(group.lastCycle(), index).first;
    keys.open = true;
  }

  const ScanGroupColln::Groups& m_groups;
  double m_tolerance;
  int64_t m_maxIntermediate;
  std::map<int16_t, ByMz> m_byCharge;
  ByCycle m_byCycle;
  std::vector<Keys> m_keys;
};

}  // namespace

ScanGroupColln::GroupPtr ScanGroupColln::newGroup(const PAL::SmartPtr<ProcOpts>& options) const
{
  return GroupPtr(new ScanGroup(static_cast<int32_t>(m_groups.size()), options));
}

ScanGroupColln::GroupPtr ScanGroupColln::largestGroup() const
{
  GroupPtr best;
  for (const GroupPtr& group : m_groups) {
    if (!best || group->scanCount() > best->scanCount()) best = group;
  }
  return best;
}

void ScanGroupColln::aggregate(const PAL::SmartPtr<ScanCollection>& scans, const ProcOpts& options,
                               const FeatureFlags& features, const CancelFlag& cancel, const EventSocketPtr& log,
                               const ProgressPtr& parent)
{
  m_groups.clear();
  if (!scans || scans->ranges().empty()) {
    logTo(log, PAL::LogEvent::kWarning, PAL::Message(0x8C020008));
    return;
  }

  const ProgressPtr progress(new PAL::Progress(parent, scans->count(), 1));
  const PAL::SmartPtr<ProcOpts> shared(new ProcOpts(options));

  int16_t maxLevel = -1;
  bool ms1Flag = false;
  for (ScanCollection::Iterator it = scans->begin(); it != scans->end(); scans->advance(it)) {
    const Scan& scan = **it;
    if (!scan.isValid()) continue;
    const ScanType type = scan.scanType();
    if (maxLevel == -1 || type.msLevel > maxLevel) maxLevel = type.msLevel;
    if (type.msLevel == 1 && type.scanClass != raxoScanClassCalib) ms1Flag = true;
  }
  if (maxLevel == -1) {
    logTo(log, PAL::LogEvent::kWarning, PAL::Message(0x8C020008));
    return;
  }
  if (maxLevel < 1) fail(L"Max MS level invalid", __LINE__);

  const ScanType optionType = optionScanType(maxLevel == 1 ? 1 : 2, raxoIonPolarityPos);
  if (ms1Flag) logTo(log, PAL::LogEvent::kDebug1, PAL::Message(0x4C030009));
  if (maxLevel >= 2) logTo(log, PAL::LogEvent::kDebug1, PAL::Message(0x4C03000A));
  logTo(log, PAL::LogEvent::kDebug1, PAL::Message(0x4C03000B).arg(optionType.keyText()));

  switch (shared->aggregationMethod(optionType)) {
  case kAggregationNone:
    aggregateNone(*scans, shared, features, cancel, log, progress, ms1Flag);
    break;
  case kAggregationSum:
    if (optionType.scanClass != raxoScanClassMS || optionType.msLevel != 1) {
      fail(L"Sum all scans called for non MS1", __LINE__);
    }
    aggregateSum(*scans, shared, features, cancel, log, progress);
    break;
  case kAggregationTimeDomain:
    if (optionType.scanClass != raxoScanClassMS || optionType.msLevel != 2) {
      fail(L"Time domain called for non MS2", __LINE__);
    }
    if (maxLevel > 2) logTo(log, PAL::LogEvent::kInfo, PAL::Message(0x4C020025));
    aggregateTimeDomain(*scans, shared, features, cancel, log, progress, ms1Flag);
    break;
  default:
    fail(L"Unknown aggregation method", __LINE__);
  }

  if (static_cast<double>(m_groups.size()) < static_cast<double>(m_groups.capacity()) * kShrinkShare) {
    Groups(m_groups).swap(m_groups);
  }
  logTo(log, PAL::LogEvent::kInfo, PAL::Message(0x4C02000D).arg(static_cast<uint32_t>(m_groups.size())));
}

void ScanGroupColln::aggregateNone(const ScanCollection& scans, const PAL::SmartPtr<ProcOpts>& options,
                                   const FeatureFlags& features, const CancelFlag& cancel,
                                   const EventSocketPtr& log, const ProgressPtr& progress, bool ms1Flag)
{
  logTo(log, PAL::LogEvent::kInfo, PAL::Message(0x4C020009));
  const bool linking = options->ignoresPrecursorChargeLimit();
  const uint32_t n = scans.count();
  m_groups.reserve(static_cast<std::size_t>(n) + n / 2);
  TargetMzCache cache;

  for (ScanCollection::Iterator it = scans.begin(); it != scans.end(); scans.advance(it)) {
    throwIfCancelled(cancel);
    const PAL::SmartPtr<Scan>& scan = *it;
    if (!scan->isValid() || !scan->hasSpectrumData(&cancel)) {
      logSkipped(log, *scan);
      progress->step(1);
      continue;
    }
    if (scan->scanType().msLevel == 1) {
      GroupPtr group = newGroup(options);
      group->addScan(scan, scan->precursorMz(), scan->precursorCharge(), log);
      m_groups.push_back(group);
      progress->step(1);
      continue;
    }
    double mz = scan->precursorMz();
    const std::set<int16_t> charges =
        precursorCharges(it, scans, *options, features, mz, ms1Flag, cache, cancel, log, progress);
    GroupPtr first;
    for (int16_t charge : charges) {
      GroupPtr group = newGroup(options);
      group->addScan(scan, mz, charge, log);
      if (linking && first) group->setLinkedGroup(first);
      if (!first) first = group;
      m_groups.push_back(group);
    }
    progress->step(1);
  }
}

void ScanGroupColln::aggregateSum(const ScanCollection& scans, const PAL::SmartPtr<ProcOpts>& options,
                                  const FeatureFlags&, const CancelFlag& cancel, const EventSocketPtr& log,
                                  const ProgressPtr& progress)
{
  logTo(log, PAL::LogEvent::kInfo, PAL::Message(0x4C02000A));
  for (ScanCollection::Iterator it = scans.begin(); it != scans.end(); scans.advance(it)) {
    throwIfCancelled(cancel);
    const PAL::SmartPtr<Scan>& scan = *it;
    if (!scan->isValid() || !scan->hasSpectrumData(&cancel)) {
      logSkipped(log, *scan);
      progress->step(1);
      continue;
    }
    if (scan->scanType().msLevel != 1) fail(L"Unexpected scan type", __LINE__);
    bool taken = false;
    for (const GroupPtr& group : m_groups) {
      if (group->tryAddScan(scan, log)) {
        taken = true;
        break;
      }
    }
    if (!taken) {
      GroupPtr group = newGroup(options);
      group->addScan(scan, scan->precursorMz(), scan->precursorCharge(), log);
      m_groups.push_back(group);
    }
    progress->step(1);
  }
  std::stable_partition(m_groups.begin(), m_groups.end(), [](const GroupPtr& group) {
    const ScanType type = group->scanType();
    return !(type.scanClass == raxoScanClassCalib && type.msLevel != -1);
  });
}

void ScanGroupColln::aggregateTimeDomain(const ScanCollection& scans, const PAL::SmartPtr<ProcOpts>& options,
                                         const FeatureFlags& features, const CancelFlag& cancel,
                                         const EventSocketPtr& log, const ProgressPtr& progress, bool ms1Flag)
{
  logTo(log, PAL::LogEvent::kInfo, PAL::Message(0x4C02000B));
  const int64_t maxIntermediate = options->maxIntermediateScans();
  const uint32_t n = scans.count();
  m_groups.reserve(std::max(n / 2, kMinTimeDomainReserve));
  TargetMzCache cache;
  ReachableGroups reachable(m_groups, options->precursorGroupingTolerance(), maxIntermediate);
  // The MS/MS scans none of whose candidate charges gives a precursor mass in the range.
  struct {
    uint32_t count = 0;
    uint32_t first = 0;
    void add(uint32_t id)
    {
      if (count++ == 0) first = id;
    }
  } outsideMassRange;

  for (ScanCollection::Iterator it = scans.begin(); it != scans.end(); scans.advance(it)) {
    throwIfCancelled(cancel);
    const PAL::SmartPtr<Scan>& scan = *it;
    if (!scan->isValid() || scan->scanType().msLevel != 2 || !scan->hasSpectrumData(&cancel)) {
      logSkipped(log, *scan);
      progress->step(1);
      continue;
    }
    double mz = scan->precursorMz();
    std::set<int16_t> charges =
        precursorCharges(it, scans, *options, features, mz, ms1Flag, cache, cancel, log, progress);
    const int64_t cycle = scan->cycle();
    if (!charges.empty()) {
      const std::size_t latest = reachable.latest();
      if (latest != ReachableGroups::npos && cycle < m_groups[latest]->lastCycle()) {
        // Only a collection that does not list its scans in acquisition order gets here.
        throw PAL::AppError(static_cast<int32_t>(0x80040860),
                            PAL::Message(0xC8020060).arg(scan->id()).arg(static_cast<int32_t>(cycle))
                                .arg(m_groups[latest]->lastCycle()),
                            __LINE__, kSource);
      }
      reachable.dropOutOfReach(cycle);
    }
    // Each candidate charge joins the first reachable group, in sequence order, that takes the
    // scan; the groups are offered the scan in sequence order.
    const ScanType type = scan->scanType();
    std::vector<std::pair<std::size_t, int16_t>> takers;
    for (int16_t charge : charges) {
      const std::size_t taker = reachable.firstTaker(type, mz, charge);
      if (taker != ReachableGroups::npos) takers.emplace_back(taker, charge);
    }
    std::sort(takers.begin(), takers.end());
    for (const auto& taker : takers) {
      if (!m_groups[taker.first]->tryAddScan(scan, mz, taker.second, log)) continue;
      reachable.update(taker.first);
      charges.erase(taker.second);
    }
    bool grouped = !takers.empty();
    for (int16_t charge : charges) {
      GroupPtr group = newGroup(options);
      // A new group refuses a scan only for its precursor mass at that charge.
      if (!group->tryAddScan(scan, mz, charge, log)) continue;
      m_groups.push_back(group);
      reachable.add();
      grouped = true;
    }
    if (!grouped && !charges.empty()) outsideMassRange.add(scan->id());
    progress->step(1);
  }
  // Scans that give no list for their precursor mass alone are no debugging matter: the run
  // says how many, and which option left them out.
  if (outsideMassRange.count != 0) {
    logTo(log, PAL::LogEvent::kWarning,
          PAL::Message(0x8C020085)
              .arg(outsideMassRange.count)
              .arg(outsideMassRange.first)
              .arg(options->minPrecursorMass(), 12, 'g')
              .arg(options->maxPrecursorMass(), 12, 'g'));
  }

  removeSmallGroups(std::min(n, options->minScansInGroup()), log);
  if (options->ignoresPrecursorChargeLimit() && !m_groups.empty()) linkChargeVariants();
}

void ScanGroupColln::removeSmallGroups(uint32_t threshold, const EventSocketPtr& log)
{
  Groups kept;
  kept.reserve(m_groups.capacity());
  for (const GroupPtr& group : m_groups) {
    if (group->scanCount() >= threshold) {
      kept.push_back(group);
      continue;
    }
    logTo(log, PAL::LogEvent::kDebug1, PAL::Message(0x4C030018).arg(group->id()).arg(group->scanCount()));
  }
  m_groups.swap(kept);
}

void ScanGroupColln::linkChargeVariants()
{
  Groups sorted(m_groups);
  std::sort(sorted.begin(), sorted.end(), groupBefore);
  std::size_t runStart = 0;
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i]->firstScanId() != sorted[runStart]->firstScanId()) {
      runStart = i;
      continue;
    }
    for (std::size_t j = runStart; j < i; ++j) {
      if (sorted[j]->sameScans(*sorted[i])) {
        sorted[i]->setLinkedGroup(sorted[j]);
        break;
      }
    }
  }
}

std::set<int16_t> ScanGroupColln::precursorCharges(const ScanCollection::Iterator& position,
                                                   const ScanCollection& scans, const ProcOpts& options,
                                                   const FeatureFlags& features, double& precursorMz,
                                                   bool ms1Flag, TargetMzCache& cache, const CancelFlag& cancel,
                                                   const EventSocketPtr& log, const ProgressPtr& progress)
{
  const Scan& scan = **position;
  const ScanType type = scan.scanType();
  if (!type.isMsLevelAtLeast(2)) fail(L"Unexpected scan type", __LINE__);
  const std::vector<int32_t> sources = options.precursorChargeSources(type);
  const bool ignoreSingle = options.ignoreSingleChargedPrecursor(type);
  const bool redetermine = options.redeterminePrecursorMZ(type);

  int16_t charge = kUnknownCharge;
  bool found = false;
  bool surveyTried = false;
  for (int32_t source : sources) {
    if (found) break;
    if (source == kChargeSourceFile) {
      charge = scan.precursorCharge();
      found = charge != kUnknownCharge;
      if (found && log) {
        logTo(log, PAL::LogEvent::kDebug1,
                PAL::Message(0x4C03000E).arg(charge).arg(scan.id()).arg(seconds(scan), 8, 'g'));
      }
    } else if (source == kChargeSourceSurveyScan) {
      if (!ms1Flag) continue;
      // A match whose charge the survey scan could not tell gives no charge.
      found = cache.lookup(position, scans, options, features, precursorMz, redetermine, charge, true, cancel, log,
                           progress) &&
              charge != kUnknownCharge;
      surveyTried = true;
    } else {
      fail(L"Unknown charge source", __LINE__);
    }
  }

  std::set<int16_t> charges;
  if (found) {
    checkChargePolarity(scan, charge);
    charges.insert(charge);
  } else {
    charges = options.precursorDefaultCharges(type);
    logScanMessage(log, PAL::LogEvent::kDebug1, 0x4C030010, scan);
  }
  if (ignoreSingle && charges.erase(singleCharge(scan)) != 0) {
    logScanMessage(log, PAL::LogEvent::kDebug3, 0x4C030011, scan);
  }
  if (charges.empty()) {
    logScanMessage(log, PAL::LogEvent::kDebug1, 0x4C030012, scan);
    return charges;
  }
  if (redetermine && ms1Flag && !surveyTried) {
    int16_t unused = kUnknownCharge;
    cache.lookup(position, scans, options, features, precursorMz, true, unused, false, cancel, log, progress);
  }
  return charges;
}

}  // namespace raxoeng
