/*
 * Writes processing options and peak lists as an XML archive, in the element order that the
 * archive's SAX handlers demand. writeArchive opens the root, writes the options and then passes
 * each list to writeArchiveXml. A list of its own is written in full with its peaks and scan
 * group, while a linked list names its base list and adds only its charge and scan group id.
 * Elements go to the writer as they are met, so an error in a later list can leave a partial
 * document in the stream.
 */
#include "eng/pkl_archive_writer.h"

#include <charconv>

#include "eng/peak.h"
#include "eng/peak_list.h"
#include "eng/proc_opts.h"
#include "eng/scan_group.h"
#include "eng/xml_schema.h"
#include "eng/xml_values.h"
#include "pal/assert_failure.h"
#include "pal/base64.h"
#include "pal/log_event.h"
#include "pal/message.h"
#include "pal/progress.h"
#include "xml_utils/writer.h"

namespace raxoeng {

namespace {

const char* const kSource = "peak_list";
// Byte order of the base64 arrays: always little-endian.
constexpr int32_t kLittleEndian = 1;
// Byte order of preMZ: the machine's own, which the root's endian attribute declares.
constexpr int32_t kNativeOrder = 3;

// Appends whole numbers separated by one blank.
class NumberList {
public:
  // Four characters a number is only a first guess; the text grows if the values are longer.
  explicit NumberList(std::size_t count) { m_text.reserve(count * 4); }
  template <typename Int>
  void add(Int value)
  {
    char buffer[24];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    // The blank goes in front of every number but the first, so the text has none at its ends: 2,
    // 3 and 0 give "2 3 0".
    if (!m_text.empty()) m_text.push_back(L' ');
    m_text.append(static_cast<const char*>(buffer), end);
  }
  const std::wstring& text() const { return m_text; }

private:
  std::wstring m_text;
};

// An empty vector gives an empty text without a call to the encoder, which the reader accepts for
// a list of count 0.
std::wstring base64Doubles(const std::vector<double>& values)
{
  std::wstring text;
  if (!values.empty()) {
    PAL::base64EncodeArray(values.data(), sizeof(double), values.size(), kLittleEndian, text,
                           PAL::kBase64NoLineBreaks);
  }
  return text;
}

// Turns the peaks into one column per field. Position i in each column belongs to the same peak,
// and every column holds n values, because the reader checks each against the count attribute.
// Ignored peaks are written too, with 1 in the ignore column, so they survive a round trip.
void writePeakData(xmlu::XmlWriter& writer, const std::vector<Peak>& peaks, const ProgressPtr& parent)
{
  const std::size_t n = peaks.size();
  PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(parent, static_cast<uint32_t>(n), 1));
  std::vector<double> mz, area, sigma, rho, sn;
  mz.reserve(n);
  area.reserve(n);
  sigma.reserve(n);
  rho.reserve(n);
  sn.reserve(n);
  NumberList charge(n), rank(n), selector(n), ignore(n);
  for (const Peak& peak : peaks) {
    mz.push_back(peak.mz);
    area.push_back(peak.area);
    sigma.push_back(peak.sigma);
    rho.push_back(peak.rho);
    sn.push_back(peak.snRatio);
    charge.add(peak.charge);
    rank.add(peak.rank);
    selector.add(peak.selector);
    ignore.add(peak.ignore ? 1 : 0);
  }
  node->step(static_cast<uint32_t>(n));
  writer.startElement(L"peakData").attribute(L"count", xmlu::unsignedToText(static_cast<unsigned int>(n)));
  writer.textElement(L"mz", base64Doubles(mz));
  writer.textElement(L"charge", charge.text());
  writer.textElement(L"area", base64Doubles(area));
  // The width element carries sigma, not the result of width(), and the reader stores it back into
  // sigma.
  writer.textElement(L"width", base64Doubles(sigma));
  writer.textElement(L"rho", base64Doubles(rho));
  writer.textElement(L"sn", base64Doubles(sn));
  writer.textElement(L"rank", rank.text());
  writer.textElement(L"selector", selector.text());
  writer.textElement(L"ignore", ignore.text());
  writer.endElement();
}

// Marks a value as absent while keeping its element in place, so the sequence of elements stays
// the same.
void writeNil(xmlu::XmlWriter& writer, const wchar_t* name)
{
  writer.startElement(name).attribute(L"xsi:nil", L"true").endElement();
}

}  // namespace

void PklArchiveWriter::writeArchive(std::ostream& out, const ProcOpts& options,
                                    const std::vector<PAL::SmartPtr<PeakList>>& lists,
                                    const EventSocketPtr& log, const EventSocketPtr& progress)
{
  // One step for the processing options and one for each list: 3 lists make 4 steps.
  PAL::SmartPtr<PAL::Progress> root(new PAL::Progress(0, PAL::Message(0x4C021390), progress,
                                                      static_cast<uint32_t>(lists.size() + 1), 1));
  PAL::sendLog(log, PAL::LogEvent::kDebug1, PAL::Message(0x4C030045));
  {
    xmlu::XmlWriter writer(out);
    const std::wstring ns = schemaNamespace(kSchemaPklArchive);
    // The reader demands major version 1 and takes minor versions 2 and 3, so a change of these
    // numbers must go along with its checks.
    writer.startElement(L"peakListArchive")
        .attribute(L"xmlns", ns)
        .attribute(L"xmlns:xsi", kXsiNamespace)
        .attribute(L"majorVersion", L"1")
        .attribute(L"minorVersion", L"3")
        .attribute(L"endian", endianText())
        .attribute(L"xsi:schemaLocation",
                   schemaLocationPair(ns, schemaFileName(kSchemaPklArchive), PAL::FilePath()));
    {
      PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(root, 1, 1));
      // The options must precede the lists: the reader refuses peakLists until processingOptions
      // is closed.
      options.writeXml(writer, false, log, node);
      node->step(1);
    }
    root->step(1);
    writer.startElement(L"peakLists").attribute(L"count", xmlu::unsignedToText(static_cast<unsigned int>(lists.size())));
    for (const PAL::SmartPtr<PeakList>& list : lists) {
      writeArchiveXml(writer, *list, log, root);
      root->step(1);
    }
    writer.endElement();
    writer.endElement();
  }
  PAL::sendLog(log, PAL::LogEvent::kInfo, PAL::Message(0x4C02001B));
}

void PklArchiveWriter::writeArchiveXml(xmlu::XmlWriter& writer, const PeakList& list,
                                       const EventSocketPtr& log, const ProgressPtr& parent)
{
  if (list.isLinked()) {
    writeLinkedXml(writer, list, log);
  } else {
    writeXml(writer, list, log, parent);
  }
}

void PklArchiveWriter::writeXml(xmlu::XmlWriter& writer, const PeakList& list, const EventSocketPtr& log,
                                const ProgressPtr& parent)
{
  if (log) PAL::sendLog(log, PAL::LogEvent::kDebug2, PAL::Message(0x4C030040).arg(list.id()));
  writer.startElement(L"peakList").attribute(L"id", xmlu::unsignedToText(list.id()));
  // Two steps: the first covers peaks, precursor m/z and charges, the second the scan group.
  PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(parent, 2, 1));
  writePeakData(writer, list.peaks()->peaks(), node);
  // 0.0 stands for a list without a precursor m/z and is written as nil rather than as a number.
  if (list.precursorMZ() != 0.0) {
    writer.textElement(L"preMZ", xmlu::doubleToBase64(list.precursorMZ(), kNativeOrder));
  } else {
    writeNil(writer, L"preMZ");
  }
  if (list.chargeVector().empty()) {
    writeNil(writer, L"preCharge");
  } else {
    NumberList charges(list.chargeVector().size());
    for (int16_t charge : list.chargeVector()) {
      // The unknown charge has no place in preCharge, although the peaks' own charge column may
      // hold it. The start tag of the list is already written when this throws.
      if (charge == kUnknownCharge) throw PAL::AssertFailure(L"Unknown precursor charge", __LINE__, kSource);
      charges.add(charge);
    }
    writer.textElement(L"preCharge", charges.text());
  }
  node->step(1);
  list.scanGroup()->writeXml(writer, node);
  node->step(1);
  writer.endElement();
}

void PklArchiveWriter::writeLinkedXml(xmlu::XmlWriter& writer, const PeakList& list, const EventSocketPtr& log)
{
  if (log) PAL::sendLog(log, PAL::LogEvent::kDebug2, PAL::Message(0x4C030041).arg(list.id()));
  writer.startElement(L"linkedPeakList")
      .attribute(L"id", xmlu::unsignedToText(list.id()))
      .attribute(L"with", xmlu::unsignedToText(list.baseList()->id()));
  // A linked list stands for exactly one charge of its base list, so none or several is an error.
  if (list.chargeVector().size() != 1) {
    throw PAL::AssertFailure(L"Linked pre charge missing or too many", __LINE__, kSource);
  }
  writer.textElement(L"preCharge", xmlu::intToText(list.chargeVector().front()));
  // Only the id is written here, whereas a full list writes the whole scan group.
  writer.textElement(L"scanGroupId", xmlu::unsignedToText(static_cast<unsigned int>(list.scanGroup()->id())));
  writer.endElement();
}

}  // namespace raxoeng
