/*
 * Rebuilds a collection of search status records from an XML stream with three handlers stacked on
 * one another. The document handler pushes the stream handler at the root tag, and that one pushes
 * an item handler for each "searchStatus"; each new handler is given its own opening tag again. On
 * its closing tag a handler calls the parent's endElement and pops itself, which lets the parent's
 * state move on. The item handler fills the record through the stream handler's m_current, and the
 * stream handler then puts it into the target. Each handler keeps its own m_state, and an event
 * out of order raises an AssertFailure.
 */
#include "eng/sax_search_status.h"

#include <locale>

#include "eng/search_status_colln.h"
#include "eng/xml_schema.h"
#include "pal/assert_failure.h"
#include "pal/log_event.h"
#include "pal/message.h"
#include "pal/number_parse.h"
#include "pal/str_util.h"

namespace raxoeng {

namespace {

using xmlu::SaxAttributes;
using xmlu::SaxString;

const char* const kSource = "sax_search_status";
const wchar_t* const kRoot = L"raxoParvexSearchStatusStream";

[[noreturn]] void fail(const std::wstring& text, int line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

std::wstring attributeText(const SaxAttributes& attributes, const wchar_t* name)
{
  return attributes.value(SaxString(std::wstring(name))).text();
}

// The text children of "searchStatus": the state in which each may start (it ends in the
// next state and leaves the one after).
struct TextChild {
  const wchar_t* name;
  int32_t startState;
};

// submitTime is missing here because it may be nil and is handled by name. It fills the gap in the
// states: server leaves 7, submitTime runs from 7 through 8 to 9, and resultsFile starts in 9.
const TextChild kTextChildren[] = {
    {L"taskId", 1}, {L"title", 3}, {L"server", 5}, {L"resultsFile", 9},
    {L"statusMsg", 11}, {L"error", 13},
};

// The result points into the static table, so it stays valid; null means that the name is no plain
// text child.
const TextChild* findTextChild(const std::wstring& name)
{
  for (const TextChild& child : kTextChildren) {
    if (name == child.name) return &child;
  }
  return nullptr;
}

}  // namespace

// ---- document ----------------------------------------------------------------------------

SaxSearchStatusDocHandler::SaxSearchStatusDocHandler(ParvexSearchStatusColln* target,
                                                     const PAL::SmartPtr<PAL::EventSocket>& log,
                                                     const PAL::SmartPtr<PAL::Progress>& root)
    : XmlParserHandler(log), m_target(target), m_root(root)
{
}

void SaxSearchStatusDocHandler::startDocument()
{
  if (m_state != 0) fail(L"Unexpected startDocument event", __LINE__);
  m_state = 1;
}

// State 3 is set by the closing root tag, so a document whose root was never closed does not end
// normally.
void SaxSearchStatusDocHandler::endDocument()
{
  if (m_state != 3) fail(L"Unexpected endDocument event", __LINE__);
  m_state = 4;
}

void SaxSearchStatusDocHandler::startElement(const SaxString& uri, const SaxString& localName,
                                             const SaxString& qualifiedName,
                                             const SaxAttributes& attributes)
{
  if (localName.text() != kRoot) fail(L"Unexpected or unknown startElement event", __LINE__);
  if (m_state != 1) fail(L"Unexpected raxoParvexSearchStatusStream tag", __LINE__);
  m_state = 2;
  PAL::SmartPtr<xmlu::SaxHandler> child(new SaxSearchStatusStreamHandler(m_target, log(), m_root));
  // The child must be on the stack before it gets the root tag, since that call may itself lead to
  // further handlers being used. The tag is passed on by hand because the parser has already
  // delivered it here.
  pushHandler(child);
  child->startElement(uri, localName, qualifiedName, attributes);
}

// Reached through the stream handler's call on its parent, not straight from the parser: the
// stream handler is on top while the root is open.
void SaxSearchStatusDocHandler::endElement(const SaxString&, const SaxString& localName,
                                           const SaxString&)
{
  if (localName.text() != kRoot) fail(L"Unexpected or unknown endElement event", __LINE__);
  if (m_state != 2) fail(L"Unexpected closing raxoParvexSearchStatusStream tag", __LINE__);
  m_state = 3;
}

// ---- stream ------------------------------------------------------------------------------

SaxSearchStatusStreamHandler::SaxSearchStatusStreamHandler(
    ParvexSearchStatusColln* target, const PAL::SmartPtr<PAL::EventSocket>& log,
    const PAL::SmartPtr<PAL::Progress>& root)
    : XmlParserHandler(log), m_target(target), m_root(root)
{
}

// The namespace is compared first, then version 1.0 is required exactly. Testing for empty text
// before parsing gives a missing attribute its own message instead of a number error.
void SaxSearchStatusStreamHandler::checkVersion(const SaxString& uri,
                                                const SaxAttributes& attributes)
{
  if (uri.text() != schemaNamespace(kSchemaSearchStatus)) {
    fail(L"Namespace name or version mismatch", __LINE__);
  }
  const std::wstring major = attributeText(attributes, L"majorVersion");
  if (major.empty()) fail(L"majorVersion attribute missing", __LINE__);
  if (PAL::toUShort(major, 10, std::locale::classic()) != 1) {
    fail(L"Unsupported schema version", __LINE__);
  }
  const std::wstring minor = attributeText(attributes, L"minorVersion");
  if (minor.empty()) fail(L"minorVersion attribute missing", __LINE__);
  if (PAL::toUShort(minor, 10, std::locale::classic()) != 0) {
    fail(L"Unsupported schema version", __LINE__);
  }
}

void SaxSearchStatusStreamHandler::startElement(const SaxString& uri, const SaxString& localName,
                                                const SaxString& qualifiedName,
                                                const SaxAttributes& attributes)
{
  const std::wstring& name = localName.text();
  if (name == kRoot) {
    if (m_state != 0) fail(L"Unexpected raxoParvexSearchStatusStream tag", __LINE__);
    checkVersion(uri, attributes);
    m_state = 1;
  } else if (name == L"searchStatusList") {
    if (m_state != 1) fail(L"Unexpected searchStatusList tag", __LINE__);
    // The declared count is both the limit for the records and the number of steps of the progress
    // node.
    m_expected = PAL::toUInt(attributeText(attributes, L"count"), 10, std::locale::classic());
    m_node.reset(new PAL::Progress(m_root, m_expected, 1));
    m_state = 2;
  } else if (name == L"searchStatus") {
    if (m_state != 2) fail(L"Unexpected searchStatus tag", __LINE__);
    // The target's own count serves as the number of records read, so the target must be empty
    // when the read begins; loadFromStream passes a new collection.
    if (m_target->count() >= m_expected) fail(L"Too many search status items", __LINE__);
    m_state = 3;
    // The item handler works on m_current itself, which is how the finished record gets back here.
    PAL::SmartPtr<xmlu::SaxHandler> child(new SaxSearchStatusItemHandler(m_current, log()));
    pushHandler(child);
    child->startElement(uri, localName, qualifiedName, attributes);
  } else {
    fail(L"Unexpected or unknown startElement event", __LINE__);
  }
}

void SaxSearchStatusStreamHandler::endElement(const SaxString& uri, const SaxString& localName,
                                              const SaxString& qualifiedName)
{
  const std::wstring& name = localName.text();
  if (name == L"searchStatus") {
    if (m_state != 3) fail(L"Unexpected closing searchStatus tag", __LINE__);
    // Keeps the id from the stream and throws if an earlier record already has it. By now the item
    // handler has passed on the closing tag, so the record has all its fields.
    m_target->insertWithId(m_current);
    // Drops this handler's hold on the record; the next item handler puts a new one here.
    m_current.reset();
    if (m_node) m_node->step(1);
    m_state = 2;
  } else if (name == L"searchStatusList") {
    if (m_state != 2) fail(L"Unexpected closing searchStatusList tag", __LINE__);
    // Catches a list shorter than declared. With a count of 3 and two records, the limit at the
    // opening tags never applies and the difference shows only here.
    if (m_target->count() != m_expected) fail(L"Search status count mismatch", __LINE__);
    m_state = 4;
  } else if (name == kRoot) {
    if (m_state != 4) fail(L"Unexpected closing raxoParvexSearchStatusStream tag", __LINE__);
    m_state = 5;
    // The progress node is released before the parent learns that the stream is complete.
    m_node.reset();
    parent()->endElement(uri, localName, qualifiedName);
    popHandler();
  } else {
    fail(L"Unexpected or unknown endElement event", __LINE__);
  }
}

// ---- one record --------------------------------------------------------------------------

SaxSearchStatusItemHandler::SaxSearchStatusItemHandler(PAL::SmartPtr<ParvexSearchStatus>& current,
                                                       const PAL::SmartPtr<PAL::EventSocket>& log)
    : XmlParserHandler(log), m_current(current)
{
}

void SaxSearchStatusItemHandler::startElement(const SaxString&, const SaxString& localName,
                                              const SaxString&, const SaxAttributes& attributes)
{
  const std::wstring& name = localName.text();
  if (name == L"searchStatus") {
    if (m_state != 0) fail(L"Unexpected searchStatus tag", __LINE__);
    const uint32_t id = PAL::toUInt(attributeText(attributes, L"id"), 10, std::locale::classic());
    // Id 0 is what a record has while no collection has numbered it, so it cannot stand for a
    // stored one.
    if (id == 0) fail(L"Invalid status ID", __LINE__);
    sendLog(PAL::LogEvent::kDebug2, PAL::Message(0x4C03004D).arg(id));
    m_current.reset(new ParvexSearchStatus(id));
    m_state = 1;
    return;
  }
  if (name == L"submitTime") {
    if (m_state != 7) fail(L"Unexpected submitTime tag", __LINE__);
    // Looked up by namespace and local name, so the prefix used in the document does not matter.
    const SaxString nil = attributes.value(SaxString(std::wstring(kXsiNamespace)),
                                           SaxString(std::wstring(L"nil")));
    m_nil = PAL::trim(nil.text()) == L"true";
    // A nil element collects no text, and endElement must then skip endChars in the same way.
    // m_nil carries that choice from the opening tag to the closing one.
    if (!m_nil) startChars();
    m_state = 8;
    return;
  }
  const TextChild* child = findTextChild(name);
  if (child == nullptr) fail(L"Unexpected or unknown startElement event", __LINE__);
  if (m_state != child->startState) fail(std::wstring(L"Unexpected ") + child->name + L" tag", __LINE__);
  startChars();
  m_state = child->startState + 1;
}

void SaxSearchStatusItemHandler::endElement(const SaxString& uri, const SaxString& localName,
                                            const SaxString& qualifiedName)
{
  const std::wstring& name = localName.text();
  if (name == L"searchStatus") {
    // State 15 follows "error", the last child, so a record lacking any child is refused here or
    // at the next child's tag.
    if (m_state != 15) fail(L"Unexpected closing searchStatus tag", __LINE__);
    m_state = 16;
    parent()->endElement(uri, localName, qualifiedName);
    popHandler();
    return;
  }
  if (name == L"submitTime") {
    if (m_state != 8) fail(L"Unexpected closing submitTime tag", __LINE__);
    // For a nil time the record keeps the submit time it was built with. Empty text without the
    // nil mark is an error, so that the two cases stay distinct.
    if (!m_nil) {
      endChars();
      const std::wstring text = PAL::trim(chars().text());
      if (text.empty()) fail(L"Empty submitTime without nil attr", __LINE__);
      m_current->setSubmitTime(text);
    }
    m_state = 9;
    return;
  }
  const TextChild* child = findTextChild(name);
  if (child == nullptr) fail(L"Unexpected or unknown endElement event", __LINE__);
  if (m_state != child->startState + 1) {
    fail(std::wstring(L"Unexpected closing ") + child->name + L" tag", __LINE__);
  }
  endChars();
  // Outer white space is dropped from every text child, so padding around a title or a server name
  // does not survive a load.
  const std::wstring text = PAL::trim(chars().text());
  if (name == L"taskId") m_current->setTaskId(text);
  if (name == L"title") m_current->setTitle(text);
  if (name == L"server") m_current->setServer(text);
  if (name == L"resultsFile") m_current->setResultsFile(text);
  if (name == L"statusMsg") m_current->setStatusMsg(text);
  if (name == L"error") m_current->setErrorCode(PAL::toInt(text, 10, std::locale::classic()));
  m_state = child->startState + 2;
}

}  // namespace raxoeng
