/*
 * Ties a set of peaks to the scans they came from and derives from those scans what an export
 * needs: scan type, precursor intensity, title, and the text of scan ids and times. Derived values
 * are not stored here; each call asks the scan group for a scan collection over the pool and walks
 * it. A linked list shares the peaks and pool of a base list but has its own scan group and a
 * single charge. The charges stay sorted and unique, because lookup and insertion use binary
 * search. Broken preconditions end in an AssertFailure.
 */
#include "eng/peak_list.h"
#include "eng/finite_mean.h"
#include "eng/export_number.h"

#include <algorithm>
#include <locale>
#include <sstream>

#include "eng/peak_list_fmt_opts.h"
#include "eng/scan.h"
#include "eng/scan_colln.h"
#include "eng/scan_group.h"
#include "eng/scan_pool.h"
#include "eng/spectrum.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"

namespace raxoeng {

namespace {

const char* const kSource = "peak_list";
// Significant digits of the retention time in a title and in the scan times of a list.
constexpr int kTitleTimeDigits = 6;
constexpr int kScanTimeDigits = 8;

[[noreturn]] void fail(const wchar_t* text, int32_t line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

std::wostringstream classicStream()
{
  std::wostringstream out;
  // A global locale with digit grouping could turn scan id 12345 into 12,345, which would read as
  // two entries in a comma-separated id list.
  out.imbue(std::locale::classic());
  return out;
}

// Data-source formats whose scan labels appear in titles (raxoDataSourceFormat_e).
enum : int32_t { kFormatAnalyst = 1, kFormatMasslynx = 2, kFormatKratos = 7, kFormatLCMSSolution = 8 };

// Appends the label parts that identify a scan in the given format; other formats add nothing,
// leaving just id and time in the title.
void appendLabel(std::wostringstream& out, const ScanLabel& label, int32_t format)
{
  switch (format) {
  case kFormatAnalyst:
    out << L", p=" << label.period() << L", c=" << label.cycle() << L", e=" << label.experiment();
    break;
  case kFormatMasslynx:
    out << L", f=" << label.function() << L", i=" << label.index();
    break;
  case kFormatLCMSSolution:
    out << L", e=" << label.event() << L", s=" << label.segment();
    break;
  case kFormatKratos:
    out << L", well=" << label.text();
    break;
  default:
    break;
  }
}

}  // namespace

PeakList::PeakList(const PAL::SmartPtr<ScanPool>& pool, const PAL::SmartPtr<ScanGroup>& group,
                   const PAL::SmartPtr<PeakColln>& peaks, double precursorMz, int16_t charge)
    : m_scanPool(pool), m_scanGroup(group), m_peaks(peaks), m_precursorMz(precursorMz)
{
  // An unknown charge is represented by an empty vector and never stored as a value.
  if (charge != kUnknownCharge) m_charges.push_back(charge);
}

PeakList::PeakList(const PAL::SmartPtr<ScanPool>& pool, const PAL::SmartPtr<ScanGroup>& group,
                   const PAL::SmartPtr<PeakColln>& peaks, double precursorMz, const std::set<int16_t>& charges)
    : m_scanPool(pool), m_scanGroup(group), m_peaks(peaks), m_precursorMz(precursorMz)
{
  if (charges.count(kUnknownCharge) != 0) fail(L"Unknown precursor charge", __LINE__);
  // A std::set iterates in ascending order without duplicates, so the vector starts out in the
  // order that lower_bound needs.
  m_charges.assign(charges.begin(), charges.end());
}

PeakList::PeakList(const PAL::SmartPtr<PeakList>& base, const PAL::SmartPtr<ScanGroup>& group)
    : m_baseList(base), m_scanGroup(group)
{
  if (!base) fail(L"Base peak list is NULL", __LINE__);
  // Lists are linked only to base lists: a chain of links (which an archive could spell out
  // to any length) would be released by one nested call per link when the lists go.
  if (base->isLinked()) fail(L"Base peak list is linked", __LINE__);
  if (!group) fail(L"Scan group is NULL", __LINE__);
  const int16_t charge = group->precursorCharge();
  if (charge == kUnknownCharge) fail(L"Unknown precursor charge", __LINE__);
  // Pool and peaks are taken over from the base list, and only the charge comes from the new
  // group. Two linked lists can thus present the same peaks for charges 2 and 3.
  m_scanPool = base->m_scanPool;
  m_peaks = base->m_peaks;
  m_precursorMz = base->m_precursorMz;
  m_charges.push_back(charge);
}

uint32_t PeakList::id() const
{
  // An id of 0 means that none has been assigned, so asking for it is an error and 0 is never
  // returned.
  if (m_id == 0) fail(L"Id not assigned", __LINE__);
  return m_id;
}

void PeakList::setId(uint32_t id)
{
  // An id can be set only once; a collection that orders its lists by id could otherwise lose that
  // order unnoticed.
  if (m_id != 0) fail(L"Id already assigned", __LINE__);
  if (id == 0) fail(L"Invalid Id", __LINE__);
  m_id = id;
}

void PeakList::addPrecursorCharge(int16_t charge)
{
  if (charge == kUnknownCharge) fail(L"Unknown precursor charge", __LINE__);
  // Finds the insertion point that keeps the vector sorted: adding 3 to {2, 4} stops at 4 and
  // inserts before it. Adding 4 again stops at an equal element and fails.
  const auto position = std::lower_bound(m_charges.begin(), m_charges.end(), charge);
  if (position != m_charges.end() && *position == charge) fail(L"Duplicate precursor charge", __LINE__);
  m_charges.insert(position, charge);
}

PeakList::Charges::const_iterator PeakList::findPrecursorCharge(int16_t charge, bool allowAll) const
{
  // With allowAll, end() is the answer for an unknown charge. A known charge that is missing
  // throws instead, so end() never means "not found".
  if (charge == kUnknownCharge && allowAll) return m_charges.end();
  const auto position = std::lower_bound(m_charges.begin(), m_charges.end(), charge);
  if (position == m_charges.end() || *position != charge) {
    throw PAL::AppError(int32_t(0x8004080E), PAL::Message(0xC802000E), __LINE__, kSource);
  }
  return position;
}

PAL::SmartPtr<ScanCollection> PeakList::scanColln() const
{
  if (!m_scanGroup) fail(L"Scan group is NULL", __LINE__);
  return m_scanGroup->createScanColln(m_scanPool);
}

ScanType PeakList::scanType() const
{
  const PAL::SmartPtr<ScanCollection> scans = scanColln();
  const ScanCollection::Iterator first = scans->begin();
  // The first scan speaks for the whole list, so an empty collection has to fail before the
  // iterator is dereferenced.
  if (scans->count() == 0 || first == scans->end()) fail(L"Empty scan colln for pkl", __LINE__);
  return first->scanType();
}

PAL::SmartPtr<PeakFitData> PeakList::fitData() const
{
  if (!m_peaks) fail(L"Peak collection is NULL", __LINE__);
  return m_peaks->fitData();
}

PAL::SmartPtr<Spectrum> PeakList::createSpectrum(const EventSocketPtr& log, const EventSocketPtr& progress) const
{
  if (!m_scanGroup) fail(L"Scan group is NULL", __LINE__);
  return m_scanGroup->spectrum(log, progress);
}

double PeakList::precursorIntensity() const
{
  // Without a precursor m/z there is no intensity to report, and the scan collection is not built.
  if (m_precursorMz == 0.0) return 0.0;
  const PAL::SmartPtr<ScanCollection> scans = scanColln();
  double sum = 0.0;
  // Held to the finite range: two scans of 1e308 sum to the largest double, not to inf.
  for (ScanCollection::Iterator it = scans->begin(); it != scans->end(); ++it) sum = finiteSum(sum, it->intensity());
  return sum;
}

// Gives scan id, time and optional label as one piece of a title. For Masslynx, function 1 and
// index 4 add ", f=1, i=4" after the time. A null scan gives empty text.
std::wstring PeakList::scanTitle(const PAL::SmartPtr<Scan>& scan, const PeakListFmtOpts& options, int32_t format)
{
  if (!scan) return std::wstring();
  std::wostringstream out = classicStream();
  // The time as every number of an export is written: an extreme one (1e303 s in microseconds)
  // is the largest finite value, never inf.
  out << scan->id() << L" (rt=" << exportNumberText(scan->time(options.titleTimeUnits()), kTitleTimeDigits);
  if (options.titleIncludeScanLabel()) appendLabel(out, scan->label(), format);
  out << L")";
  return out.str();
}

std::wstring PeakList::title(const PeakListFmtOpts& options) const
{
  const PAL::SmartPtr<ScanCollection> scans = scanColln();
  const PAL::SmartPtr<ScanPool> pool = scans->pool();
  if (!pool) fail(L"Scan pool is NULL", __LINE__);
  const int32_t format = pool->format();
  std::wostringstream out = classicStream();
  // id() fails on a list without an id, so this option needs lists that are already numbered.
  if (options.titlePrefixPeakListNumber()) out << id() << L": ";
  const uint32_t count = scans->count();
  // With no scans at all neither branch writes anything, and the title consists only of the
  // optional prefix and source name.
  if (count == 1) {
    out << L"Scan " << scanTitle(*scans->begin(), options, format);
  } else if (count >= 2) {
    // The collection ascends by id: the first scan is the lowest, the last the highest.
    PAL::SmartPtr<Scan> last;
    for (ScanCollection::Iterator it = scans->begin(); it != scans->end(); ++it) last = *it;
    out << L"Sum of " << count << L" scans in range " << scanTitle(*scans->begin(), options, format) << L" to "
        << scanTitle(last, options, format);
  }
  if (options.titleIncludeDataSourceName()) out << L" [" << pool->path() << L"]";
  return out.str();
}

// Condenses consecutive scan ids into runs and writes the times in the same layout: ids 3, 4, 5, 9
// give "3-5,9", and the times text holds those of scans 3 and 5 joined by a dash, then that of 9.
void PeakList::scanIdsAndTimes(std::wstring& ids, std::wstring& times) const
{
  const PAL::SmartPtr<ScanCollection> scans = scanColln();
  std::wostringstream idText = classicStream();
  std::wostringstream timeText = classicStream();
  const int32_t kSeconds = 3;
  PAL::SmartPtr<Scan> runFirst;
  PAL::SmartPtr<Scan> previous;
  auto closeRun = [&]() {
    // No run has been started when the collection is empty, so both texts stay empty.
    if (!runFirst) return;
    // The write position is 0 until the first run is out, so a comma only ever separates runs.
    // Both streams get it together, which keeps their entries aligned.
    if (idText.tellp() > 0) {
      idText << L',';
      timeText << L',';
    }
    idText << runFirst->id();
    timeText << exportNumberText(runFirst->time(kSeconds), kScanTimeDigits);
    // A run of a single scan is written without a dash.
    if (previous.get() != runFirst.get()) {
      idText << L'-' << previous->id();
      timeText << L'-' << exportNumberText(previous->time(kSeconds), kScanTimeDigits);
    }
  };
  for (ScanCollection::Iterator it = scans->begin(); it != scans->end(); ++it) {
    const PAL::SmartPtr<Scan>& scan = *it;
    if (previous) {
      // Runs are recognised by comparing neighbours, so ids must strictly ascend; a repeated id
      // fails as well.
      if (scan->id() <= previous->id()) fail(L"Scan id order violation", __LINE__);
      if (scan->id() != previous->id() + 1) {
        closeRun();
        runFirst = scan;
      }
    } else {
      runFirst = scan;
    }
    previous = scan;
  }
  // The loop closes a run only when it meets a gap, so the last one is still open here.
  closeRun();
  // The caller's strings are assigned only at the end and stay unchanged if the walk above throws.
  ids = idText.str();
  times = timeText.str();
}

}  // namespace raxoeng
