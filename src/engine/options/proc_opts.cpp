/*
 * Keeps the processing options behind checked setters and gives them out as values, names and a
 * text listing. A ScanType picks the block: MS level 1 has its own, higher levels share the MS/MS
 * block, and the time domain and peak selection options do not depend on the scan. Setters with
 * limits check before they store, so a refused call leaves the options as they were. Charges are
 * stored positive: setters take them for polarity 0, and getters negate them for polarity 1. The
 * constructor sends the defaults through the same setters, while the refine flag comes from the
 * settings.
 */
#include "eng/proc_opts.h"

#include <sstream>

#include "eng/export_number.h"
#include "eng/raxo_settings.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/message.h"

namespace raxoeng {

namespace {

const char* const kSource = "proc_opts";

const double kMinWidth = 0.000001;  // the double nearest to 10^-6

// The line is a parameter so that the error carries the place of the check and not that of this
// helper.
[[noreturn]] void assertFail(const wchar_t* text, int line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

// Callers use this before their limit checks, so a reversed pair gets this error even when one of
// its bounds is also out of range.
[[noreturn]] void failMinAboveMax(int line)
{
  throw PAL::AppError(int32_t(0x80040419), PAL::Message(0xC8010019), line, kSource);
}

// The message receives the two limits, not the refused value.
[[noreturn]] void failRange(double lower, double upper, int line)
{
  throw PAL::AppError(int32_t(0x8004041B),
                      PAL::Message(0xC801001B).arg(lower, -1, 'g').arg(upper, -1, 'g'), line,
                      kSource);
}

[[noreturn]] void failRange(long lower, long upper, int line)
{
  throw PAL::AppError(int32_t(0x8004041B), PAL::Message(0xC801001B).arg(lower).arg(upper), line,
                      kSource);
}

// For a value that is none of the known constants; unlike failRange, the message takes no
// arguments.
[[noreturn]] void failValue(int line)
{
  throw PAL::AppError(int32_t(0x8004041C), PAL::Message(0xC801001C), line, kSource);
}

// Inclusive range checks; a NaN is outside every range.
void checkRange(double value, double lower, double upper, int line)
{
  // Written as a negated "inside" test because comparisons with a NaN are false; testing value <
  // lower || value > upper would let a NaN through.
  if (!(value >= lower && value <= upper)) failRange(lower, upper, line);
}

// Callers cast to long and pass long limits so that this overload is chosen. Where long has 32
// bits, the uint32_t 4294967295 becomes -1, which the lower limits 0 and 1 used here still refuse.
void checkRange(long value, long lower, long upper, int line)
{
  if (value < lower || value > upper) failRange(lower, upper, line);
}

// The sign of a charge that is read depends on the polarity, so the value -1 for "not set" cannot
// be accepted.
void checkKnownPolarity(const ScanType& st)
{
  if (st.ionPolarity == -1) assertFail(L"Ion polarity not set", __LINE__);
}

// Charges are set in positive form, so a setter called with polarity 1 or -1 ends in the
// assertion; nothing is converted.
void checkPositivePolarity(const ScanType& st)
{
  if (st.ionPolarity != 0) assertFail(L"Invalid ion polarity", __LINE__);
}

// A stored 3 stays 3 for polarity 0 and becomes -3 for polarity 1.
int16_t signedCharge(const ScanType& st, int16_t stored)
{
  checkKnownPolarity(st);
  return st.ionPolarity == 1 ? static_cast<int16_t>(-stored) : stored;
}

// Names of the per-level and MS/MS-only options: [0] level 1, [1] level 2.
const wchar_t* pick(const ScanType& st, const wchar_t* ms, const wchar_t* msms)
{
  // optionLevel raises the assertion for a level of 0 or less, so asking for a name checks the
  // scan type too.
  return optionLevel(st) == 1 ? ms : msms;
}

}  // namespace

// Maps an MS level to the block that holds its options: 1 stays 1, 2 stays 2, and 3 or 5 become 2.
// Callers can therefore treat a result other than 1 as MS/MS.
int16_t optionLevel(const ScanType& scanType)
{
  const int16_t level = scanType.msLevel;
  if (level <= 0) assertFail(L"Unknown MS level", __LINE__);
  return level > 2 ? int16_t(2) : level;
}

// Builds a key for calls that mean an option block and not an actual scan. setDefaults leaves the
// polarity out and passes the result to setMaxPeakCharge, which takes polarity 0 alone, so the
// default argument has to stay 0.
ScanType optionScanType(int16_t level, int32_t polarity)
{
  ScanType st;
  st.scanClass = 0;
  st.msLevel = level;
  st.ionPolarity = polarity;
  return st;
}

// A setting that queryDword does not deliver counts as off, like a stored 0; other numbers count
// as on.
bool readRetainFitDataSetting()
{
  uint32_t value = 0;
  return RaxoSettings::queryDword(L"RetainFitData", value) && value != 0;
}

ProcOpts::ProcOpts()
{
  setDefaults();
}

// Because the setters are used, a default outside its limits would throw here and so in the
// constructor. A change of limits must be checked against these values.
void ProcOpts::setDefaults()
{
  for (int16_t level = 1; level <= 2; ++level) {
    const ScanType st = optionScanType(level);
    setUncentroidingHalfWidth(st, 0.2);
    setUncentroidingPointsPerDa(st, 10);
    setRegriddingPointsPerDa(st, 10);
    // The levels need different methods: setAggregationMethod refuses the time domain for level 1
    // and the sum for level 2.
    setAggregationMethod(st, level == 1 ? kAggregationSum : kAggregationTimeDomain);
    setMinPeakCount(st, level == 1 ? 1 : 10);
    // The level doubles as the default charge: 1 for MS, 2 for MS/MS.
    setMaxPeakCharge(st, level);
  }
  const ScanType msms = optionScanType(2);
  setUsePrecursorAsMaxCharge(msms, false);
  setPrecursorChargeSources(msms, {kChargeSourceFile, kChargeSourceSurveyScan});
  setPrecursorDefaultChargeRange(msms, 2, 3);
  setRedeterminePrecursorMZ(msms, false);
  setPrecursorMZTolerance(msms, 3.0);
  setIgnoreSingleChargedPrecursor(msms, false);
  setPrecursorMassRange(500, 5000);
  setPrecursorGroupingTolerance(1.0);
  setMaxIntermediateScans(1);
  setMinScansInGroup(1);
  setFilteringThreshold(0.7);
  setFilteringPeakMZRange(50, 100000);
  setFilteringMinSNRatio(10);
  setPeakWidthRange(0.01, 0.1, 1.0);
  setMaxIterations(500);
  setRejectWidthOutliers(false);
  setBaselineCorrection(false);
  // Refinement is off only for a REG_DWORD RefineMethod of 0.
  uint32_t refineMethod = 1;
  // The query must stand first, as its result decides whether refineMethod counts. The setting is
  // read again on each call of setDefaults.
  m_ps.refine = !(RaxoSettings::queryDword(L"RefineMethod", refineMethod) && refineMethod == 0);
}

// The refine flag is part of the comparison, so two default objects made under different
// RefineMethod settings can be unequal.
bool ProcOpts::operator==(const ProcOpts& other) const
{
  return m_ms == other.m_ms && m_msms == other.m_msms && m_td == other.m_td &&
         m_ps == other.m_ps;
}

// Serves the options that both levels have. For MS/MS the reference is to the MSProcOpts base part
// of m_msms, so one getter or setter handles both blocks.
const MSProcOpts& ProcOpts::levelBlock(const ScanType& st) const
{
  return optionLevel(st) == 1 ? m_ms : static_cast<const MSProcOpts&>(m_msms);
}

MSProcOpts& ProcOpts::levelBlock(const ScanType& st)
{
  return optionLevel(st) == 1 ? m_ms : static_cast<MSProcOpts&>(m_msms);
}

// Gate for options that exist for MS/MS alone: level 1 raises the assertion here, lower levels
// already do so in optionLevel.
const MSMSProcOpts& ProcOpts::msmsBlock(const ScanType& st) const
{
  if (optionLevel(st) == 1) assertFail(L"Invalid scan type for option.", __LINE__);
  return m_msms;
}

MSMSProcOpts& ProcOpts::msmsBlock(const ScanType& st)
{
  if (optionLevel(st) == 1) assertFail(L"Invalid scan type for option.", __LINE__);
  return m_msms;
}

// ---- per level ---------------------------------------------------------------------------

double ProcOpts::uncentroidingHalfWidth(const ScanType& st) const
{
  return levelBlock(st).uncentroidingHalfWidth;
}

uint32_t ProcOpts::uncentroidingPointsPerDa(const ScanType& st) const
{
  return levelBlock(st).uncentroidingPointsPerDa;
}

uint32_t ProcOpts::regriddingPointsPerDa(const ScanType& st) const
{
  return levelBlock(st).regriddingPointsPerDa;
}

int32_t ProcOpts::aggregationMethod(const ScanType& st) const
{
  return levelBlock(st).aggregationMethod;
}

uint32_t ProcOpts::minPeakCount(const ScanType& st) const
{
  return levelBlock(st).minPeakCount;
}

// With 8 stored, polarity 0 gives 8 and polarity 1 gives -8; an unset polarity raises the
// assertion.
int16_t ProcOpts::maxPeakCharge(const ScanType& st) const
{
  const int16_t stored = levelBlock(st).maxPeakCharge;
  return signedCharge(st, stored);
}

void ProcOpts::setUncentroidingHalfWidth(const ScanType& st, double value)
{
  // A width of 0 is refused because the lower limit is kMinWidth; 20.0 itself is accepted.
  checkRange(value, kMinWidth, 20.0, __LINE__);
  levelBlock(st).uncentroidingHalfWidth = value;
}

void ProcOpts::setUncentroidingPointsPerDa(const ScanType& st, uint32_t value)
{
  checkRange(long(value), 1L, 1000L, __LINE__);
  levelBlock(st).uncentroidingPointsPerDa = value;
}

void ProcOpts::setRegriddingPointsPerDa(const ScanType& st, uint32_t value)
{
  checkRange(long(value), 1L, 1000L, __LINE__);
  levelBlock(st).regriddingPointsPerDa = value;
}

void ProcOpts::setAggregationMethod(const ScanType& st, int32_t value)
{
  // A value that is no known method gets its own error before the method is compared with the
  // level.
  if (value < kAggregationNone || value > kAggregationTimeDomain) failValue(__LINE__);
  const int16_t level = optionLevel(st);
  // kAggregationNone passes for both levels; the other two methods fit one level each.
  if ((level == 1 && value == kAggregationTimeDomain) || (level == 2 && value == kAggregationSum)) {
    throw PAL::AppError(int32_t(0x80040810), PAL::Message(0xC8020010), __LINE__, kSource);
  }
  levelBlock(st).aggregationMethod = value;
}

void ProcOpts::setMinPeakCount(const ScanType& st, uint32_t value)
{
  checkRange(long(value), 1L, 10000L, __LINE__);
  levelBlock(st).minPeakCount = value;
}

void ProcOpts::setMaxPeakCharge(const ScanType& st, int16_t value)
{
  checkPositivePolarity(st);
  // The limits apply to the positive form, so for polarity 1 the getter returns values from -1 to
  // -40.
  checkRange(long(value), 1L, 40L, __LINE__);
  levelBlock(st).maxPeakCharge = value;
}

// ---- MS/MS only --------------------------------------------------------------------------

bool ProcOpts::usePrecursorAsMaxCharge(const ScanType& st) const
{
  return msmsBlock(st).usePrecursorAsMaxCharge;
}

void ProcOpts::setUsePrecursorAsMaxCharge(const ScanType& st, bool value)
{
  msmsBlock(st).usePrecursorAsMaxCharge = value;
}

bool ProcOpts::redeterminePrecursorMZ(const ScanType& st) const
{
  return msmsBlock(st).redeterminePrecursorMZ;
}

void ProcOpts::setRedeterminePrecursorMZ(const ScanType& st, bool value)
{
  msmsBlock(st).redeterminePrecursorMZ = value;
}

double ProcOpts::precursorMZTolerance(const ScanType& st) const
{
  return msmsBlock(st).precursorMZTolerance;
}

void ProcOpts::setPrecursorMZTolerance(const ScanType& st, double value)
{
  // A tolerance of 0.0 is accepted here, whereas setPrecursorGroupingTolerance starts at
  // kMinWidth.
  checkRange(value, 0.0, 100.0, __LINE__);
  msmsBlock(st).precursorMZTolerance = value;
}

bool ProcOpts::ignoreSingleChargedPrecursor(const ScanType& st) const
{
  return msmsBlock(st).ignoreSingleChargedPrecursor;
}

void ProcOpts::setIgnoreSingleChargedPrecursor(const ScanType& st, bool value)
{
  msmsBlock(st).ignoreSingleChargedPrecursor = value;
}

std::vector<int32_t> ProcOpts::precursorChargeSources(const ScanType& st) const
{
  return msmsBlock(st).precursorChargeSources;
}

// An empty list is accepted, while an unknown or repeated source is refused before anything is
// stored. The given order is kept.
void ProcOpts::setPrecursorChargeSources(const ScanType& st, const std::vector<int32_t>& sources)
{
  bool seen[2] = {false, false};
  for (int32_t source : sources) {
    // This test must come before seen[source]. It keeps the index inside the two entries, which
    // relies on the two constants being 0 and 1.
    if (source != kChargeSourceFile && source != kChargeSourceSurveyScan) failValue(__LINE__);
    if (seen[source]) {
      throw PAL::AppError(int32_t(0x8004041D), PAL::Message(0xC801001D), __LINE__, kSource);
    }
    seen[source] = true;
  }
  msmsBlock(st).precursorChargeSources = sources;
}

// For polarity 1 the set is rebuilt with negative values and so runs the other way round: {2, 3}
// becomes {-3, -2}.
std::set<int16_t> ProcOpts::precursorDefaultCharges(const ScanType& st) const
{
  const std::set<int16_t>& stored = msmsBlock(st).precursorDefaultCharges;
  checkKnownPolarity(st);
  if (st.ionPolarity != 1) return stored;
  std::set<int16_t> negated;
  for (int16_t charge : stored) negated.insert(static_cast<int16_t>(-charge));
  return negated;
}

void ProcOpts::setPrecursorDefaultCharges(const ScanType& st, const std::set<int16_t>& charges)
{
  checkPositivePolarity(st);
  // Unlike the list of charge sources, this set must not be empty.
  if (charges.empty()) {
    throw PAL::AppError(int32_t(0x80040829), PAL::Message(0xC8020029), __LINE__, kSource);
  }
  // One charge outside the limits refuses the whole set, because storing follows after the loop.
  for (int16_t charge : charges) checkRange(long(charge), 1L, 40L, __LINE__);
  msmsBlock(st).precursorDefaultCharges = charges;
}

// Both bounds are included: 2 and 4 give {2, 3, 4}, and equal bounds give a single charge.
void ProcOpts::setPrecursorDefaultChargeRange(const ScanType& st, int16_t minimum, int16_t maximum)
{
  checkPositivePolarity(st);
  if (maximum < minimum) failMinAboveMax(__LINE__);
  // Both bounds are checked before the set is built, so a bound far outside 1..40 never
  // drives the loop below.
  checkRange(long(minimum), 1L, 40L, __LINE__);
  checkRange(long(maximum), 1L, 40L, __LINE__);
  std::set<int16_t> charges;
  for (int charge = minimum; charge <= maximum; ++charge) {
    charges.insert(static_cast<int16_t>(charge));
  }
  setPrecursorDefaultCharges(st, charges);
}

// The smallest by magnitude: the choice is made in the positive set and the sign is added
// afterwards. With {2, 3} stored, polarity 1 gives -2, although -3 is the smaller number. An empty
// set gives 0.
int16_t ProcOpts::minPrecursorDefaultCharge(const ScanType& st) const
{
  const std::set<int16_t>& stored = msmsBlock(st).precursorDefaultCharges;
  checkKnownPolarity(st);
  return stored.empty() ? int16_t(0) : signedCharge(st, *stored.begin());
}

// Also by magnitude: {2, 3} gives 3, or -3 for polarity 1.
int16_t ProcOpts::maxPrecursorDefaultCharge(const ScanType& st) const
{
  const std::set<int16_t>& stored = msmsBlock(st).precursorDefaultCharges;
  checkKnownPolarity(st);
  return stored.empty() ? int16_t(0) : signedCharge(st, *stored.rbegin());
}

// Finds gaps by comparing the number of charges with their span. {2, 3, 4} has 3 entries and 4 - 2
// + 1 = 3, so it is complete; {2, 4} has 2 entries against a span of 3. The polarity does not
// change the answer but must be set.
bool ProcOpts::precursorDefChgRangeComplete(const ScanType& st) const
{
  const std::set<int16_t>& stored = msmsBlock(st).precursorDefaultCharges;
  checkKnownPolarity(st);
  if (stored.empty()) return false;
  return static_cast<int>(stored.size()) == *stored.rbegin() - *stored.begin() + 1;
}

// Needs no scan type, since the flag behind it is kept once for the MS/MS levels together.
bool ProcOpts::ignoresPrecursorChargeLimit() const
{
  return !usePrecursorAsMaxCharge(optionScanType(2));
}

// ---- time domain and peak selection ------------------------------------------------------

void ProcOpts::setPrecursorMassRange(double minimum, double maximum)
{
  // A NaN passes this comparison and is caught by the negated ones on the next line.
  if (minimum > maximum) failMinAboveMax(__LINE__);
  // As minimum <= maximum is known here, one limit for each bound is enough to keep both inside.
  if (!(minimum >= 1.0) || !(maximum <= 100000.0)) failRange(1.0, 100000.0, __LINE__);
  m_td.minPrecursorMass = minimum;
  m_td.maxPrecursorMass = maximum;
}

void ProcOpts::setPrecursorGroupingTolerance(double value)
{
  checkRange(value, kMinWidth, 20.0, __LINE__);
  m_td.precursorGroupingTolerance = value;
}

void ProcOpts::setMaxIntermediateScans(uint32_t value)
{
  // 0 is allowed here, while the other count options start at 1.
  checkRange(long(value), 0L, 100L, __LINE__);
  m_td.maxIntermediateScans = value;
}

void ProcOpts::setMinScansInGroup(uint32_t value)
{
  checkRange(long(value), 1L, 100L, __LINE__);
  m_td.minScansInGroup = value;
}

void ProcOpts::setFilteringThreshold(double value)
{
  checkRange(value, 0.1, 0.999, __LINE__);
  m_ps.filteringThreshold = value;
}

void ProcOpts::setFilteringPeakMZRange(double minimum, double maximum)
{
  if (minimum > maximum) failMinAboveMax(__LINE__);
  if (!(minimum >= 1.0) || !(maximum <= 1000000.0)) failRange(1.0, 1000000.0, __LINE__);
  m_ps.minFilteringPeakMZ = minimum;
  m_ps.maxFilteringPeakMZ = maximum;
}

void ProcOpts::setFilteringMinSNRatio(double value)
{
  checkRange(value, 0.1, 1000.0, __LINE__);
  m_ps.filteringMinSNRatio = value;
}

// The three widths are set in one call so that minimum <= expected <= maximum holds for what is
// stored. Equal widths are accepted.
void ProcOpts::setPeakWidthRange(double minimum, double expected, double maximum)
{
  if (minimum > maximum) failMinAboveMax(__LINE__);
  if (!(minimum >= kMinWidth) || !(maximum <= 1000.0)) failRange(kMinWidth, 1000.0, __LINE__);
  // An expected width outside the pair, or a NaN, has an error of its own, separate from the one
  // for the limits.
  if (!(expected >= minimum && expected <= maximum)) {
    throw PAL::AppError(int32_t(0x80040811), PAL::Message(0xC8020011), __LINE__, kSource);
  }
  m_ps.minPeakWidth = minimum;
  m_ps.expectedPeakWidth = expected;
  m_ps.maxPeakWidth = maximum;
}

void ProcOpts::setMaxIterations(uint32_t value)
{
  checkRange(long(value), 1L, 10000L, __LINE__);
  m_ps.maxIterations = value;
}

// ---- names -------------------------------------------------------------------------------

const wchar_t* ProcOpts::uncentroidingHalfWidthName(const ScanType& st) const
{
  return pick(st, L"MS.UncentroidingHalfWidth", L"MSMS.UncentroidingHalfWidth");
}

const wchar_t* ProcOpts::uncentroidingPointsPerDaName(const ScanType& st) const
{
  return pick(st, L"MS.UncentroidingPointsPerDa", L"MSMS.UncentroidingPointsPerDa");
}

const wchar_t* ProcOpts::regriddingPointsPerDaName(const ScanType& st) const
{
  return pick(st, L"MS.RegriddingPointsPerDa", L"MSMS.RegriddingPointsPerDa");
}

const wchar_t* ProcOpts::aggregationMethodName(const ScanType& st) const
{
  return pick(st, L"MS.AggregationMethod", L"MSMS.AggregationMethod");
}

const wchar_t* ProcOpts::minPeakCountName(const ScanType& st) const
{
  return pick(st, L"MS.MinPeakCount", L"MSMS.MinPeakCount");
}

const wchar_t* ProcOpts::maxPeakChargeName(const ScanType& st) const
{
  return pick(st, L"MS.MaxPeakCharge", L"MSMS.MaxPeakCharge");
}

const wchar_t* ProcOpts::usePrecursorAsMaxChargeName(const ScanType& st) const
{
  // Called for its check alone: the name is refused for level 1 just as the value is.
  msmsBlock(st);
  return L"MSMS.UsePrecursorAsMaxCharge";
}

const wchar_t* ProcOpts::precursorChargeSourcesName(const ScanType& st) const
{
  msmsBlock(st);
  return L"MSMS.PrecursorChargeSources";
}

const wchar_t* ProcOpts::precursorDefaultChargesName(const ScanType& st) const
{
  msmsBlock(st);
  return L"MSMS.PrecursorDefaultCharges";
}

const wchar_t* ProcOpts::redeterminePrecursorMZName(const ScanType& st) const
{
  msmsBlock(st);
  return L"MSMS.RedeterminePrecursorMZ";
}

const wchar_t* ProcOpts::precursorMZToleranceName(const ScanType& st) const
{
  msmsBlock(st);
  return L"MSMS.PrecursorMZTolerance";
}

const wchar_t* ProcOpts::ignoreSingleChargedPrecursorName(const ScanType& st) const
{
  msmsBlock(st);
  return L"MSMS.IgnoreSingleChargedPrecursor";
}

// ---- text listing ------------------------------------------------------------------------

namespace {

// Takes whole numbers and text; a double goes to the overload below, which is the better match.
// The classic locale keeps separators out of numbers such as 10000.
template <class T>
std::wstring line(const wchar_t* name, const T& value)
{
  std::wostringstream out;
  out.imbue(std::locale::classic());
  out << name << L" = " << value;
  return out.str();
}

// A number of the listing as every number of an export is written (the listing heads the
// text peak lists).
std::wstring line(const wchar_t* name, double value)
{
  return std::wstring(name) + L" = " + exportNumberText(value, 6);
}

// Puts ';' between the values, the form that parseChargeSourceList and parseDefaultChargeList
// split again: {2, 3} gives "2;3". An empty container gives an empty text.
template <class Container>
std::wstring joined(const Container& values)
{
  std::wostringstream out;
  out.imbue(std::locale::classic());
  bool first = true;
  for (auto value : values) {
    if (!first) out << L';';
    out << static_cast<int>(value);
    first = false;
  }
  return out.str();
}

}  // namespace

// The lines use the names that readText knows, but without its header line. Those names are
// spelled a second time in the table behind readText, so a renamed option must be changed in both
// places. The scan types have positive polarity, so charges appear without a sign.
std::vector<std::wstring> ProcOpts::formatAsText() const
{
  std::vector<std::wstring> lines;
  for (int16_t level = 1; level <= 2; ++level) {
    const ScanType st = optionScanType(level);
    lines.push_back(line(uncentroidingHalfWidthName(st), uncentroidingHalfWidth(st)));
    lines.push_back(line(uncentroidingPointsPerDaName(st), uncentroidingPointsPerDa(st)));
    lines.push_back(line(regriddingPointsPerDaName(st), regriddingPointsPerDa(st)));
    lines.push_back(line(aggregationMethodName(st), aggregationMethod(st)));
    lines.push_back(line(minPeakCountName(st), minPeakCount(st)));
    lines.push_back(line(maxPeakChargeName(st), maxPeakCharge(st)));
  }
  const ScanType st = optionScanType(2);
  lines.push_back(line(usePrecursorAsMaxChargeName(st), int(usePrecursorAsMaxCharge(st))));
  lines.push_back(line(precursorChargeSourcesName(st), joined(precursorChargeSources(st))));
  lines.push_back(line(precursorDefaultChargesName(st), joined(precursorDefaultCharges(st))));
  lines.push_back(line(redeterminePrecursorMZName(st), int(redeterminePrecursorMZ(st))));
  lines.push_back(line(precursorMZToleranceName(st), precursorMZTolerance(st)));
  lines.push_back(
      line(ignoreSingleChargedPrecursorName(st), int(ignoreSingleChargedPrecursor(st))));
  lines.push_back(line(L"TimeDomain.MinPrecursorMass", minPrecursorMass()));
  lines.push_back(line(L"TimeDomain.MaxPrecursorMass", maxPrecursorMass()));
  lines.push_back(line(L"TimeDomain.PrecursorGroupingTolerance", precursorGroupingTolerance()));
  lines.push_back(line(L"TimeDomain.MaxIntermediateScans", maxIntermediateScans()));
  lines.push_back(line(L"TimeDomain.MinScansInGroup", minScansInGroup()));
  lines.push_back(line(L"PeakSelection.FilteringThreshold", filteringThreshold()));
  lines.push_back(line(L"PeakSelection.MinFilteringPeakMZ", minFilteringPeakMZ()));
  lines.push_back(line(L"PeakSelection.MaxFilteringPeakMZ", maxFilteringPeakMZ()));
  lines.push_back(line(L"PeakSelection.FilteringMinSNRatio", filteringMinSNRatio()));
  lines.push_back(line(L"PeakSelection.MinPeakWidth", minPeakWidth()));
  lines.push_back(line(L"PeakSelection.ExpectedPeakWidth", expectedPeakWidth()));
  lines.push_back(line(L"PeakSelection.MaxPeakWidth", maxPeakWidth()));
  lines.push_back(line(L"PeakSelection.MaxIterations", maxIterations()));
  lines.push_back(line(L"PeakSelection.RejectWidthOutliers", int(rejectWidthOutliers())));
  lines.push_back(line(L"PeakSelection.BaselineCorrection", int(baselineCorrection())));
  return lines;
}

// The result is 1 while the charges looked at are at most 8, and 2 as soon as one is higher:
// default charges {2, 9} give 2, {2, 8} alone do not.
uint16_t ProcOpts::schemaMinorVersion() const
{
  uint16_t minor = 1;
  for (int16_t level = 1; level <= 2; ++level) {
    const ScanType st = optionScanType(level);
    if (maxPeakCharge(st) > 8) minor = 2;
    // The level test must come first, because maxPrecursorDefaultCharge raises the assertion for
    // level 1.
    if (level == 2 && maxPrecursorDefaultCharge(st) > 8) minor = 2;
  }
  // The code above yields 1 or 2, so this fires only once a higher number is assigned there.
  if (minor > 2) assertFail(L"Schema minor version exceeded", __LINE__);
  return minor;
}

}  // namespace raxoeng
