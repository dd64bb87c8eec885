// The text form of ProcOpts (read only) and its mzData description.
//
// Text form: line 1 "@RPO;" and the version 1; then option lines "Name = value", empty
// lines and "#" comments; lines end at LF, a CR before it is trimmed away. Errors:
//   no first line, read failure              AppError 0x80040430 / 0xC8010030
//   bad header (not UTF-8, no "@RPO;",       AppError 0x8004082A / 0xC802002A
//     shorter than 6, version not a number)
//   version other than 1                     AppError 0x8004082B / 0xC802002B
//   bad option line                          AppError 0x8004082C / 0xC802002C (line number)
//   value out of range etc.                  the setter's AppError
#include <functional>
#include <istream>
#include <locale>
#include <map>
#include <string>

#include "eng/proc_opts.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/code_cvt.h"
#include "pal/event_socket.h"
#include "pal/log_event.h"
#include "pal/message.h"
#include "pal/number_parse.h"
#include "pal/progress.h"
#include "pal/str_code_cvt_error.h"
#include "pal/str_cvt_error.h"
#include "pal/str_util.h"
#include "xml_utils/writer.h"

namespace raxoeng {

namespace {

const char* const kSource = "proc_opts_text";

// Without a log socket nothing is sent, so callers may pass an empty pointer.
void sendLog(const ProcOpts::EventSocketPtr& log, int32_t level, uint32_t id)
{
  if (!log) return;
  log->send(PAL::SmartPtr<PAL::Event>(new PAL::LogEvent(level, PAL::Message(id))));
}

[[noreturn]] void failRead(int line)
{
  throw PAL::AppError(int32_t(0x80040430), PAL::Message(0xC8010030), line, kSource);
}

[[noreturn]] void failHeader(int line)
{
  throw PAL::AppError(int32_t(0x8004082A), PAL::Message(0xC802002A), line, kSource);
}

[[noreturn]] void failLine(uint32_t lineNumber, int line)
{
  throw PAL::AppError(int32_t(0x8004082C), PAL::Message(0xC802002C).arg(lineNumber), line,
                      kSource);
}

// Numbers are read with this locale, so the decimal point is '.' whatever the global locale of the
// process is.
const std::locale& classic()
{
  return std::locale::classic();
}

// Reads one line; false at the end of the input. A failure other than the end is an error.
bool nextLine(std::istream& in, std::string& line)
{
  // std::getline also succeeds for a last line without LF. A CR before the LF is still in the text
  // here and goes when the callers trim.
  if (std::getline(in, line)) return true;
  // At the plain end of the input eof is set and bad is not. Anything else may mean lost data,
  // which must not pass for a shorter text.
  if (in.bad() || !in.eof()) failRead(__LINE__);
  return false;
}

// The range values of the text form, applied together once the input has ended.
struct PendingRanges {
  // Kept apart from the options because the range setters demand minimum <= maximum on each call.
  // Starting from 500 to 5000, a text that moves the masses to 6000 and 8000 would fail at its
  // first line if the minimum were applied alone. readText fills the struct by position, so the
  // order of the members matters.
  double minMass, maxMass, minMz, maxMz, minWidth, expectedWidth, maxWidth;
};

using OptionAction = std::function<void(ProcOpts&, PendingRanges&, const std::wstring&)>;

bool toTextBool(const std::wstring& value)
{
  return PAL::toBool(value, false, classic());
}

// Every option name of the text form with the action that applies its value.
const std::map<std::wstring, OptionAction>& optionActions()
{
  // Built on the first call and shared from then on; the language makes this initialisation
  // thread-safe, and the table is const afterwards.
  static const std::map<std::wstring, OptionAction> actions = [] {
    std::map<std::wstring, OptionAction> table;
    // The options common to both levels are entered twice, once under each prefix.
    for (int16_t level = 1; level <= 2; ++level) {
      const ScanType st = optionScanType(level);
      const std::wstring prefix = level == 1 ? L"MS." : L"MSMS.";
      // The actions outlive this loop, so st is captured by value; a reference would dangle by the
      // time the table is used.
      table[prefix + L"UncentroidingHalfWidth"] = [st](ProcOpts& o, PendingRanges&,
                                                       const std::wstring& v) {
        // The text is converted before the setter runs. A bad number raises PAL::StrCvtError,
        // which applyLine turns into a line error, while a number outside the limits leaves as the
        // setter's own error.
        o.setUncentroidingHalfWidth(st, PAL::toDouble(v, classic()));
      };
      table[prefix + L"UncentroidingPointsPerDa"] = [st](ProcOpts& o, PendingRanges&,
                                                         const std::wstring& v) {
        o.setUncentroidingPointsPerDa(st, PAL::toUInt(v, 10, classic()));
      };
      table[prefix + L"RegriddingPointsPerDa"] = [st](ProcOpts& o, PendingRanges&,
                                                      const std::wstring& v) {
        o.setRegriddingPointsPerDa(st, PAL::toUInt(v, 10, classic()));
      };
      table[prefix + L"AggregationMethod"] = [st](ProcOpts& o, PendingRanges&,
                                                  const std::wstring& v) {
        // The method is a number here, as formatAsText writes it; the words of aggregationWord
        // belong to the mzData output.
        o.setAggregationMethod(st, PAL::toInt(v, 10, classic()));
      };
      table[prefix + L"MinPeakCount"] = [st](ProcOpts& o, PendingRanges&, const std::wstring& v) {
        o.setMinPeakCount(st, PAL::toULong(v, 10, classic()));
      };
      table[prefix + L"MaxPeakCharge"] = [st](ProcOpts& o, PendingRanges&, const std::wstring& v) {
        // The charge is given in positive form; the setter refuses a value such as -2.
        o.setMaxPeakCharge(st, PAL::toShort(v, 10, classic()));
      };
    }
    // These options have no counterpart under "MS.", so a name such as MS.UsePrecursorAsMaxCharge
    // is not found and makes a bad option line.
    const ScanType msms = optionScanType(2);
    table[L"MSMS.UsePrecursorAsMaxCharge"] = [msms](ProcOpts& o, PendingRanges&,
                                                    const std::wstring& v) {
      o.setUsePrecursorAsMaxCharge(msms, toTextBool(v));
    };
    table[L"MSMS.PrecursorChargeSources"] = [msms](ProcOpts& o, PendingRanges&,
                                                   const std::wstring& v) {
      // An empty value gives an empty list, which this setter accepts; a repeated source is
      // refused by the setter.
      o.setPrecursorChargeSources(msms, parseChargeSourceList(v));
    };
    table[L"MSMS.PrecursorDefaultCharges"] = [msms](ProcOpts& o, PendingRanges&,
                                                    const std::wstring& v) {
      // An empty value gives an empty set, which this setter refuses. Repeated charges have
      // already merged in the set, so "2;2" counts as 2.
      o.setPrecursorDefaultCharges(msms, parseDefaultChargeList(v));
    };
    table[L"MSMS.RedeterminePrecursorMZ"] = [msms](ProcOpts& o, PendingRanges&,
                                                   const std::wstring& v) {
      o.setRedeterminePrecursorMZ(msms, toTextBool(v));
    };
    table[L"MSMS.PrecursorMZTolerance"] = [msms](ProcOpts& o, PendingRanges&,
                                                 const std::wstring& v) {
      o.setPrecursorMZTolerance(msms, PAL::toDouble(v, classic()));
    };
    table[L"MSMS.IgnoreSingleChargedPrecursor"] = [msms](ProcOpts& o, PendingRanges&,
                                                         const std::wstring& v) {
      o.setIgnoreSingleChargedPrecursor(msms, toTextBool(v));
    };
    // Range values go to PendingRanges and leave the options untouched until readText has seen the
    // last line.
    table[L"TimeDomain.MinPrecursorMass"] = [](ProcOpts&, PendingRanges& p, const std::wstring& v) {
      p.minMass = PAL::toDouble(v, classic());
    };
    table[L"TimeDomain.MaxPrecursorMass"] = [](ProcOpts&, PendingRanges& p, const std::wstring& v) {
      p.maxMass = PAL::toDouble(v, classic());
    };
    table[L"TimeDomain.PrecursorGroupingTolerance"] = [](ProcOpts& o, PendingRanges&,
                                                         const std::wstring& v) {
      o.setPrecursorGroupingTolerance(PAL::toDouble(v, classic()));
    };
    table[L"TimeDomain.MaxIntermediateScans"] = [](ProcOpts& o, PendingRanges&,
                                                   const std::wstring& v) {
      o.setMaxIntermediateScans(PAL::toULong(v, 10, classic()));
    };
    table[L"TimeDomain.MinScansInGroup"] = [](ProcOpts& o, PendingRanges&, const std::wstring& v) {
      o.setMinScansInGroup(PAL::toULong(v, 10, classic()));
    };
    table[L"PeakSelection.FilteringThreshold"] = [](ProcOpts& o, PendingRanges&,
                                                    const std::wstring& v) {
      o.setFilteringThreshold(PAL::toDouble(v, classic()));
    };
    table[L"PeakSelection.MinFilteringPeakMZ"] = [](ProcOpts&, PendingRanges& p,
                                                    const std::wstring& v) {
      p.minMz = PAL::toDouble(v, classic());
    };
    table[L"PeakSelection.MaxFilteringPeakMZ"] = [](ProcOpts&, PendingRanges& p,
                                                    const std::wstring& v) {
      p.maxMz = PAL::toDouble(v, classic());
    };
    table[L"PeakSelection.FilteringMinSNRatio"] = [](ProcOpts& o, PendingRanges&,
                                                     const std::wstring& v) {
      o.setFilteringMinSNRatio(PAL::toDouble(v, classic()));
    };
    table[L"PeakSelection.MinPeakWidth"] = [](ProcOpts&, PendingRanges& p, const std::wstring& v) {
      p.minWidth = PAL::toDouble(v, classic());
    };
    table[L"PeakSelection.ExpectedPeakWidth"] = [](ProcOpts&, PendingRanges& p,
                                                   const std::wstring& v) {
      p.expectedWidth = PAL::toDouble(v, classic());
    };
    table[L"PeakSelection.MaxPeakWidth"] = [](ProcOpts&, PendingRanges& p, const std::wstring& v) {
      p.maxWidth = PAL::toDouble(v, classic());
    };
    table[L"PeakSelection.MaxIterations"] = [](ProcOpts& o, PendingRanges&, const std::wstring& v) {
      o.setMaxIterations(PAL::toULong(v, 10, classic()));
    };
    table[L"PeakSelection.RejectWidthOutliers"] = [](ProcOpts& o, PendingRanges&,
                                                     const std::wstring& v) {
      o.setRejectWidthOutliers(toTextBool(v));
    };
    table[L"PeakSelection.BaselineCorrection"] = [](ProcOpts& o, PendingRanges&,
                                                    const std::wstring& v) {
      o.setBaselineCorrection(toTextBool(v));
    };
    return table;
  }();
  return actions;
}

// The group is compared together with its dot, so a longer word that merely begins like a group
// does not match.
bool knownGroup(const std::wstring& group)
{
  return group == L"MS." || group == L"MSMS." || group == L"TimeDomain." ||
         group == L"PeakSelection.";
}

void readHeader(std::istream& in)
{
  std::string bytes;
  // Input without a first line is reported in the same way as a failed read.
  if (!nextLine(in, bytes)) failRead(__LINE__);
  std::wstring header;
  try {
    header = decodeUtf8Line(bytes);
  } catch (const PAL::StrCodeCvtError&) {
    failHeader(__LINE__);
  }
  // A byte order mark decodes to U+FEFF. It has to go before the comparison, which expects '@' as
  // the first character.
  if (!header.empty() && header[0] == 0xFEFF) header.erase(0, 1);
  header = PAL::trim(header);
  // Six characters are the five of the marker and at least one for the version, so substr(5) below
  // is not empty.
  if (header.size() < 6 || header.compare(0, 5, L"@RPO;") != 0) failHeader(__LINE__);
  int32_t version = 0;
  try {
    // In "@RPO;1" the text from index 5 on is "1", which gives version 1.
    version = PAL::toInt(header.substr(5), 10, classic());
  } catch (const PAL::StrCvtError&) {
    failHeader(__LINE__);
  }
  // A readable number other than 1 is told apart from a malformed header by its own error.
  if (version != 1) {
    throw PAL::AppError(int32_t(0x8004082B), PAL::Message(0xC802002B), __LINE__, kSource);
  }
}

// Applies one option line to the options or, for range values, to the pending struct. The line
// number is used for the error message.
void applyLine(ProcOpts& options, PendingRanges& pending, const std::string& bytes,
               uint32_t lineNumber)
{
  std::wstring line;
  try {
    // Trimming also removes the CR of a CR LF line end, so a blank line comes out empty.
    line = PAL::trim(decodeUtf8Line(bytes));
  } catch (const PAL::StrCodeCvtError&) {
    failLine(lineNumber, __LINE__);
  }
  // '#' starts a comment only as the first character left after trimming; in "Name = 5 # x" it
  // belongs to the value.
  if (line.empty() || line[0] == L'#') return;
  // The first '=' separates name and value; further ones stay in the value.
  const std::size_t equals = line.find(L'=');
  if (equals == std::wstring::npos) failLine(lineNumber, __LINE__);
  const std::wstring name = PAL::trim(line.substr(0, equals));
  const std::wstring value = PAL::trim(line.substr(equals + 1));
  // The group runs up to and including the first dot: "TimeDomain.MinScansInGroup" gives
  // "TimeDomain.".
  const std::size_t dot = name.find(L'.');
  if (dot == std::wstring::npos || !knownGroup(name.substr(0, dot + 1))) {
    failLine(lineNumber, __LINE__);
  }
  const auto& actions = optionActions();
  const auto action = actions.find(name);
  // Names must match exactly, upper and lower case included. An unknown name in a known group ends
  // in the same error as an unknown group.
  if (action == actions.end()) failLine(lineNumber, __LINE__);
  try {
    // Conversion errors get the line number; an AppError from a setter passes through unchanged.
    action->second(options, pending, value);
  } catch (const PAL::StrCvtError&) {
    failLine(lineNumber, __LINE__);
  }
}

}  // namespace

std::wstring decodeUtf8Line(const std::string& line)
{
  return PAL::fromUtf8(line);
}

// Keeps the order and repeats of the text: "1;0" gives 1, then 0. Whether the numbers are known
// sources is left to setPrecursorChargeSources.
std::vector<int32_t> parseChargeSourceList(const std::wstring& text)
{
  std::vector<int32_t> sources;
  // Without this return the loop would hand one empty piece to the conversion.
  if (text.empty()) return sources;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(L';', start);
    // For the last piece end is npos, so the count reaches beyond the text and substr cuts it at
    // the end.
    sources.push_back(PAL::toInt(text.substr(start, end - start), 10, classic()));
    if (end == std::wstring::npos) break;
    // After a trailing ';' start equals the text length, which substr still accepts; the next
    // piece is then empty.
    start = end + 1;
  }
  return sources;
}

// Splits like parseChargeSourceList, but into a set: "3;2;3" gives {2, 3}. The limits of a charge
// are checked by the setter.
std::set<int16_t> parseDefaultChargeList(const std::wstring& text)
{
  std::set<int16_t> charges;
  if (text.empty()) return charges;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(L';', start);
    charges.insert(PAL::toShort(text.substr(start, end - start), 10, classic()));
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return charges;
}

// Reads a text over the current options: the header, then the option lines, then the collected
// ranges. Options that the text does not name keep their values, and the later of two lines with
// the same name wins. Lines take effect as they are read, so an exception leaves the earlier ones
// applied; a caller that needs all or nothing has to read into a copy.
void ProcOpts::readText(std::istream& in, const EventSocketPtr& log, const ProgressPtr& parent)
{
  sendLog(log, PAL::LogEvent::kDebug1, 0x4C03003D);
  PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(parent, 0, 1));
  readHeader(in);
  // Starting from the current values lets a text name one end of a range: on the defaults, a
  // MaxPrecursorMass of 8000 alone gives 500 to 8000. The values are matched to the members by
  // position, with the expected width between minimum and maximum.
  PendingRanges pending{minPrecursorMass(), maxPrecursorMass(), minFilteringPeakMZ(),
                        maxFilteringPeakMZ(), minPeakWidth(), expectedPeakWidth(),
                        maxPeakWidth()};
  uint32_t lineNumber = 1;
  std::string bytes;
  while (nextLine(in, bytes)) {
    ++lineNumber;
    applyLine(*this, pending, bytes, lineNumber);
  }
  // Applied after the last line, so the order of the range lines in the text does not matter. An
  // error from these three calls is the setter's and names no line.
  setPrecursorMassRange(pending.minMass, pending.maxMass);
  setFilteringPeakMZRange(pending.minMz, pending.maxMz);
  setPeakWidthRange(pending.minWidth, pending.expectedWidth, pending.maxWidth);
}

// ---- mzData description ------------------------------------------------------------------

namespace {

// The mzData output has words where the text form has numbers. A value without a case raises the
// assertion, so a new method needs its word here.
const wchar_t* aggregationWord(int32_t method)
{
  switch (method) {
  case kAggregationNone: return L"none";
  case kAggregationSum: return L"sum";
  case kAggregationTimeDomain: return L"timedomain";
  default: throw PAL::AssertFailure(L"Unknown aggr method", __LINE__, kSource);
  }
}

// As with aggregationWord, a new source needs a case here before it can be written.
const wchar_t* chargeSourceWord(int32_t source)
{
  switch (source) {
  case kChargeSourceFile: return L"file";
  case kChargeSourceSurveyScan: return L"surveyScan";
  default: throw PAL::AssertFailure(L"Unknown charge source", __LINE__, kSource);
  }
}

// Writes a complete element, opened and closed, so the caller's own element is the open one again
// afterwards.
void cvParam(xmlu::XmlWriter& writer, const wchar_t* accession, const wchar_t* name,
             const std::wstring& value)
{
  writer.startElement(L"cvParam")
      .attribute(L"cvLabel", L"psi")
      .attribute(L"accession", accession)
      .attribute(L"name", name)
      .attribute(L"value", value)
      .endElement();
}

std::wstring dbl(double value)
{
  return xmlu::doubleToText(value, 15);
}

}  // namespace

void writeMzDataUserParam(xmlu::XmlWriter& writer, const std::wstring& name,
                          const std::wstring& value)
{
  writer.startElement(L"userParam").attribute(L"name", name).attribute(L"value", value).endElement();
}

// Describes the options as one processingMethod element: three cvParam entries, then userParam
// entries under the same names as in formatAsText. The scan types have positive polarity, so
// charges are written without a sign.
void ProcOpts::writeMzDataProcessing(xmlu::XmlWriter& writer, bool chargeDeconvolution,
                                     const EventSocketPtr& log, const ProgressPtr& parent) const
{
  sendLog(log, PAL::LogEvent::kDebug1, 0x4C03003B);
  // The 4 equals the number of step calls below: one for each level, one after the peak selection
  // values and one after the element is closed. An added step has to be counted here too.
  PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(parent, 4, 1));
  writer.startElement(L"processingMethod");
  // Of these three entries ChargeDeconvolution alone depends on an argument; the other two are
  // fixed.
  cvParam(writer, L"PSI:1000033", L"Deisotoping", L"true");
  cvParam(writer, L"PSI:1000034", L"ChargeDeconvolution", xmlu::boolToText(chargeDeconvolution));
  cvParam(writer, L"PSI:1000035", L"PeakProcessing", L"RAXO");
  for (int16_t level = 1; level <= 2; ++level) {
    const ScanType st = optionScanType(level);
    writeMzDataUserParam(writer, uncentroidingHalfWidthName(st), dbl(uncentroidingHalfWidth(st)));
    writeMzDataUserParam(writer, uncentroidingPointsPerDaName(st),
                         xmlu::unsignedToText(uncentroidingPointsPerDa(st)));
    writeMzDataUserParam(writer, regriddingPointsPerDaName(st),
                         xmlu::unsignedToText(regriddingPointsPerDa(st)));
    writeMzDataUserParam(writer, aggregationMethodName(st), aggregationWord(aggregationMethod(st)));
    writeMzDataUserParam(writer, minPeakCountName(st), xmlu::unsignedToText(minPeakCount(st)));
    writeMzDataUserParam(writer, maxPeakChargeName(st), xmlu::intToText(maxPeakCharge(st)));
    // The MS/MS getters raise the assertion for level 1, so these calls must stay inside the level
    // test. The time domain values depend on no level; placed here they are written once, after
    // the MS/MS options.
    if (level == 2) {
      writeMzDataUserParam(writer, usePrecursorAsMaxChargeName(st),
                           xmlu::boolToText(usePrecursorAsMaxCharge(st)));
      // An empty text marks the first entry, which works because the source words are not empty.
      // The defaults give "file, surveyScan", and an empty list gives an empty value.
      std::wstring sources;
      for (int32_t source : precursorChargeSources(st)) {
        if (!sources.empty()) sources += L", ";
        sources += chargeSourceWord(source);
      }
      writeMzDataUserParam(writer, precursorChargeSourcesName(st), sources);
      // Charges are separated by a space here and not by the ';' of the text form. They come in
      // rising order from the set, so the defaults give "2 3".
      std::wstring charges;
      for (int16_t charge : precursorDefaultCharges(st)) {
        if (!charges.empty()) charges += L' ';
        charges += xmlu::intToText(charge);
      }
      writeMzDataUserParam(writer, precursorDefaultChargesName(st), charges);
      writeMzDataUserParam(writer, redeterminePrecursorMZName(st),
                           xmlu::boolToText(redeterminePrecursorMZ(st)));
      writeMzDataUserParam(writer, precursorMZToleranceName(st), dbl(precursorMZTolerance(st)));
      writeMzDataUserParam(writer, ignoreSingleChargedPrecursorName(st),
                           xmlu::boolToText(ignoreSingleChargedPrecursor(st)));
      writeMzDataUserParam(writer, L"TimeDomain.MinPrecursorMass", dbl(minPrecursorMass()));
      writeMzDataUserParam(writer, L"TimeDomain.MaxPrecursorMass", dbl(maxPrecursorMass()));
      writeMzDataUserParam(writer, L"TimeDomain.PrecursorGroupingTolerance",
                           dbl(precursorGroupingTolerance()));
      writeMzDataUserParam(writer, L"TimeDomain.MaxIntermediateScans",
                           xmlu::unsignedToText(maxIntermediateScans()));
      writeMzDataUserParam(writer, L"TimeDomain.MinScansInGroup",
                           xmlu::unsignedToText(minScansInGroup()));
    }
    node->step(1);
  }
  // The peak selection options depend on no level and so follow after the loop. The refine flag is
  // not written.
  writeMzDataUserParam(writer, L"PeakSelection.FilteringThreshold", dbl(filteringThreshold()));
  writeMzDataUserParam(writer, L"PeakSelection.MinFilteringPeakMZ", dbl(minFilteringPeakMZ()));
  writeMzDataUserParam(writer, L"PeakSelection.MaxFilteringPeakMZ", dbl(maxFilteringPeakMZ()));
  writeMzDataUserParam(writer, L"PeakSelection.FilteringMinSNRatio", dbl(filteringMinSNRatio()));
  writeMzDataUserParam(writer, L"PeakSelection.MinPeakWidth", dbl(minPeakWidth()));
  writeMzDataUserParam(writer, L"PeakSelection.ExpectedPeakWidth", dbl(expectedPeakWidth()));
  writeMzDataUserParam(writer, L"PeakSelection.MaxPeakWidth", dbl(maxPeakWidth()));
  writeMzDataUserParam(writer, L"PeakSelection.MaxIterations",
                       xmlu::unsignedToText(maxIterations()));
  writeMzDataUserParam(writer, L"PeakSelection.RejectWidthOutliers",
                       xmlu::boolToText(rejectWidthOutliers()));
  writeMzDataUserParam(writer, L"PeakSelection.BaselineCorrection",
                       xmlu::boolToText(baselineCorrection()));
  node->step(1);
  writer.endElement();
  node->step(1);
}

}  // namespace raxoeng
