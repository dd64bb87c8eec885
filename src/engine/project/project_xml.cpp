// The project document: writing and reading the project's controller, stream map and
// data-source specifications (schema raxo_project_1).

#include "eng/project.h"

#include "eng/sax_project.h"
#include "eng/xml_document_reader.h"
#include "eng/xml_schema.h"
#include "eng/xml_values.h"
#include "pal/assert_failure.h"
#include "pal/log_event.h"
#include "pal/message.h"
#include "xml_utils/writer.h"

namespace raxoeng {

namespace {

const char* const kSource = "project";
const wchar_t* const kRaxoVersion = L"2.1.1.0";
const uint16_t kMajorVersion = 1;
const uint16_t kMinorVersion = 3;
// SaxProjectHandler::checkRoot has the same upper limit of 4. Raising this one alone would allow
// documents to be written that cannot be opened again.
const uint16_t kHighestMinorVersion = 4;

}  // namespace

// Starts from 1.3 and lets the specifications change the minor number through the reference. A
// result of 4 is accepted, while 5 is an assertion failure. The range test comes before the
// narrowing cast.
void Project::schemaVersion(uint16_t& major, uint16_t& minor) const
{
  int32_t minorValue = kMinorVersion;
  m_specs->requireSchemaVersion(kMajorVersion, minorValue);
  major = kMajorVersion;
  if (minorValue > kHighestMinorVersion)
    throw PAL::AssertFailure(L"Schema minor version exceeded", __LINE__, kSource);
  minor = static_cast<uint16_t>(minorValue);
}

// Builds pairs of namespace and schema file. Writing asks for the project pair alone with an empty
// folder; reading puts the types pair in front, separated by a space.
std::wstring Project::schemaLocation(const PAL::FilePath& folder, bool withTypes)
{
  const std::wstring project =
      schemaLocationPair(schemaNamespace(kSchemaProject), schemaFileName(kSchemaProject), folder);
  if (!withTypes) return project;
  return schemaLocationPair(schemaNamespace(kSchemaTypes), schemaFileName(kSchemaTypes), folder) + L" " + project;
}

void Project::writeXml(std::ostream& out, const EventSocketPtr& events, const ProgressPtr& parent) const
{
  const size_t streams = streamCount();
  // One unit for the properties, one for each stream and one for each data source: 2 sources and 3
  // streams make 6. The sources' share is left to m_specs->write, which receives the node.
  ProgressPtr node(new PAL::Progress(parent, static_cast<uint32_t>(m_specs->count() + streams + 1), 1));
  PAL::sendLog(events, PAL::LogEvent::kDebug1, PAL::Message(0x4C03004F));

  xmlu::XmlWriter writer(out);
  uint16_t major = 0;
  uint16_t minor = 0;
  // The version is settled before the root element because it is written among that element's
  // attributes, ahead of the specifications that influence it.
  schemaVersion(major, minor);
  const std::wstring ns = schemaNamespace(kSchemaProject);
  writer.startElement(L"raxoProject")
      .attribute(L"xmlns", ns)
      .attribute(L"xmlns:xsi", kXsiNamespace)
      .attribute(L"majorVersion", xmlu::unsignedToText(major))
      .attribute(L"minorVersion", xmlu::unsignedToText(minor))
      .attribute(L"endian", endianText())
      .attribute(L"xsi:schemaLocation", schemaLocation(PAL::FilePath(), false));

  writer.startElement(L"properties");
  writer.textElement(L"raxoVersion", kRaxoVersion);
  writer.textElement(L"controllerId", xmlu::intToText(m_controllerId));
  writer.endElement();
  node->step(1);

  writer.startElement(L"projectStreams").attribute(L"count", xmlu::unsignedToText(static_cast<unsigned>(streams)));
  // The id runs on across types rather than restarting: two segments of one type and one of the
  // next are numbered 0, 1 and 2.
  unsigned id = 0;
  for (const auto& type : m_streamMap) {
    for (const auto& segment : *type.second) {
      PAL::sendLog(events, PAL::LogEvent::kDebug2, PAL::Message(0x4C030051).arg(id));
      writer.startElement(L"projectStream").attribute(L"id", xmlu::unsignedToText(id));
      writer.textElement(L"streamType", xmlu::intToText(type.first));
      writer.textElement(L"segmentNum", xmlu::unsignedToText(segment.first));
      writer.textElement(L"name", segment.second);
      writer.endElement();
      node->step(1);
      ++id;
    }
  }
  writer.endElement();

  // Comes last because SaxProjectHandler accepts properties, projectStreams and dataSources in
  // this order only.
  m_specs->write(writer, events, node);
  writer.endElement();
}

// The handlers fill this project directly as the parser meets each element. Nothing is cleared
// here, so the specifications and stream map must be empty beforehand, as they are after
// construction or close.
void Project::readXml(std::istream& in, const PAL::FilePath& schemaFolder, const EventSocketPtr& events,
                      const ProgressPtr& node)
{
  PAL::sendLog(events, PAL::LogEvent::kDebug1, PAL::Message(0x4C030050));
  PAL::SmartPtr<xmlu::SaxHandler> bottom(new SaxProjectDocHandler(*this, events, node));
  readXmlDocument(in, bottom, schemaLocation(schemaFolder, true), schemaFolder,
                  XmlFormatError{int32_t(0x8004083F), 0xC802003F});
}

}  // namespace raxoeng
