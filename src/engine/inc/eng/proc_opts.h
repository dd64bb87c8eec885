#pragma once
// raxoeng::ProcOpts: the engine's processing options, a value type that every job, scan
// group and peak-list collection copies. Four blocks: MS (level 1), MS/MS (level 2 and
// higher), time domain, peak selection (whose refine flag comes only from the registry
// switch RefineMethod at default construction).
//
// Per-level and MS/MS-only options are addressed by a ScanType: only its MS level chooses
// the block (optionLevel); charge getters negate for negative polarity and need a known
// one ("Ion polarity not set"); charge setters need positive polarity ("Invalid ion
// polarity"); an MS/MS-only option asked with a level-1 scan type is "Invalid scan type for
// option." (all PAL::AssertFailure, source "proc_opts").
//
// Every setter checks all its arguments before it changes anything; after any failure the
// options are unchanged. Application errors (PAL::AppError, HRESULT / message):
//   0x80040419 / 0xC8010019  minimum of a range above its maximum
//   0x8004041B / 0xC801001B  value outside its valid range (arguments: lower, upper bound)
//   0x8004041C / 0xC801001C  aggregation method outside 0..2, charge source not 0 or 1
//   0x8004041D / 0xC801001D  charge source listed twice
//   0x80040810 / 0xC8020010  time-domain aggregation for MS, sum for MS/MS
//   0x80040811 / 0xC8020011  expected peak width outside the minimum and maximum
//   0x80040829 / 0xC8020029  empty default-charge set
// Not-a-number values fail every range check. Used by one thread at a time.

#include <cstdint>
#include <istream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ds/types.h"
#include "eng/proc_opts_blocks.h"
#include "pal/file_path.h"
#include "pal/smart_ptr.h"

namespace PAL {
class EventSocket;
class Progress;
}  // namespace PAL

namespace xmlu {
class XmlWriter;
}  // namespace xmlu

namespace raxoeng {

// 1 for MS level 1, 2 for level 2 and above; level 0 or less is AssertFailure
// "Unknown MS level".
int16_t optionLevel(const ScanType& scanType);

// An MS-class scan type of the given level and polarity (0 positive, 1 negative).
ScanType optionScanType(int16_t level, int32_t polarity = 0);

class ProcOpts {
public:
  using EventSocketPtr = PAL::SmartPtr<PAL::EventSocket>;
  using ProgressPtr = PAL::SmartPtr<PAL::Progress>;

  // The defaults of every option; the refine flag from the registry.
  ProcOpts();

  void setDefaults();
  bool operator==(const ProcOpts& other) const;
  bool operator!=(const ProcOpts& other) const { return !(*this == other); }

  // ---- per level -------------------------------------------------------------------------
  double uncentroidingHalfWidth(const ScanType& st) const;
  uint32_t uncentroidingPointsPerDa(const ScanType& st) const;
  uint32_t regriddingPointsPerDa(const ScanType& st) const;
  int32_t aggregationMethod(const ScanType& st) const;
  uint32_t minPeakCount(const ScanType& st) const;
  int16_t maxPeakCharge(const ScanType& st) const;

  void setUncentroidingHalfWidth(const ScanType& st, double value);
  void setUncentroidingPointsPerDa(const ScanType& st, uint32_t value);
  void setRegriddingPointsPerDa(const ScanType& st, uint32_t value);
  void setAggregationMethod(const ScanType& st, int32_t value);
  void setMinPeakCount(const ScanType& st, uint32_t value);
  void setMaxPeakCharge(const ScanType& st, int16_t value);

  // ---- MS/MS only ------------------------------------------------------------------------
  bool usePrecursorAsMaxCharge(const ScanType& st) const;
  void setUsePrecursorAsMaxCharge(const ScanType& st, bool value);
  bool redeterminePrecursorMZ(const ScanType& st) const;
  void setRedeterminePrecursorMZ(const ScanType& st, bool value);
  double precursorMZTolerance(const ScanType& st) const;
  void setPrecursorMZTolerance(const ScanType& st, double value);
  bool ignoreSingleChargedPrecursor(const ScanType& st) const;
  void setIgnoreSingleChargedPrecursor(const ScanType& st, bool value);
  std::vector<int32_t> precursorChargeSources(const ScanType& st) const;
  void setPrecursorChargeSources(const ScanType& st, const std::vector<int32_t>& sources);
  std::set<int16_t> precursorDefaultCharges(const ScanType& st) const;
  void setPrecursorDefaultCharges(const ScanType& st, const std::set<int16_t>& charges);
  // Every charge from `minimum` to `maximum`; both bounds are checked against 1..40 before
  // the set is built.
  void setPrecursorDefaultChargeRange(const ScanType& st, int16_t minimum, int16_t maximum);
  int16_t minPrecursorDefaultCharge(const ScanType& st) const;
  int16_t maxPrecursorDefaultCharge(const ScanType& st) const;
  bool precursorDefChgRangeComplete(const ScanType& st) const;

  // True when use precursor as max charge is off for MS/MS scans.
  bool ignoresPrecursorChargeLimit() const;

  // ---- time domain and peak selection ----------------------------------------------------
  double minPrecursorMass() const { return m_td.minPrecursorMass; }
  double maxPrecursorMass() const { return m_td.maxPrecursorMass; }
  double precursorGroupingTolerance() const { return m_td.precursorGroupingTolerance; }
  uint32_t maxIntermediateScans() const { return m_td.maxIntermediateScans; }
  uint32_t minScansInGroup() const { return m_td.minScansInGroup; }
  double filteringThreshold() const { return m_ps.filteringThreshold; }
  double minFilteringPeakMZ() const { return m_ps.minFilteringPeakMZ; }
  double maxFilteringPeakMZ() const { return m_ps.maxFilteringPeakMZ; }
  double filteringMinSNRatio() const { return m_ps.filteringMinSNRatio; }
  double minPeakWidth() const { return m_ps.minPeakWidth; }
  double expectedPeakWidth() const { return m_ps.expectedPeakWidth; }
  double maxPeakWidth() const { return m_ps.maxPeakWidth; }
  uint32_t maxIterations() const { return m_ps.maxIterations; }
  bool rejectWidthOutliers() const { return m_ps.rejectWidthOutliers; }
  bool baselineCorrection() const { return m_ps.baselineCorrection; }
  bool refineFlag() const { return m_ps.refine; }

  void setPrecursorMassRange(double minimum, double maximum);
  void setPrecursorGroupingTolerance(double value);
  void setMaxIntermediateScans(uint32_t value);
  void setMinScansInGroup(uint32_t value);
  void setFilteringThreshold(double value);
  void setFilteringPeakMZRange(double minimum, double maximum);
  void setFilteringMinSNRatio(double value);
  void setPeakWidthRange(double minimum, double expected, double maximum);
  void setMaxIterations(uint32_t value);
  void setRejectWidthOutliers(bool value) { m_ps.rejectWidthOutliers = value; }
  void setBaselineCorrection(bool value) { m_ps.baselineCorrection = value; }

  // ---- text names ("MS." or "MSMS." by level) --------------------------------------------
  const wchar_t* uncentroidingHalfWidthName(const ScanType& st) const;
  const wchar_t* uncentroidingPointsPerDaName(const ScanType& st) const;
  const wchar_t* regriddingPointsPerDaName(const ScanType& st) const;
  const wchar_t* aggregationMethodName(const ScanType& st) const;
  const wchar_t* minPeakCountName(const ScanType& st) const;
  const wchar_t* maxPeakChargeName(const ScanType& st) const;
  const wchar_t* usePrecursorAsMaxChargeName(const ScanType& st) const;
  const wchar_t* precursorChargeSourcesName(const ScanType& st) const;
  const wchar_t* precursorDefaultChargesName(const ScanType& st) const;
  const wchar_t* redeterminePrecursorMZName(const ScanType& st) const;
  const wchar_t* precursorMZToleranceName(const ScanType& st) const;
  const wchar_t* ignoreSingleChargedPrecursorName(const ScanType& st) const;

  // One line per option, "name = value", 33 lines; the refine flag is not listed.
  std::vector<std::wstring> formatAsText() const;

  // ---- file forms (proc_opts_xml.cpp, proc_opts_text.cpp) --------------------------------
  // Writes the options document.
  void save(std::ostream& out, const EventSocketPtr& log, const EventSocketPtr& progress) const;
  // Reads an options document, or the text form when the first byte is "@". The options
  // change only when the whole read succeeds.
  void load(std::istream& in, const PAL::FilePath& schemaFolder, const EventSocketPtr& log,
            const EventSocketPtr& progress);
  void writeXml(xmlu::XmlWriter& writer, bool withSchemaLocation, const EventSocketPtr& log,
                const ProgressPtr& parent) const;
  void readXml(std::istream& in, const PAL::FilePath& schemaFolder, const EventSocketPtr& log,
               const ProgressPtr& parent);
  void readText(std::istream& in, const EventSocketPtr& log, const ProgressPtr& parent);
  void writeMzDataProcessing(xmlu::XmlWriter& writer, bool chargeDeconvolution,
                             const EventSocketPtr& log, const ProgressPtr& parent) const;
  uint16_t schemaMinorVersion() const;

private:
  const MSProcOpts& levelBlock(const ScanType& st) const;
  MSProcOpts& levelBlock(const ScanType& st);
  const MSMSProcOpts& msmsBlock(const ScanType& st) const;
  MSMSProcOpts& msmsBlock(const ScanType& st);

  MSProcOpts m_ms;
  MSMSProcOpts m_msms;
  TimeDomainProcOpts m_td;
  PeakSelectionProcOpts m_ps;
};

// The parser's external schema location for an options document: the raxo_types_1 pair
// (when withTypes) and a blank, then the raxo_proc_opts_1 pair, both for `schemaFolder`.
std::wstring procOptsSchemaLocation(const PAL::FilePath& schemaFolder, bool withTypes);

// Helpers of the text form: one line of bytes as wide text (PAL::StrCodeCvtError when it
// is not UTF-8); value texts cut at ";" (empty text: empty list; an empty piece fails the
// conversion with PAL::StrCvtError).
std::wstring decodeUtf8Line(const std::string& line);
std::vector<int32_t> parseChargeSourceList(const std::wstring& text);
std::set<int16_t> parseDefaultChargeList(const std::wstring& text);
// One empty "userParam" element with the attributes "name" and "value".
void writeMzDataUserParam(xmlu::XmlWriter& writer, const std::wstring& name,
                          const std::wstring& value);

// The default of the retain-fit-data flag: true only for a REG_DWORD RetainFitData not 0.
bool readRetainFitDataSetting();

}  // namespace raxoeng
