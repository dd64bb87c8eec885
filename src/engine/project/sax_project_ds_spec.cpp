/*
 * Reads the dataSources section and adds one specification to the project for each dataSource
 * element. Simple elements collect their text between the opening and closing tag, while path and
 * scanType go to child handlers that fill members of this one. A state number fixes the order of
 * elements and tells which may be left out. The finished specification joins the project's list at
 * its closing tag, and the declared count is checked both along the way and at the end.
 */
#include "eng/sax_project_ds_spec.h"

#include <locale>
#include <vector>

#include "eng/project.h"
#include "eng/sax_project_multi_path.h"
#include "eng/sax_project_scan_type.h"
#include "eng/xml_values.h"
#include "pal/assert_failure.h"
#include "pal/log_event.h"
#include "pal/message.h"
#include "pal/number_parse.h"
#include "pal/str_util.h"

namespace raxoeng {

namespace {

using xmlu::SaxAttributes;
using xmlu::SaxString;

const char* const kSource = "sax_project_ds_spec";

[[noreturn]] void fail(const std::wstring& text, int line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

std::wstring attributeText(const SaxAttributes& attributes, const wchar_t* name)
{
  return attributes.value(SaxString(std::wstring(name))).text();
}

// Takes the four literal forms of an XML Schema boolean after trimming blanks. Case matters, so
// True is refused.
bool centroidedValue(const std::wstring& text)
{
  const std::wstring value = PAL::trim(text);
  if (value == L"true" || value == L"1") return true;
  if (value == L"false" || value == L"0") return false;
  fail(L"Bad value for centroided", __LINE__);
}

}  // namespace

SaxProjectDsSpecHandler::SaxProjectDsSpecHandler(Project& project, int32_t byteOrder,
                                                 const PAL::SmartPtr<PAL::EventSocket>& log)
    : XmlParserHandler(log), m_project(project), m_byteOrder(byteOrder)
{
}

// Starts collecting text for a simple element, and endLeaf finishes it. The format element, for
// example, is allowed in state 2, collects in state 3 and leaves state 4 for path to follow.
void SaxProjectDsSpecHandler::startLeaf(const wchar_t* name, bool allowed, int32_t next)
{
  if (!allowed) fail(std::wstring(L"Unexpected ") + name + L" tag", __LINE__);
  startChars();
  m_state = next;
}

// The state is tested before the text is taken, so a stray closing tag fails instead of returning
// text left from an earlier element.
std::wstring SaxProjectDsSpecHandler::endLeaf(const wchar_t* name, int32_t expected, int32_t next)
{
  if (m_state != expected) fail(std::wstring(L"Unexpected closing ") + name + L" tag", __LINE__);
  endChars();
  m_state = next;
  return chars().text();
}

void SaxProjectDsSpecHandler::pushChild(const PAL::SmartPtr<xmlu::SaxHandler>& child, const SaxString& uri,
                                        const SaxString& localName, const SaxString& qualifiedName,
                                        const SaxAttributes& attributes)
{
  pushHandler(child);
  child->startElement(uri, localName, qualifiedName, attributes);
}

// The states up to 10 demand format, path, sample and verifyHash in that order. The four elements
// after them are optional but ordered, so each accepts the end state of every earlier one:
// centroided may follow state 10, 12, 14 or 16. Once preCharge has left state 16, a preMZ is
// refused.
void SaxProjectDsSpecHandler::startElement(const SaxString& uri, const SaxString& localName,
                                           const SaxString& qualifiedName, const SaxAttributes& attributes)
{
  const std::wstring& name = localName.text();
  const int32_t s = m_state;
  if (name == L"dataSources") {
    if (s != 0) fail(L"Unexpected dataSources tag", __LINE__);
    m_expected = PAL::toUInt(attributeText(attributes, L"count"), 10, std::locale::classic());
    m_state = 1;
  } else if (name == L"dataSource") {
    if (s != 1) fail(L"Unexpected dataSource tag", __LINE__);
    const uint32_t id = PAL::toUInt(attributeText(attributes, L"id"), 10, std::locale::classic());
    sendLog(PAL::LogEvent::kDebug2, PAL::Message(0x4C030054).arg(id));
    // Tested before another specification is begun: with a count of 2, the third dataSource finds
    // 2 in the list and fails. This relies on the list being empty when reading starts.
    if (m_project.m_specs->count() >= m_expected) fail(L"Too many dataSource tags", __LINE__);
    m_spec.reset(new DataSourceSpec());
    // Both members are reused for each source, so they are reset here to keep one source's paths
    // or scan type out of the next.
    m_multiPath = MultiPath();
    m_scanType = ScanType();
    m_state = 2;
  } else if (name == L"format") {
    startLeaf(L"format", s == 2, 3);
  } else if (name == L"path") {
    if (s != 4) fail(L"Unexpected path tag", __LINE__);
    m_state = 5;
    // The child fills m_multiPath, and the closing path tag then sets it on the specification.
    pushChild(PAL::SmartPtr<xmlu::SaxHandler>(new SaxProjectMultiPathHandler(L"path", m_multiPath, log())), uri,
              localName, qualifiedName, attributes);
  } else if (name == L"sample") {
    startLeaf(L"sample", s == 6, 7);
  } else if (name == L"verifyHash") {
    startLeaf(L"verifyHash", s == 8, 9);
  } else if (name == L"scanType") {
    if (s != 10) fail(L"Unexpected scanType tag", __LINE__);
    m_state = 11;
    pushChild(PAL::SmartPtr<xmlu::SaxHandler>(new SaxProjectScanTypeHandler(m_scanType, log())), uri, localName,
              qualifiedName, attributes);
  } else if (name == L"preMZ") {
    startLeaf(L"preMZ", s == 10 || s == 12, 13);
  } else if (name == L"preCharge") {
    startLeaf(L"preCharge", s == 10 || s == 12 || s == 14, 15);
  } else if (name == L"centroided") {
    startLeaf(L"centroided", s == 10 || s == 12 || s == 14 || s == 16, 17);
  } else {
    fail(L"Unexpected or unknown startElement event", __LINE__);
  }
}

void SaxProjectDsSpecHandler::endElement(const SaxString& uri, const SaxString& localName,
                                         const SaxString& qualifiedName)
{
  const std::wstring& name = localName.text();
  const std::locale& classic = std::locale::classic();
  if (name == L"format") {
    m_spec->setFormat(PAL::toInt(endLeaf(L"format", 3, 4), 10, classic));
  } else if (name == L"path") {
    if (m_state != 5) fail(L"Unexpected closing path tag", __LINE__);
    m_spec->setMultiPath(m_multiPath);
    // m_home is already valid here because Project::open sets the location before it reads the
    // document.
    m_spec->setProjectHomePath(m_project.m_home, false);
    m_state = 6;
  } else if (name == L"sample") {
    m_spec->setSample(static_cast<int32_t>(PAL::toUInt(endLeaf(L"sample", 7, 8), 10, classic)));
  } else if (name == L"verifyHash") {
    m_spec->setVerifyHash(PAL::trim(endLeaf(L"verifyHash", 9, 10)));
  } else if (name == L"scanType") {
    if (m_state != 11) fail(L"Unexpected closing scanType tag", __LINE__);
    m_spec->params().setScanType(m_scanType);
    m_state = 12;
  } else if (name == L"preMZ") {
    std::vector<double> values;
    // The value is stored as base64 of a binary double, so it needs the byte order given in the
    // root element. One value is asked for, and front takes it.
    parseBase64Doubles(endLeaf(L"preMZ", 13, 14), m_byteOrder, 1, values);
    m_spec->params().setPrecursorMz(values.front());
  } else if (name == L"preCharge") {
    m_spec->params().setPrecursorCharge(PAL::toShort(endLeaf(L"preCharge", 15, 16), 10, classic));
  } else if (name == L"centroided") {
    m_spec->params().setCentroided(centroidedValue(endLeaf(L"centroided", 17, 18)));
  } else if (name == L"dataSource") {
    const int32_t s = m_state;
    // State 10 means no optional element was present, and 12 to 18 tell which came last. Any other
    // state means a required element is absent or still open.
    if (s != 10 && s != 12 && s != 14 && s != 16 && s != 18) fail(L"Unexpected closing dataSource tag", __LINE__);
    // Added only now, so a source that fails partway never enters the list. The pointer is then
    // dropped, and state 1 allows the next dataSource or the end of the section.
    m_project.m_specs->add(m_spec);
    m_spec.reset();
    m_state = 1;
  } else if (name == L"dataSources") {
    if (m_state != 1) fail(L"Unexpected closing dataSources tag", __LINE__);
    m_state = 19;
    // Catches too few sources, such as 2 where 3 were declared; too many were refused at the
    // opening tag.
    if (m_project.m_specs->count() != m_expected) fail(L"Data source count mismatch", __LINE__);
    // Passes the closing tag to SaxProjectHandler, which moves to its next state, before this
    // handler removes itself.
    parent()->endElement(uri, localName, qualifiedName);
    popHandler();
  } else {
    fail(L"Unexpected or unknown endElement event", __LINE__);
  }
}

}  // namespace raxoeng
