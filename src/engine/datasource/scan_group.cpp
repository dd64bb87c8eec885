/*
 * Gathers scans of one type, and for MS/MS of one precursor, and sums their spectra into one.
 * tryAddScan tests a scan against the group's charge, m/z range and options before addScan enters
 * it and updates that state; wouldTry answers the same question without side effects. Scans are
 * held by id with the precursor m/z used for them, which may differ from the scan's own. A sum
 * runs through beginSpectrum, addToSum for each scan and finishSum, in that order, over one shared
 * SpectrumSum.
 */
#include "eng/scan_group.h"

#include <cstdlib>
#include <set>

#include "eng/cancel_flag.h"
#include "eng/peak.h"
#include "eng/proc_opts.h"
#include "eng/scan.h"
#include "eng/scan_colln.h"
#include "eng/spectrum.h"
#include "eng/task_cancelled_exception.h"
#include "pal/assert_failure.h"
#include "pal/log_event.h"
#include "xml_utils/writer.h"

namespace raxoeng {

namespace {

const char* const kSource = "scan_group";
// Stands for the first id and last cycle of an empty group; as the largest int32_t it sorts behind
// smaller ids.
const int32_t kNoId = 2147483647;
// Allowance on the tolerance range for rounding.
const double kRangeSlack = 1e-5;

[[noreturn]] void fail(const wchar_t* text, int32_t line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

// A null flag means that the work cannot be cancelled.
void throwIfCancelled(const CancelFlag* cancel)
{
  if (cancel != nullptr && cancel->isSet()) throw TaskCancelledException();
}

PAL::Message offerMessage(uint32_t id, const Scan& scan, double mz, int16_t charge, int32_t groupId)
{
  return PAL::Message(id)
      .arg(scan.id())
      .arg(scan.time(raxoUnitsSeconds), 8, 'g')
      .arg(mz, 12, 'g')
      .arg(charge)
      .arg(groupId);
}

}  // namespace

ScanGroup::ScanGroup(int32_t id, const PAL::SmartPtr<ProcOpts>& options)
    : m_id(id), m_options(options)
{
}

// Makes a variant of a group at another charge, with the same scans, scan type and m/z range. The
// list of scans is copied, so a later addScan on one group does not reach the other, while the
// scans and options are shared.
ScanGroup::ScanGroup(const PAL::SmartPtr<ScanGroup>& group, int32_t id, int16_t charge)
    : m_scans(group->m_scans), m_id(id), m_linkedGroup(group), m_options(group->m_options),
      m_scanType(group->m_scanType), m_minPrecursorMz(group->m_minPrecursorMz),
      m_maxPrecursorMz(group->m_maxPrecursorMz), m_precursorCharge(charge)
{
}

// Enters a scan without testing tolerance or mass. The first scan sets the range, charge and type;
// later ones widen the range, so 500.2 followed by 500.4 gives 500.2 to 500.4. A duplicate fails
// before anything changes.
void ScanGroup::addScan(const PAL::SmartPtr<Scan>& scan, double mz, int16_t charge,
                        const EventSocketPtr& log)
{
  if (m_scans.count(scan->id()) != 0) fail(L"Duplicate scan in group", __LINE__);
  m_scans.emplace(scan->id(), Member{scan, mz});
  if (log) PAL::sendLog(log, PAL::LogEvent::kDebug1, offerMessage(0x4C03000D, *scan, mz, charge, m_id));

  if (m_scans.size() == 1) {
    m_minPrecursorMz = mz;
    m_maxPrecursorMz = mz;
    m_precursorCharge = charge;
    m_scanType = scan->scanType();
    return;
  }
  // Zero stands for an unknown m/z. One such scan sets both bounds to zero, and they stay so,
  // because later scans skip this block.
  if (m_minPrecursorMz != 0.0) {
    if (mz == 0.0) {
      m_minPrecursorMz = 0.0;
      m_maxPrecursorMz = 0.0;
    } else {
      if (mz < m_minPrecursorMz) m_minPrecursorMz = mz;
      if (mz > m_maxPrecursorMz) m_maxPrecursorMz = mz;
    }
  }
  // Once the charge is unknown, tryAddScan takes no further scan of MS level 2 or above.
  if (charge != m_precursorCharge) m_precursorCharge = kUnknownCharge;
  if (!(scan->scanType() == m_scanType)) fail(L"Different scan types assigned to same group", __LINE__);
}

bool ScanGroup::tryAddScan(const PAL::SmartPtr<Scan>& scan, const EventSocketPtr& log)
{
  return tryAddScan(scan, 0.0, kUnknownCharge, log);
}

// Returns false for a scan that does not fit, but fails on an MS/MS scan of the right type that
// comes without m/z or charge. The group changes in addScan alone, so a refusal leaves it as it
// was.
bool ScanGroup::tryAddScan(const PAL::SmartPtr<Scan>& scan, double mz, int16_t charge,
                           const EventSocketPtr& log)
{
  if (log) PAL::sendLog(log, PAL::LogEvent::kDebug2, offerMessage(0x4C030013, *scan, mz, charge, m_id));
  const ScanType type = scan->scanType();
  if (!m_scans.empty() && !type.matches(m_scanType)) {
    if (log) {
      PAL::sendLog(log, PAL::LogEvent::kDebug2,
                   PAL::Message(0x4C030014).arg(type.keyText()).arg(m_scanType.keyText()));
    }
    return false;
  }
  // Below MS level 2 a scan needs no precursor, so charge, m/z and mass go untested.
  if (type.msLevel < 2) {
    addScan(scan, mz, charge, log);
    return true;
  }
  if (mz == 0.0) fail(L"Unknown precursor m/z", __LINE__);
  if (charge == kUnknownCharge) fail(L"Unknown precursor charge", __LINE__);

  if (!m_scans.empty()) {
    if (charge != m_precursorCharge) {
      if (log) {
        PAL::sendLog(log, PAL::LogEvent::kDebug2, PAL::Message(0x4C030015).arg(charge).arg(m_precursorCharge));
      }
      return false;
    }
    if (m_minPrecursorMz == 0.0) fail(L"Precursor m/z range not defined", __LINE__);
    const double tolerance = m_options->precursorGroupingTolerance();
    // The bounds are taken from the opposite ends of the range, so that the widened range stays
    // within the tolerance. A group at 500.0 to 500.3 with tolerance 0.5 takes 499.8 to 500.5.
    const double lo = m_maxPrecursorMz - tolerance;
    const double hi = m_minPrecursorMz + tolerance;
    if (mz < lo || mz > hi) {
      if (log) {
        PAL::sendLog(log, PAL::LogEvent::kDebug2,
                     PAL::Message(0x4C030016).arg(mz, 12, 'g').arg(lo, 12, 'g').arg(hi, 12, 'g'));
      }
      return false;
    }
    if (m_maxPrecursorMz - m_minPrecursorMz > tolerance + kRangeSlack) {
      fail(L"Tolerance range exceeded", __LINE__);
    }
  }

  // An empty group is tested too, so a new group can refuse its first scan; aggregateTimeDomain
  // then drops that group.
  const double mass = mzToMr(mz, charge);
  const double minimum = m_options->minPrecursorMass();
  const double maximum = m_options->maxPrecursorMass();
  if (mass < minimum || mass > maximum) {
    if (log) {
      PAL::sendLog(log, PAL::LogEvent::kDebug2,
                   PAL::Message(0x4C030017).arg(mass, 12, 'g').arg(minimum, 12, 'g').arg(maximum, 12, 'g'));
    }
    return false;
  }
  addScan(scan, mz, charge, log);
  return true;
}

// Repeats the tests of tryAddScan in the same order, without logging or changing the group, and
// answers yes where tryAddScan would fail. ReachableGroups chooses groups by it, so a change to
// the tests in one has to be made in the other.
bool ScanGroup::wouldTry(const ScanType& type, double mz, int16_t charge) const
{
  if (!m_scans.empty() && !type.matches(m_scanType)) return false;
  if (type.msLevel < 2) return true;
  // The preconditions that tryAddScan fails on: answered yes, so that the offer fails as it must.
  if (mz == 0.0 || charge == kUnknownCharge) return true;
  if (!m_scans.empty()) {
    if (charge != m_precursorCharge) return false;
    if (m_minPrecursorMz == 0.0) return true;
    const double tolerance = m_options->precursorGroupingTolerance();
    if (mz < m_maxPrecursorMz - tolerance || mz > m_minPrecursorMz + tolerance) return false;
    if (m_maxPrecursorMz - m_minPrecursorMz > tolerance + kRangeSlack) return true;
  }
  const double mass = mzToMr(mz, charge);
  return !(mass < m_options->minPrecursorMass() || mass > m_options->maxPrecursorMass());
}

PAL::SmartPtr<Spectrum> ScanGroup::spectrum(const EventSocketPtr& log,
                                            const PAL::SmartPtr<PAL::Progress>& parent) const
{
  return spectrum(log, parent, nullptr);
}

PAL::SmartPtr<Spectrum> ScanGroup::spectrum(const EventSocketPtr& log, const PAL::SmartPtr<PAL::Progress>& parent,
                                            const CancelFlag* cancel) const
{
  // An empty group gives a null spectrum; finishSum could not work without a first one.
  if (m_scans.empty()) return PAL::SmartPtr<Spectrum>();
  beginSpectrum(log);
  // With a single scan the progress gets no parent, so its one step is not passed up.
  PAL::SmartPtr<PAL::Progress> progress(new PAL::Progress(
      m_scans.size() >= 2 ? parent : PAL::SmartPtr<PAL::Progress>(),
      static_cast<uint32_t>(m_scans.size()), 1));
  SpectrumSum sum;
  sum.cancel = cancel;
  for (const auto& entry : m_scans) {
    throwIfCancelled(cancel);
    addToSum(sum, entry.second, entry.second.scan->rawSpectrum(log, cancel), log);
    progress->step();
  }
  return finishSum(sum, log);
}

void ScanGroup::beginSpectrum(const EventSocketPtr& log) const
{
  if (!log) return;
  PAL::sendLog(log, PAL::LogEvent::kDebug1,
               PAL::Message(0x4C030019).arg(static_cast<uint32_t>(m_scans.size())).arg(m_id));
}

void ScanGroup::addToSum(SpectrumSum& sum, const Member& member, const DsSpectrumPtr& raw,
                         const EventSocketPtr& log) const
{
  PAL::SmartPtr<Spectrum> one = member.scan->wrapSpectrum(raw, *m_options, log);
  // wrapSpectrum has set the scan's own precursor; the m/z stored for this group and the group's
  // charge replace it.
  one->setPrecursor(member.precursorMz, m_precursorCharge);
  const double intensity = member.scan->intensity();
  sum.precursor.add(member.precursorMz, intensity);
  throwIfCancelled(sum.cancel);
  if (!sum.result) {
    sum.result = one;
  } else if (sum.result->format() == 0 && one->format() == 0) {
    // Spectra of format 0 are held back and merged by a single mergeAll. The first spectrum is not
    // among them, since it is the target of the merge.
    sum.pending.push_back(one);
  } else {
    // The spectra held back go in first, which keeps the merges in the order in which the scans
    // were added.
    mergePending(sum, log);
    sum.result->merge(one, log);
  }
}

void ScanGroup::mergePending(SpectrumSum& sum, const EventSocketPtr& log)
{
  if (sum.pending.empty()) return;
  sum.result->mergeAll(sum.pending, sum.cancel, log);
  sum.pending.clear();
}

// Needs at least one addToSum before it, since sum.result is null until then. Spectra still held
// back have to be merged before prepare, or the result would lack them.
PAL::SmartPtr<Spectrum> ScanGroup::finishSum(SpectrumSum& sum, const EventSocketPtr& log) const
{
  mergePending(sum, log);
  sum.result->prepare(log, sum.cancel);
  const double mz = sum.precursor.mean();
  // Replaces the precursor of the first scan, which the result has carried since addToSum, by the
  // mean over the scans.
  sum.result->setPrecursor(mz, m_precursorCharge);
  return sum.result;
}

// The root has one step, taken when the sum is done; with two or more scans the inner progress
// hangs below it.
PAL::SmartPtr<Spectrum> ScanGroup::spectrum(const EventSocketPtr& log, const EventSocketPtr& progressSocket) const
{
  PAL::SmartPtr<PAL::Progress> root(new PAL::Progress(0, PAL::Message(0x4C02138B), progressSocket, 1, 1));
  PAL::SmartPtr<Spectrum> result = spectrum(log, root);
  root->step();
  return result;
}

// ScanCollection throws if an id lies outside the pool's first and last id; an empty group gives
// an empty collection.
PAL::SmartPtr<ScanCollection> ScanGroup::createScanColln(const PAL::SmartPtr<ScanPool>& pool) const
{
  std::set<int32_t> ids;
  for (const auto& entry : m_scans) ids.insert(static_cast<int32_t>(entry.first));
  return PAL::SmartPtr<ScanCollection>(new ScanCollection(pool, ids));
}

void ScanGroup::writeXml(xmlu::XmlWriter& writer, const PAL::SmartPtr<PAL::Progress>& parent) const
{
  PAL::SmartPtr<PAL::Progress> progress(
      new PAL::Progress(parent, static_cast<uint32_t>(m_scans.size()), 1));
  writer.startElement(L"scanGroup")
      .attribute(L"id", xmlu::unsignedToText(static_cast<unsigned int>(m_id)))
      .attribute(L"count", xmlu::unsignedToText(static_cast<unsigned int>(m_scans.size())));
  for (const auto& entry : m_scans) {
    const Member& member = entry.second;
    writer.startElement(L"scan").attribute(L"id", xmlu::unsignedToText(entry.first));
    // The m/z is written just where the group uses another value than the scan's own, and a zero,
    // meaning unknown, becomes a nil element.
    if (member.precursorMz != member.scan->precursorMz()) {
      writer.startElement(L"adjPreMZ");
      if (member.precursorMz == 0.0) {
        writer.attribute(L"xsi:nil", L"true");
      } else {
        writer.characters(xmlu::doubleToBase64(member.precursorMz, 3));
      }
      writer.endElement();
    }
    writer.endElement();
    progress->step();
  }
  writer.endElement();
}

// Drops the polarity, so -2 and 2 both give 2; groupBefore orders groups of the same first scan by
// it.
int16_t ScanGroup::absCharge() const
{
  return static_cast<int16_t>(std::abs(m_precursorCharge));
}

uint32_t ScanGroup::firstScanId() const
{
  return m_scans.empty() ? static_cast<uint32_t>(kNoId) : m_scans.begin()->first;
}

// Takes the cycle of the scan with the highest id, which is the latest cycle as long as cycles do
// not fall while ids rise.
int32_t ScanGroup::lastCycle() const
{
  return m_scans.empty() ? kNoId : m_scans.rbegin()->second.scan->cycle();
}

// Compares scan ids alone, so groups that differ in charge or m/z still match; linkChargeVariants
// finds the variants to link this way. Walking both in step works because the scans are ordered by
// id.
bool ScanGroup::sameScans(const ScanGroup& other) const
{
  if (m_scans.size() != other.m_scans.size()) return false;
  auto a = m_scans.begin();
  auto b = other.m_scans.begin();
  for (; a != m_scans.end(); ++a, ++b) {
    if (a->first != b->first) return false;
  }
  return true;
}

}  // namespace raxoeng
