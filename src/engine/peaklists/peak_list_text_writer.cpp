/*
 * Writes peak lists as text in the PGF, comprehensive and DTA formats. formatParts turns the
 * format into switches; writeList turns the charges of a list into blocks and writes each block in
 * a fixed order: separator or options header, precursor part, column header, peaks. Text gathers
 * in a LineBuffer and reaches the stream when a block ends or the buffer grows large, so an error
 * can follow output that is already written. The written flag passes from list to list and tells
 * the first block of the output from later ones.
 */
#include "eng/peak_list_text_writer.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "pal/general_number_text.h"
#include "eng/export_number.h"
#include "eng/peak.h"
#include "eng/peak_list.h"
#include "eng/peak_list_fmt_opts.h"
#include "eng/proc_opts.h"
#include "eng/scan_group.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"
#include "pal/log_event.h"
#include "pal/message.h"
#include "pal/progress.h"

namespace raxoeng {

namespace {

const char* const kSource = "peak_list";

[[noreturn]] void fail(const wchar_t* text, int line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

[[noreturn]] void appError(uint32_t hresult, uint32_t messageId, int line)
{
  throw PAL::AppError(static_cast<int32_t>(hresult), PAL::Message(messageId), line, kSource);
}

// What a format writes (the table of the text formats).
struct FormatParts {
  bool pgfBlock;       // BEGIN IONS ... END IONS, for MS/MS lists only
  bool comprehensive;  // column header and all peak columns
  bool dtaLine;
  bool optionsHeader;
  bool chargeLimit;
};

FormatParts formatParts(int32_t format)
{
  switch (format) {
    case PeakListFmtOpts::kFormatPGF: return {true, false, false, true, true};
    case PeakListFmtOpts::kFormatComprehensive: return {true, true, false, true, true};
    case PeakListFmtOpts::kFormatDTA: return {false, false, true, false, false};
    // mzData lands here too, since it has no text form; callers must send it to its own writer.
    default: appError(0x8004082F, 0xC802002F, __LINE__);
  }
}

// Appends to one line buffer that is written to the stream per block.
class LineBuffer {
public:
  explicit LineBuffer(int precision) : m_precision(precision) { m_text.reserve(4096); }

  void text(const char* s) { m_text.append(s); }
  void text(const std::string& s) { m_text.append(s); }
  void ch(char c) { m_text.push_back(c); }
  void number(double value)
  {
    char buffer[PAL::kGeneralTextMax];
    m_text.append(buffer, exportNumber(value, m_precision, buffer));
  }
  template <typename Int>
  void integer(Int value)
  {
    // 24 characters hold the longest 64-bit integer, 20 characters with its sign, so the result of
    // to_chars needs no error check.
    char buffer[24];
    m_text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
  }
  void flushTo(std::ostream& out)
  {
    out.write(m_text.data(), static_cast<std::streamsize>(m_text.size()));
    m_text.clear();
  }
  std::size_t size() const { return m_text.size(); }

private:
  std::string m_text;
  int m_precision;
};

// The mass written for a peak under mass type M, and the chg column of the comprehensive text.
double peakMass(const Peak& peak, int32_t massType)
{
  switch (massType) {
    case PeakListFmtOpts::kMassTypeMZ: return peak.mz;
    case PeakListFmtOpts::kMassTypeMHPlusNeg: return peak.mh();
    case PeakListFmtOpts::kMassTypeMr: return peak.mr();
    default: fail(L"Unknown mass type", __LINE__);
  }
}

// For m/z the peak's own charge is written. An MH mass is singly charged, so only the sign is
// kept: 3 gives 1, -2 gives -1, and an unknown charge counts as positive. Mr is a neutral mass and
// gives 0.
int32_t chargeColumn(const Peak& peak, int32_t massType)
{
  if (massType == 0) return peak.charge;
  if (massType == 1) return peak.charge == kUnknownCharge || peak.charge > 0 ? 1 : -1;
  return 0;
}

// A text from outside (a title with its data-file name and scan labels, an option line) as
// the rest of one line: every control character (C0, DEL, C1) and the Unicode line and
// paragraph separators become a blank, so that no such text can end its line and start lines
// of its own (a forged END IONS / BEGIN IONS block, say). A data-file name that is no UTF-8
// is written as a person reads it (its odd bytes as U+FFFD), so the file stays UTF-8.
std::string lineText(const std::wstring& text)
{
  return PAL::wideToUtf8Lenient(PAL::oneLineText(text, PAL::LineControls::kBlank));
}

void writeOptionsHeader(LineBuffer& buffer, const PeakList& list)
{
  buffer.text("# \n");
  for (const std::wstring& line : list.scanGroup()->procOpts()->formatAsText()) {
    buffer.text("# ");
    buffer.text(lineText(line));
    buffer.ch('\n');
  }
  buffer.text("# \n");
}

// Writes the charges in the given order, with the sign after the number: 2 and 3 give
// "CHARGE=2+,3+", and -2 gives "CHARGE=2-". A charge of 0 has no sign to write and throws.
void appendCharges(LineBuffer& buffer, const int16_t* first, const int16_t* end)
{
  buffer.text("CHARGE=");
  for (const int16_t* c = first; c != end; ++c) {
    if (*c == 0) fail(L"Invalid charge state", __LINE__);
    if (c != first) buffer.ch(',');
    // The value is widened before abs because the lowest int16_t has no positive counterpart in 16
    // bits.
    buffer.integer(std::abs(static_cast<int32_t>(*c)));
    buffer.ch(*c > 0 ? '+' : '-');
  }
  buffer.ch('\n');
}

// The singly charged mass of the DTA line.
double dtaMass(double mz, int16_t z)
{
  // Takes the charge carriers off and puts one back. With a proton mass of about 1.00728, m/z 500
  // at charge 2 gives 498.99272 * 2 + 1.00728 = 998.99272, and at charge -2 it gives 501.00728 * 2
  // - 1.00728 = 1001.00728. At charge 1 or -1 the m/z already is that mass.
  if (z == 1 || z == -1) return mz;
  if (z > 0) return (mz - kProtonMass) * z + kProtonMass;
  return (mz + kProtonMass) * -z - kProtonMass;
}

void appendPeakLines(LineBuffer& buffer, std::ostream& out, const PeakColln& peaks,
                     int32_t massType, bool comprehensive)
{
  for (const Peak& peak : peaks.peaks()) {
    if (peak.ignore) continue;
    buffer.number(peakMass(peak, massType));
    buffer.ch('\t');
    buffer.number(peak.area);
    if (comprehensive) {
      buffer.ch('\t');
      buffer.integer(chargeColumn(peak, massType));
      buffer.ch('\t');
      buffer.number(peak.snRatio);
      buffer.ch('\t');
      buffer.number(peak.mr());
      buffer.ch('\t');
      buffer.number(peak.width());
      buffer.ch('\t');
      buffer.number(peak.rho);
      buffer.ch('\t');
      buffer.integer(peak.rank);
    }
    buffer.ch('\n');
    // Keeps memory bounded for long lists. The check comes after the line end, so a flush here
    // never splits a peak line.
    if (buffer.size() > 65536) buffer.flushTo(out);
  }
}

const char* massLabel(int32_t massType, const ScanType& type)
{
  if (massType == 0) return "m/z";
  if (massType == 1) return type.ionPolarity == 1 ? "mh-" : "mh+";
  return "mr";
}

}  // namespace

void writePgfCharges(const int16_t* first, const int16_t* end, std::ostream& out)
{
  // The precision plays no part here, since charges are written as integers.
  LineBuffer buffer(1);
  appendCharges(buffer, first, end);
  buffer.flushTo(out);
}

void PeakListTextWriter::writePgfScans(std::ostream& out, const PeakList& list)
{
  std::wstring ids;
  std::wstring times;
  list.scanIdsAndTimes(ids, times);
  // Goes straight to the stream, so a caller that holds text in a LineBuffer must flush it first
  // or the lines change places.
  out << "SCANS=" << PAL::toUtf8(ids) << '\n' << "RTINSECONDS=" << PAL::toUtf8(times) << '\n';
}

void PeakListTextWriter::writeList(std::ostream& out, const PeakList& list,
                                   const PeakListFmtOpts& options, int16_t charge, bool& written,
                                   const EventSocketPtr& log, const ProgressPtr& parent)
{
  const ScanType type = list.scanType();
  const bool msList = type.msLevel == 1;
  const int32_t format = options.format();
  // A DTA block needs a precursor charge for its first line, and an MS list has none.
  if (format == PeakListFmtOpts::kFormatDTA && msList) appError(0x80040823, 0xC8020023, __LINE__);
  // An MS list may only open the output; once any block is written it is refused.
  if (msList && written) appError(0x80040828, 0xC8020028, __LINE__);
  const FormatParts parts = formatParts(format);

  const PeakList::Charges& charges = list.chargeVector();
  // An MS list must have no precursor charges and any other list at least one. The code below
  // relies on this when it reads the first charge of a block.
  if (msList != charges.empty()) fail(L"Invalid precursor charge set", __LINE__);
  const auto selected = list.findPrecursorCharge(charge, true);

  bool overLimit = false;
  if (parts.chargeLimit && options.maxPrecursorCharge() != 0 && !charges.empty()) {
    // Looks at the two ends only, which relies on the charge of largest size standing first or
    // last. For charges 2, 3, 4 and a limit of 3, largest is 4 and the list is over the limit.
    const int32_t largest = std::max(std::abs(int32_t(charges.front())), std::abs(int32_t(charges.back())));
    overLimit = options.maxPrecursorCharge() < largest;
    if (overLimit) {
      PAL::sendLog(log, PAL::LogEvent::kDebug2,
                   PAL::Message(0x4C030067).arg(list.id()).arg(largest).arg(int(options.maxPrecursorCharge())));
    }
  }

  // Blocks: [first, end) ranges of the charge vector.
  std::vector<std::pair<const int16_t*, const int16_t*>> blocks;
  const int16_t* all = charges.data();
  if (selected != charges.end()) {
    const int16_t* c = all + (selected - charges.begin());
    blocks.emplace_back(c, c + 1);
  } else if (!charges.empty() && (options.separatePrecursorCharges() || overLimit)) {
    for (std::size_t i = 0; i < charges.size(); ++i) blocks.emplace_back(all + i, all + i + 1);
  } else {
    blocks.emplace_back(all, all + charges.size());
  }

  // Over the limit the precursor is written as singly charged, so the fragments are written as MH
  // masses too, whatever mass type the options ask for.
  const int32_t massType = msList ? options.peptideIonsMassType()
                                  : (overLimit ? 1 : options.fragmentIonsMassType());
  const bool pgfBlock = parts.pgfBlock && !msList;
  PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(parent, static_cast<uint32_t>(blocks.size()), 1));
  LineBuffer buffer(options.maxPrecision());
  const PeakColln& peaks = *list.peaks();

  for (const auto& block : blocks) {
    const std::size_t blockCount = static_cast<std::size_t>(block.second - block.first);
    if (log) {
      if (blockCount == 0) {
        PAL::sendLog(log, PAL::LogEvent::kDebug2, PAL::Message(0x4C03003E).arg(list.id()).arg(format));
      } else {
        PAL::sendLog(log, PAL::LogEvent::kDebug2,
                     PAL::Message(0x4C03003F).arg(list.id()).arg(format).arg(int(*block.first))
                         .arg(static_cast<unsigned int>(blockCount)));
      }
    }
    // A blank line parts a block from the one before it; the options header can therefore appear
    // only ahead of the first block.
    if (written) {
      buffer.ch('\n');
    } else if (parts.optionsHeader && options.processingOptionsHeader()) {
      writeOptionsHeader(buffer, list);
    }
    if (pgfBlock) {
      buffer.text("BEGIN IONS\nTITLE=");
      buffer.text(lineText(list.title(options)));
      buffer.text("\nPEPMASS=");
      // Over the limit PEPMASS depends on the block's charge, so each charge needs a block with
      // its own MH value, and the CHARGE line below says 1+ or 1- to match it.
      buffer.number(overLimit ? mzToMH(list.precursorMZ(), *block.first) : list.precursorMZ());
      buffer.ch(' ');
      buffer.number(list.precursorIntensity());
      buffer.ch('\n');
      if (overLimit) {
        buffer.text(*block.first < 1 ? "CHARGE=1-\n" : "CHARGE=1+\n");
      } else {
        appendCharges(buffer, block.first, block.second);
      }
      if (options.addPGFScansParameter()) {
        // writePgfScans bypasses the buffer, so the title, mass and charge lines must reach the
        // stream before it runs.
        buffer.flushTo(out);
        writePgfScans(out, list);
      }
    }
    if (parts.dtaLine) {
      const int16_t z = *block.first;
      buffer.number(dtaMass(list.precursorMZ(), z));
      buffer.ch(' ');
      buffer.integer(z);
      buffer.ch('\n');
    }
    if (parts.comprehensive) {
      buffer.text("# ");
      buffer.text(massLabel(massType, type));
      buffer.text("\t area \t chg \t snf \t mr \t width \t rho \t rank\n");
    }
    {
      PAL::SmartPtr<PAL::Progress> peakNode(new PAL::Progress(node, static_cast<uint32_t>(peaks.size()), 1));
      appendPeakLines(buffer, out, peaks, massType, parts.comprehensive);
      // Counts ignored peaks as well, so that the node reaches its full size.
      peakNode->step(static_cast<uint32_t>(peaks.size()));
    }
    if (pgfBlock) buffer.text("END IONS\n");
    buffer.flushTo(out);
    written = true;
    node->step(1);
  }
}

void PeakListTextWriter::writeLists(std::ostream& out, const std::vector<PAL::SmartPtr<PeakList>>& lists,
                                    const PeakListFmtOpts& options, const EventSocketPtr& log,
                                    const ProgressPtr& parent)
{
  PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(parent, static_cast<uint32_t>(lists.size()), 1));
  bool written = false;
  for (const PAL::SmartPtr<PeakList>& list : lists) {
    // The same flag goes through the whole loop: the options header comes from the first list
    // only, later lists start with a blank line, and an MS list is accepted in first place only.
    writeList(out, *list, options, kUnknownCharge, written, log, node);
    node->step(1);
  }
}

}  // namespace raxoeng
