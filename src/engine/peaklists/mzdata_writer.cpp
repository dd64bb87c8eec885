/*
 * Writes peak lists as one mzData XML document: a header described by a single list, then one
 * spectrum element per list. The two entry points create the XML writer, call writeHeader, open
 * spectrumList and call writeSpectrum for each list. Elements are nested by matching start and end
 * calls that can sit in different functions, so a helper has to leave the nesting as its caller
 * expects it. Format and mass type are checked per spectrum, so an exception from there comes
 * after the header has already gone to the writer.
 */
#include "eng/mzdata_writer.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "eng/dsi_factory_mgr.h"
#include "eng/export_number.h"
#include "pal/general_number_text.h"
#include "eng/peak.h"
#include "eng/peak_list.h"
#include "eng/peak_list_fmt_opts.h"
#include "eng/proc_opts.h"
#include "eng/scan.h"
#include "eng/scan_group.h"
#include "eng/scan_pool.h"
#include "eng/xml_schema.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/base64.h"
#include "pal/log_event.h"
#include "pal/message.h"
#include "pal/progress.h"
#include "xml_utils/writer.h"

namespace raxoeng {

namespace {

const char* const kSource = "peak_list";
const wchar_t* const kMzDataSchema = L"http://psidev.sourceforge.net/ms/xml/mzdata/mzdata.xsd";
const wchar_t* const kPsiOntology = L"http://psidev.sourceforge.net/ontology/";
// The significant digits of every number the document writes.
constexpr int kDigits = 6;

[[noreturn]] void appError(uint32_t hresult, uint32_t messageId, int line)
{
  // The code arrives unsigned because a literal such as 0x8004082F does not fit a signed 32-bit
  // integer; the cast here spares each caller its own.
  throw PAL::AppError(static_cast<int32_t>(hresult), PAL::Message(messageId), line, kSource);
}

std::wstring num(double value)
{
  return exportNumberText(value, kDigits);
}

// Opens and closes its element in one go, so calls can follow one another inside whatever element
// the caller has open. An empty value still writes the value attribute.
void cvParam(xmlu::XmlWriter& writer, const wchar_t* accession, const wchar_t* name, const std::wstring& value)
{
  writer.startElement(L"cvParam")
      .attribute(L"cvLabel", L"psi")
      .attribute(L"accession", accession)
      .attribute(L"name", name)
      .attribute(L"value", value)
      .endElement();
}

// The current time in UTC, "2006-03-05T09:07:02Z".
std::wstring completionTime()
{
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // Fills the local struct instead of the static buffer that gmtime shares between callers.
  gmtime_r(&now, &utc);
  wchar_t text[40];
  // tm_year counts from 1900 and tm_mon from 0, so 106 and 2 are written as 2006-03.
  std::swprintf(text, sizeof text / sizeof text[0], L"%d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

void writeSourceFile(xmlu::XmlWriter& writer, const ScanPool& pool)
{
  const std::wstring path = pool.path();
  // Both placeholders stay when the pool has no path, so the elements below still get text.
  std::wstring folder = L"???";
  std::wstring name = L"???";
  if (!path.empty()) {
    // A path of this system ("/data/run") has only "/" as separator: a "\\" is part of a name.
    const bool posix = path[0] == L'/';
    // The last separator divides folder from name: "/data/run/a.raw" gives "/data/run" and
    // "a.raw", while "C:\data/a.raw" may mix both kinds and is still cut at the last one.
    const std::size_t slash = path.find_last_of(posix ? L"/" : L"\\/");
    if (slash == std::wstring::npos) {
      // A bare file name has no folder part and is placed in the current one.
      folder = L".";
      name = path;
    } else {
      folder = path.substr(0, slash);
      name = path.substr(slash + 1);
    }
  }
  writer.startElement(L"sourceFile");
  writer.textElement(L"nameOfFile", name);
  // A folder recorded on this system ("/data/run") keeps its POSIX form; others (drive
  // letters, backslashes) are read as Windows paths.
  const int32_t nameSpace = !folder.empty() && folder[0] == L'/' ? PAL::FilePath::kNameSpacePosix
                                                                  : PAL::FilePath::kNameSpaceWindows;
  writer.textElement(L"pathToFile", fileUrl(PAL::FilePath(folder, nameSpace)));
  writer.textElement(L"fileType", formatDisplayName(pool.format()));
  writer.endElement();
}

// Writes one binary array element. The length attribute counts the values and not the base64
// characters, so a reader can size its buffer from it; an empty vector gives length 0 and a data
// element without text.
void writeArray(xmlu::XmlWriter& writer, const wchar_t* name, const std::vector<double>& values)
{
  std::wstring text;
  if (!values.empty()) {
    // The raw doubles are encoded, so masses and areas keep their full 64 bits here, unlike the
    // attributes that num() rounds to kDigits. The element size must agree with the precision
    // attribute below.
    PAL::base64EncodeArray(values.data(), sizeof(double), values.size(), 1, text, PAL::kBase64NoLineBreaks);
  }
  writer.startElement(name);
  writer.startElement(L"data")
      .attribute(L"precision", L"64")
      .attribute(L"length", xmlu::unsignedToText(static_cast<unsigned int>(values.size())))
      .attribute(L"endian", L"little");
  if (!text.empty()) writer.characters(text);
  writer.endElement();
  writer.endElement();
}

// Describes how the spectrum was acquired and, from MS level 2 on, its precursor. It reads the
// scan group and the peak collection without null checks, so the list must have both.
void writeSpectrumDesc(xmlu::XmlWriter& writer, const PeakList& list, const ScanType& type)
{
  const ScanGroup& group = *list.scanGroup();
  const std::vector<Peak>& peaks = list.peaks()->peaks();
  writer.startElement(L"spectrumDesc");
  writer.startElement(L"spectrumSettings");
  writer.startElement(L"acqSpecification")
      .attribute(L"spectrumType", L"discrete")
      .attribute(L"methodOfCombination", L"sum")
      .attribute(L"count", xmlu::unsignedToText(group.scanCount()));
  // One acquisition per scan of the group, matching the count attribute above; the key of each
  // entry is written as the acquisition number.
  for (const auto& entry : group.scans()) {
    writer.startElement(L"acquisition").attribute(L"acqNumber", xmlu::unsignedToText(entry.first)).endElement();
  }
  writer.endElement();
  writer.startElement(L"spectrumInstrument")
      .attribute(L"msLevel", xmlu::intToText(type.msLevel))
      .attribute(L"mzRangeStart", num(peaks.empty() ? 0.0 : peaks.front().mz))
      .attribute(L"mzRangeStop", num(peaks.empty() ? 0.0 : peaks.back().mz));
  cvParam(writer, L"PSI:1000036", L"ScanMode", L"MassScan");
  cvParam(writer, L"PSI:1000037", L"Polarity", type.ionPolarity == 1 ? L"negative" : L"positive");
  for (const auto& entry : group.scans()) {
    // The argument 3 selects seconds, the same value that PeakList::scanIdsAndTimes names
    // kSeconds. A summed spectrum gets one time entry per scan.
    cvParam(writer, L"PSI:1000039", L"Time In Seconds", num(entry.second.scan->time(3)));
  }
  writer.endElement();  // spectrumInstrument
  writer.endElement();  // spectrumSettings
  // A level 1 spectrum has no precursor and skips the whole block. For level 3 the precursor is
  // written with level 2.
  if (type.msLevel >= 2) {
    writer.startElement(L"precursorList").attribute(L"count", L"1");
    writer.startElement(L"precursor")
        .attribute(L"msLevel", xmlu::intToText(type.msLevel - 1))
        .attribute(L"spectrumRef", L"0");
    writer.startElement(L"ionSelection");
    cvParam(writer, L"PSI:1000040", L"MassToChargeRatio", num(list.precursorMZ()));
    // The PeakList constructors leave the vector empty for an unknown charge, so such a list
    // simply writes no ChargeState. An unknown value inside the vector means that rule was broken,
    // hence the assertion.
    for (int16_t charge : list.chargeVector()) {
      if (charge == kUnknownCharge) throw PAL::AssertFailure(L"Unknown precursor charge", __LINE__, kSource);
      cvParam(writer, L"PSI:1000041", L"ChargeState", xmlu::intToText(charge));
    }
    // The sum over the scans of the group, or 0 when the precursor m/z is 0.
    cvParam(writer, L"PSI:1000042", L"Intensity", num(list.precursorIntensity()));
    writer.endElement();  // ionSelection
    writer.textElement(L"activation", L"");
    writer.endElement();  // precursor
    writer.endElement();  // precursorList
  }
  writer.endElement();  // spectrumDesc
}

void writeSupDesc(xmlu::XmlWriter& writer)
{
  // The reference "1" must stay equal to the id of the supDataArray element in writeSpectrum; it
  // ties this description to the charges written there.
  writer.startElement(L"supDesc").attribute(L"supDataArrayRef", L"1");
  writer.startElement(L"supDataDesc");
  cvParam(writer, L"PSI:1000041", L"Charge State", L"");
  writer.startElement(L"userParam").attribute(L"name", L"Charge State").attribute(L"value", L"").endElement();
  writer.endElement();
  writer.endElement();
}

}  // namespace

// Writes everything from the root element to the end of the description. It closes what it opens
// except mzData itself, which stays open so that the caller can append the spectrumList and then
// close both.
void MzDataWriter::writeHeader(xmlu::XmlWriter& writer, const PeakList& list, const PeakListFmtOpts& options,
                               const EventSocketPtr& log, const ProgressPtr& parent)
{
  writer.startElement(L"mzData")
      .attribute(L"version", L"1.05")
      .attribute(L"accessionNumber", L"psi-ms:100")
      .attribute(L"xmlns:xsi", kXsiNamespace)
      .attribute(L"xsi:noNamespaceSchemaLocation", kMzDataSchema);
  writer.startElement(L"cvLookup")
      .attribute(L"cvLabel", L"psi")
      .attribute(L"fullName", L"The PSI Ontology")
      .attribute(L"version", L"1.4.0")
      .attribute(L"address", kPsiOntology)
      .endElement();
  writer.startElement(L"description");
  writer.startElement(L"admin");
  const ScanPool& pool = *list.scanPool();
  // The data source header may be null; the sample, operator and instrument elements are then
  // still written, with empty text.
  const PAL::SmartPtr<DataSourceHeader> header = pool.header();
  writer.textElement(L"sampleName", header ? header->sampleName() : std::wstring());
  writeSourceFile(writer, pool);
  writer.startElement(L"contact");
  writer.textElement(L"name", header ? header->operatorName() : std::wstring());
  writer.textElement(L"institution", L"");
  writer.endElement();  // contact
  writer.endElement();  // admin

  writer.startElement(L"instrument");
  writer.textElement(L"instrumentName", header ? header->instrument() : std::wstring());
  writer.textElement(L"source", L"");
  writer.startElement(L"analyzerList").attribute(L"count", L"0");
  writer.textElement(L"analyzer", L"");
  writer.endElement();
  writer.textElement(L"detector", L"");
  writer.endElement();  // instrument

  writer.startElement(L"dataProcessing");
  writer.startElement(L"software").attribute(L"completionTime", completionTime());
  writer.textElement(L"name", L"RAXO (Parvex Strovel engine)");
  writer.textElement(L"version", L"2.1.1.0");
  writer.textElement(L"comments", L"Peak lists fitted with the isotope-envelope signal model.");
  writer.endElement();  // software
  PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(parent, 1, 1));
  // One mass type other than m/z is enough: peptides as m/z with fragments as MH+ also count as
  // deconvoluted.
  const bool deconvoluted = options.peptideIonsMassType() != PeakListFmtOpts::kMassTypeMZ ||
                            options.fragmentIonsMassType() != PeakListFmtOpts::kMassTypeMZ;
  list.scanGroup()->procOpts()->writeMzDataProcessing(writer, deconvoluted, log, node);
  node->step(1);
  writer.endElement();  // dataProcessing
  writer.endElement();  // description
}

void MzDataWriter::writeSpectrum(xmlu::XmlWriter& writer, const PeakList& list, const PeakListFmtOpts& options,
                                 int16_t, const EventSocketPtr& log, const ProgressPtr& parent)
{
  // Fails for a list whose scan collection is empty, before anything of this spectrum is written.
  const ScanType type = list.scanType();
  // The MS level picks the option: level 1 follows the peptide setting, any other level the
  // fragment setting, so one document can hold spectra with different mass types.
  const int32_t massType = type.msLevel == 1 ? options.peptideIonsMassType() : options.fragmentIonsMassType();
  // These checks come before the spectrum element is opened. Mr is a known type that this writer
  // refuses with an application error, whereas a value outside the three known ones is an
  // assertion.
  if (options.format() != PeakListFmtOpts::kFormatMzData) appError(0x8004082F, 0xC802002F, __LINE__);
  if (massType == PeakListFmtOpts::kMassTypeMr) appError(0x8004084F, 0xC802004F, __LINE__);
  if (massType != PeakListFmtOpts::kMassTypeMZ && massType != PeakListFmtOpts::kMassTypeMHPlusNeg) {
    throw PAL::AssertFailure(L"Unknown mass type", __LINE__, kSource);
  }

  // A list without id is written with id 0; only the log event asks for its id.
  const uint32_t id = list.hasId() ? list.id() : 0;
  writer.startElement(L"spectrum").attribute(L"id", xmlu::intToText(static_cast<int>(id)));
  writeSpectrumDesc(writer, list, type);
  writeSupDesc(writer);
  if (log) PAL::sendLog(log, PAL::LogEvent::kDebug2, PAL::Message(0x4C03003E).arg(list.id()).arg(options.format()));

  const std::vector<Peak>& peaks = list.peaks()->peaks();
  PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(parent, static_cast<uint32_t>(peaks.size()), 1));
  // Three parallel arrays: index i belongs to the same peak in each, so every peak that is kept
  // must add exactly one entry to all of them.
  std::vector<double> masses;
  std::vector<double> areas;
  std::vector<int32_t> charges;
  masses.reserve(peaks.size());
  areas.reserve(peaks.size());
  charges.reserve(peaks.size());
  for (const Peak& peak : peaks) {
    // Ignored peaks reach none of the arrays, which is why the lengths written below come from the
    // vectors and not from peaks.size().
    if (peak.ignore) continue;
    if (massType == PeakListFmtOpts::kMassTypeMZ) {
      masses.push_back(peak.mz);
      charges.push_back(peak.charge);
    } else {
      masses.push_back(peak.mh());
      // mh() stands for the singly charged form, so the peak's own charge is replaced by its sign:
      // 3 and an unknown charge become 1, -2 becomes -1.
      charges.push_back(peak.charge == kUnknownCharge || peak.charge > 0 ? 1 : -1);
    }
    areas.push_back(peak.area);
  }
  // Reports all peaks at once, ignored ones included, to match the total the node was created
  // with.
  node->step(static_cast<uint32_t>(peaks.size()));
  writeArray(writer, L"mzArrayBinary", masses);
  writeArray(writer, L"intenArrayBinary", areas);
  writer.startElement(L"supDataArray")
      .attribute(L"id", L"1")
      .attribute(L"length", xmlu::unsignedToText(static_cast<unsigned int>(charges.size())))
      .attribute(L"indexed", L"1")
      .attribute(L"offset", L"1");
  writer.textElement(L"arrayName", L"Charge State");
  // Charges are written as plain text elements, one per peak, in the order of the two binary
  // arrays.
  for (int32_t charge : charges) writer.textElement(L"int", xmlu::intToText(charge));
  writer.endElement();  // supDataArray
  writer.endElement();  // spectrum
}

void MzDataWriter::writeList(std::ostream& out, const PeakList& list, const PeakListFmtOpts& options,
                             int16_t charge, const EventSocketPtr& log, const ProgressPtr& parent)
{
  xmlu::XmlWriter writer(out);
  writeHeader(writer, list, options, log, parent);
  writer.startElement(L"spectrumList").attribute(L"count", L"1");
  writeSpectrum(writer, list, options, charge, log, parent);
  // Closes spectrumList, and the next call closes the mzData element that writeHeader left open.
  writer.endElement();
  writer.endElement();
}

void MzDataWriter::writeLists(std::ostream& out, const std::vector<PAL::SmartPtr<PeakList>>& lists,
                              const PeakListFmtOpts& options, const EventSocketPtr& log,
                              const ProgressPtr& parent)
{
  // The header is built from the first list: without one there is nothing to describe.
  if (lists.empty()) appError(0x80040851, 0xC8020051, __LINE__);
  xmlu::XmlWriter writer(out);
  PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(parent, static_cast<uint32_t>(lists.size()), 1));
  writeHeader(writer, *lists.front(), options, log, node);
  writer.startElement(L"spectrumList")
      .attribute(L"count", xmlu::unsignedToText(static_cast<unsigned int>(lists.size())));
  node->step(1);
  for (const PAL::SmartPtr<PeakList>& list : lists) writeSpectrum(writer, *list, options, kUnknownCharge, log, node);
  writer.endElement();
  writer.endElement();
}

}  // namespace raxoeng
