// The options document of ProcOpts: writer and reader entry points.
#include <sstream>

#include "eng/proc_opts.h"
#include "eng/sax_proc_opts.h"
#include "eng/xml_document_reader.h"
#include "eng/xml_schema.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/event_socket.h"
#include "pal/log_event.h"
#include "pal/message.h"
#include "pal/progress.h"
#include "xml_utils/writer.h"

namespace raxoeng {

namespace {

const char* const kSource = "proc_opts_xml";

// An empty log pointer means the caller wants no messages, so every other function here can call
// this without testing the pointer first.
void sendLog(const ProcOpts::EventSocketPtr& log, int32_t level, uint32_t id)
{
  if (!log) return;
  log->send(PAL::SmartPtr<PAL::Event>(new PAL::LogEvent(level, PAL::Message(id))));
}

// These spellings must stay equal to the ones ScanOptsHandler::applyOption compares against, or a
// saved document cannot be loaded again. A code outside the three cases throws, so no made-up
// method name reaches the output.
const wchar_t* aggregationText(int32_t method)
{
  switch (method) {
  case kAggregationNone: return L"none";
  case kAggregationSum: return L"sum";
  case kAggregationTimeDomain: return L"timedomain";
  default: throw PAL::AssertFailure(L"Unknown aggr method", __LINE__, kSource);
  }
}

// The result is used as an element name, not as text. ScanOptsHandler::startElement accepts just
// these two tags inside precursorChargeSources, so a new source needs a change in both places.
const wchar_t* chargeSourceTag(int32_t source)
{
  switch (source) {
  case kChargeSourceFile: return L"file";
  case kChargeSourceSurveyScan: return L"surveyScan";
  default: throw PAL::AssertFailure(L"Unknown charge source", __LINE__, kSource);
  }
}

// The set supplies the charges in ascending order without repeats, and the blank goes in only
// before the second and later ones: {3, 2} becomes "2 3".
std::wstring chargesText(const std::set<int16_t>& charges)
{
  std::wstring text;
  for (int16_t charge : charges) {
    if (!text.empty()) text += L' ';
    text += xmlu::intToText(charge);
  }
  return text;
}

// The floating-point options written by writeXml go through here, which keeps the precision
// argument the same for them all.
std::wstring dbl(double value)
{
  return xmlu::doubleToText(value, 15);
}

}  // namespace

std::wstring procOptsSchemaLocation(const PAL::FilePath& schemaFolder, bool withTypes)
{
  std::wstring location;
  // The schema location is a blank-separated list of namespace and file pairs, so the types pair
  // needs the trailing blank before the options pair is appended.
  if (withTypes) {
    location = schemaLocationPair(schemaNamespace(kSchemaTypes), schemaFileName(kSchemaTypes),
                                  schemaFolder) +
               L" ";
  }
  return location + schemaLocationPair(schemaNamespace(kSchemaProcOpts),
                                       schemaFileName(kSchemaProcOpts), schemaFolder);
}

void ProcOpts::save(std::ostream& out, const EventSocketPtr& log,
                    const EventSocketPtr& progress) const
{
  PAL::SmartPtr<PAL::Progress> root(new PAL::Progress(0, PAL::Message(0x4C02138D), progress, 1, 1));
  {
    xmlu::XmlWriter writer(out);
    // A stand-alone document carries the schema location; callers that embed the element can pass
    // false to leave it out.
    writeXml(writer, true, log, root);
    root->step(1);
    sendLog(log, PAL::LogEvent::kInfo, 0x4C020017);
  }
}

void ProcOpts::load(std::istream& in, const PAL::FilePath& schemaFolder, const EventSocketPtr& log,
                    const EventSocketPtr& progress)
{
  PAL::SmartPtr<PAL::Progress> root(new PAL::Progress(0, PAL::Message(0x4C02138E), progress, 1, 1));
  // peek leaves the character in the stream, so the reader chosen below still gets the input from
  // its very first character.
  const std::istream::int_type first = in.peek();
  // Empty input is reported with its own error here, before either reader starts and before a copy
  // is made.
  if (first == std::istream::traits_type::eof()) {
    throw PAL::AppError(int32_t(0x80040430), PAL::Message(0xC8010030), __LINE__, kSource);
  }
  // The options change only when the whole input has been read: a failure part-way
  // leaves them as they were.
  ProcOpts loaded(*this);
  // A leading '@' selects the text format. The test is unambiguous because a well-formed XML
  // document cannot start with that character.
  if (first == '@') {
    loaded.readText(in, log, root);
  } else {
    loaded.readXml(in, schemaFolder, log, root);
  }
  *this = loaded;
  // The step and the success message come after the assignment, so a reader that throws leaves
  // neither of them behind.
  root->step(1);
  sendLog(log, PAL::LogEvent::kInfo, 0x4C020018);
}

// Writes the whole processingOptions element. Tag names, nesting and value spellings have to match
// what the handlers in sax_proc_opts.cpp accept, since an unknown option tag makes loading fail
// there.
void ProcOpts::writeXml(xmlu::XmlWriter& writer, bool withSchemaLocation,
                        const EventSocketPtr& log, const ProgressPtr& parent) const
{
  sendLog(log, PAL::LogEvent::kDebug1, 0x4C03003B);
  // The six steps are one for the opening tag, two for the scan levels, one each for the time
  // domain and peak selection blocks, and one after the root is closed: 1 + 2 + 1 + 1 + 1 = 6. A
  // new block needs the total raised with it.
  PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(parent, 6, 1));
  const std::wstring ns = schemaNamespace(kSchemaProcOpts);
  // ProcOptsHandler::checkVersion demands this namespace, major version 1 and a minor version of
  // at most 2. Raising a version on the writing side therefore means raising the limit there too.
  writer.startElement(L"processingOptions")
      .attribute(L"xmlns", ns)
      .attribute(L"xmlns:xsi", kXsiNamespace)
      .attribute(L"majorVersion", L"1")
      .attribute(L"minorVersion", xmlu::unsignedToText(schemaMinorVersion()));
  // The pair is built with an empty folder path, so no schema folder of the saving machine is
  // passed into the document; readXml supplies the folder when loading.
  if (withSchemaLocation) {
    writer.attribute(L"xsi:schemaLocation",
                     schemaLocationPair(ns, schemaFileName(kSchemaProcOpts), PAL::FilePath()));
  }
  node->step(1);
  for (int16_t level = 1; level <= 2; ++level) {
    // The reader maps the level attribute through the same optionScanType call, which brings each
    // block back to the scan type it was written from.
    const ScanType st = optionScanType(level);
    writer.startElement(L"scanOptions").attribute(L"level", xmlu::intToText(level));
    writer.textElement(L"uncentroidingHalfWidth", dbl(uncentroidingHalfWidth(st)));
    writer.textElement(L"uncentroidingPointsPerDa",
                       xmlu::unsignedToText(uncentroidingPointsPerDa(st)));
    writer.textElement(L"regriddingPointsPerDa", xmlu::unsignedToText(regriddingPointsPerDa(st)));
    writer.textElement(L"aggregationMethod", aggregationText(aggregationMethod(st)));
    writer.textElement(L"minPeakCount", xmlu::unsignedToText(minPeakCount(st)));
    writer.textElement(L"maxPeakCharge", xmlu::intToText(maxPeakCharge(st)));
    // The precursor options are written for level 2 alone. Loading such a document calls none of
    // their setters for level 1, so those values stay as they were in the object being loaded.
    if (level == 2) {
      writer.textElement(L"usePrecursorAsMaxCharge",
                         xmlu::boolToText(usePrecursorAsMaxCharge(st)));
      writer.startElement(L"precursorChargeSources");
      const std::vector<int32_t> sources = precursorChargeSources(st);
      // The position in the list becomes the priority attribute. A list of survey scan followed by
      // file is written as surveyScan with priority 0 and file with priority 1.
      for (std::size_t i = 0; i < sources.size(); ++i) {
        writer.startElement(chargeSourceTag(sources[i]))
            .attribute(L"priority", xmlu::unsignedToText(static_cast<unsigned>(i)))
            .endElement();
      }
      writer.endElement();
      writer.textElement(L"precursorDefaultCharges", chargesText(precursorDefaultCharges(st)));
      writer.textElement(L"redeterminePrecursorMZ", xmlu::boolToText(redeterminePrecursorMZ(st)));
      writer.textElement(L"precursorMZTolerance", dbl(precursorMZTolerance(st)));
      writer.textElement(L"ignoreSingleChargedPrecursor",
                         xmlu::boolToText(ignoreSingleChargedPrecursor(st)));
    }
    writer.endElement();
    node->step(1);
  }
  writer.startElement(L"timeDomainOptions");
  // The limits are separate elements in the document, but the reader collects both and sets them
  // as one range at the closing tag.
  writer.textElement(L"minPrecursorMass", dbl(minPrecursorMass()));
  writer.textElement(L"maxPrecursorMass", dbl(maxPrecursorMass()));
  writer.textElement(L"precursorGroupingTolerance", dbl(precursorGroupingTolerance()));
  writer.textElement(L"maxIntermediateScans", xmlu::unsignedToText(maxIntermediateScans()));
  writer.textElement(L"minScansInGroup", xmlu::unsignedToText(minScansInGroup()));
  writer.endElement();
  node->step(1);
  writer.startElement(L"peakSelectionOptions");
  writer.textElement(L"filteringThreshold", dbl(filteringThreshold()));
  writer.textElement(L"minFilteringPeakMZ", dbl(minFilteringPeakMZ()));
  writer.textElement(L"maxFilteringPeakMZ", dbl(maxFilteringPeakMZ()));
  writer.textElement(L"filteringMinSNRatio", dbl(filteringMinSNRatio()));
  writer.textElement(L"minPeakWidth", dbl(minPeakWidth()));
  writer.textElement(L"expectedPeakWidth", dbl(expectedPeakWidth()));
  writer.textElement(L"maxPeakWidth", dbl(maxPeakWidth()));
  writer.textElement(L"maxIterations", xmlu::unsignedToText(maxIterations()));
  writer.textElement(L"rejectWidthOutliers", xmlu::boolToText(rejectWidthOutliers()));
  writer.textElement(L"baselineCorrection", xmlu::boolToText(baselineCorrection()));
  node->step(1);
  writer.endElement();
  writer.endElement();
  node->step(1);
}

// Parses straight into this object through setter calls, so a failure can leave it partly changed.
// load guards against that by calling it on a copy.
void ProcOpts::readXml(std::istream& in, const PAL::FilePath& schemaFolder,
                       const EventSocketPtr& log, const ProgressPtr& parent)
{
  sendLog(log, PAL::LogEvent::kDebug1, 0x4C03003C);
  PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(parent, 0, 1));
  // This handler sits at the bottom of the handler stack and pushes the others as their elements
  // open.
  PAL::SmartPtr<xmlu::SaxHandler> bottom(new ProcOptsDocHandler(this, log));
  // The location list names the types schema as well as the options schema, both resolved against
  // schemaFolder.
  readXmlDocument(in, bottom, procOptsSchemaLocation(schemaFolder, true), schemaFolder,
                  XmlFormatError{int32_t(0x80040832), 0xC8020032});
}

}  // namespace raxoeng
