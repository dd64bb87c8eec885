/*
 * Reads the outer layers of the project document as SAX events. The document handler accepts a
 * single raxoProject element and pushes the root handler, which checks the version and gives each
 * section to a handler of its own. Since a pushed handler has missed its opening tag, the tag is
 * replayed to it; the closing tag travels back through the parent before the handler is popped.
 * State numbers in both classes enforce the order, and an event out of place is an assertion
 * failure.
 */
#include "eng/sax_project.h"

#include <locale>

#include "eng/project.h"
#include "eng/sax_project_ds_spec.h"
#include "eng/sax_project_props.h"
#include "eng/sax_project_streams.h"
#include "eng/xml_schema.h"
#include "pal/assert_failure.h"
#include "pal/number_parse.h"

namespace raxoeng {

namespace {

using xmlu::SaxAttributes;
using xmlu::SaxString;

const char* const kSource = "sax_project";
const wchar_t* const kRoot = L"raxoProject";

[[noreturn]] void fail(const std::wstring& text, int line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

// The attribute's text, and whether it is present.
bool attributeText(const SaxAttributes& attributes, const wchar_t* name, std::wstring& text)
{
  const SaxString value = attributes.value(SaxString(std::wstring(name)));
  // A null pointer means the attribute is absent. One that is present but empty returns true with
  // empty text, so callers can tell the two apart.
  if (value.data() == nullptr) return false;
  text = value.text();
  return true;
}

}  // namespace

// ---- document ----

SaxProjectDocHandler::SaxProjectDocHandler(Project& project, const PAL::SmartPtr<PAL::EventSocket>& log,
                                           const PAL::SmartPtr<PAL::Progress>& node)
    : XmlParserHandler(log), m_project(project), m_node(node)
{
}

// The states run 0 before the document, 1 started, 2 inside the root, 3 root closed and 4
// finished. Each event accepts just one of them, so neither a second root nor an empty document
// gets through.
void SaxProjectDocHandler::startDocument()
{
  if (m_state != 0) fail(L"Unexpected startDocument event", __LINE__);
  m_state = 1;
}

void SaxProjectDocHandler::endDocument()
{
  if (m_state != 3) fail(L"Unexpected endDocument event", __LINE__);
  m_state = 4;
}

void SaxProjectDocHandler::startElement(const SaxString& uri, const SaxString& localName,
                                        const SaxString& qualifiedName, const SaxAttributes& attributes)
{
  if (localName.text() != kRoot) fail(L"Unexpected or unknown startElement event", __LINE__);
  if (m_state != 1) fail(L"Unexpected raxoProject tag", __LINE__);
  // Set before the push, because the events up to the root's closing tag go to the child.
  m_state = 2;
  PAL::SmartPtr<xmlu::SaxHandler> child(new SaxProjectHandler(m_project, log(), m_node));
  pushHandler(child);
  child->startElement(uri, localName, qualifiedName, attributes);
}

// Called by SaxProjectHandler as it finishes, which is how the closing tag gets here although the
// child was handling events.
void SaxProjectDocHandler::endElement(const SaxString&, const SaxString& localName, const SaxString&)
{
  if (localName.text() != kRoot) fail(L"Unexpected or unknown endElement event", __LINE__);
  if (m_state != 2) fail(L"Unexpected closing raxoProject tag", __LINE__);
  m_state = 3;
}

// ---- root ----

SaxProjectHandler::SaxProjectHandler(Project& project, const PAL::SmartPtr<PAL::EventSocket>& log,
                                     const PAL::SmartPtr<PAL::Progress>& node)
    : XmlParserHandler(log), m_project(project), m_node(node)
{
}

// Accepts major version 1 with minor versions 1 to 4, and only in the project's own namespace.
// Numbers are parsed with the classic locale, so regional settings have no effect.
void SaxProjectHandler::checkRoot(const SaxString& uri, const SaxAttributes& attributes)
{
  if (uri.text() != schemaNamespace(kSchemaProject)) fail(L"Namespace name or version mismatch", __LINE__);
  std::wstring text;
  if (!attributeText(attributes, L"majorVersion", text) || text.empty())
    fail(L"majorVersion attribute missing", __LINE__);
  if (PAL::toUShort(text, 10, std::locale::classic()) != 1) fail(L"Unsupported schema version", __LINE__);
  if (!attributeText(attributes, L"minorVersion", text)) fail(L"minorVersion attribute missing", __LINE__);
  const uint16_t minor = PAL::toUShort(text, 10, std::locale::classic());
  if (minor > 4) fail(L"Unsupported schema version", __LINE__);
  if (minor == 0) fail(L"Deprecated pre-release schema not supported", __LINE__);
  // Needed this early because the byte order goes to the data-source handler when that is
  // constructed, where it governs decoding of the binary preMZ value.
  if (!attributeText(attributes, L"endian", text)) fail(L"endian attribute missing", __LINE__);
  if (text == L"little") {
    m_byteOrder = 1;
  } else if (text == L"big") {
    m_byteOrder = 2;
  } else {
    fail(L"Unknown endian type", __LINE__);
  }
}

void SaxProjectHandler::push(const PAL::SmartPtr<xmlu::SaxHandler>& child, const SaxString& uri,
                             const SaxString& localName, const SaxString& qualifiedName,
                             const SaxAttributes& attributes)
{
  pushHandler(child);
  child->startElement(uri, localName, qualifiedName, attributes);
}

// Odd states lie between sections and even ones inside a section, from 1 after the root tag to 7
// after dataSources. All three sections are therefore required, once each and in order:
// projectStreams right after the root tag finds state 1 instead of 3 and fails.
void SaxProjectHandler::startElement(const SaxString& uri, const SaxString& localName,
                                     const SaxString& qualifiedName, const SaxAttributes& attributes)
{
  const std::wstring& name = localName.text();
  if (name == kRoot) {
    if (m_state != 0) fail(L"Unexpected raxoProject tag", __LINE__);
    checkRoot(uri, attributes);
    m_state = 1;
  } else if (name == L"properties") {
    if (m_state != 1) fail(L"Unexpected properties tag", __LINE__);
    m_state = 2;
    push(PAL::SmartPtr<xmlu::SaxHandler>(new SaxProjectPropsHandler(m_project, log())), uri, localName,
         qualifiedName, attributes);
  } else if (name == L"projectStreams") {
    if (m_state != 3) fail(L"Unexpected projectStreams tag", __LINE__);
    m_state = 4;
    push(PAL::SmartPtr<xmlu::SaxHandler>(new SaxProjectStreamsHandler(m_project, log(), m_node)), uri,
         localName, qualifiedName, attributes);
  } else if (name == L"dataSources") {
    if (m_state != 5) fail(L"Unexpected dataSources tag", __LINE__);
    m_state = 6;
    push(PAL::SmartPtr<xmlu::SaxHandler>(new SaxProjectDsSpecHandler(m_project, m_byteOrder, log())), uri,
         localName, qualifiedName, attributes);
  } else {
    fail(L"Unexpected or unknown startElement event", __LINE__);
  }
}

// A section's closing tag moves the state on by one, from 6 to 7 for dataSources, whose handler
// passes the tag up before popping itself.
void SaxProjectHandler::endElement(const SaxString& uri, const SaxString& localName,
                                   const SaxString& qualifiedName)
{
  const std::wstring& name = localName.text();
  if (name == L"properties") {
    if (m_state != 2) fail(L"Unexpected closing properties tag", __LINE__);
    m_state = 3;
  } else if (name == L"projectStreams") {
    if (m_state != 4) fail(L"Unexpected closing projectStreams tag", __LINE__);
    m_state = 5;
  } else if (name == L"dataSources") {
    if (m_state != 6) fail(L"Unexpected closing dataSources tag", __LINE__);
    m_state = 7;
  } else if (name == kRoot) {
    if (m_state != 7) fail(L"Unexpected closing raxoProject tag", __LINE__);
    m_state = 8;
    // The parent is told while this handler is still in place. Popping comes last, so nothing here
    // runs on a handler that has left the stack.
    parent()->endElement(uri, localName, qualifiedName);
    popHandler();
  } else {
    fail(L"Unexpected or unknown endElement event", __LINE__);
  }
}

}  // namespace raxoeng
