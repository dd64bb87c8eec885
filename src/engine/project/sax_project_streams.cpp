/*
 * Reads the "projectStreams" list and adds one stream mapping to the Project for each
 * "projectStream" in it. The outer tags are handled by name, the leaf children through the kLeaves
 * table, and m_state ties both together: 1 between streams, 2 to 8 inside one, 9 at the end. The
 * leaf values wait in members until their stream closes. The declared count bounds the list and
 * sizes the progress node.
 */
#include "eng/sax_project_streams.h"

#include <locale>

#include "eng/project.h"
#include "pal/assert_failure.h"
#include "pal/log_event.h"
#include "pal/message.h"
#include "pal/number_parse.h"

namespace raxoeng {

namespace {

const char* const kSource = "sax_project_streams";

// Has to be noreturn in effect as well as in name: callers dereference the leaf right after the
// null check that ends here.
[[noreturn]] void fail(const std::wstring& text, int line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

std::wstring attributeText(const xmlu::SaxAttributes& attributes, const wchar_t* name)
{
  return attributes.value(xmlu::SaxString(std::wstring(name))).text();
}

// The leaf children of "projectStream": the state in which each may start (it ends in the
// next state and leaves the one after).
struct Leaf {
  const wchar_t* name;
  int32_t startState;
};

// The start states are two apart so that each leaf's end state is the next one's start: streamType
// runs 2, 3, 4, then segmentNum 4, 5, 6, then name 6, 7, 8. A new leaf also moves the state 8
// tested at the closing projectStream tag.
const Leaf kLeaves[] = {{L"streamType", 2}, {L"segmentNum", 4}, {L"name", 6}};

const Leaf* findLeaf(const std::wstring& name)
{
  for (const Leaf& leaf : kLeaves) {
    if (name == leaf.name) return &leaf;
  }
  return nullptr;
}

}  // namespace

SaxProjectStreamsHandler::SaxProjectStreamsHandler(Project& project, const PAL::SmartPtr<PAL::EventSocket>& log,
                                                   const PAL::SmartPtr<PAL::Progress>& node)
    : XmlParserHandler(log), m_project(project), m_parentNode(node)
{
}

void SaxProjectStreamsHandler::startElement(const xmlu::SaxString&, const xmlu::SaxString& localName,
                                            const xmlu::SaxString&, const xmlu::SaxAttributes& attributes)
{
  const std::wstring& name = localName.text();
  if (name == L"projectStreams") {
    if (m_state != 0) fail(L"Unexpected projectStreams tag", __LINE__);
    m_expected = PAL::toUInt(attributeText(attributes, L"count"), 10, std::locale::classic());
    m_node.reset(new PAL::Progress(m_parentNode, m_expected, 1));
    m_state = 1;
    return;
  }
  if (name == L"projectStream") {
    if (m_state != 1) fail(L"Unexpected projectStream tag", __LINE__);
    const uint32_t id = PAL::toUInt(attributeText(attributes, L"id"), 10, std::locale::classic());
    sendLog(PAL::LogEvent::kDebug2, PAL::Message(0x4C030052).arg(id));
    // With a count of 2, m_read is 2 when a third stream opens, so it is refused before any of its
    // content is read.
    if (m_read >= m_expected) fail(L"Too many stream tags", __LINE__);
    m_state = 2;
    return;
  }
  const Leaf* leaf = findLeaf(name);
  if (leaf == nullptr) fail(L"Unexpected or unknown startElement event", __LINE__);
  if (m_state != leaf->startState) fail(std::wstring(L"Unexpected ") + leaf->name + L" tag", __LINE__);
  startChars();
  m_state = leaf->startState + 1;
}

void SaxProjectStreamsHandler::endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                                          const xmlu::SaxString& qualifiedName)
{
  const std::wstring& name = localName.text();
  if (name == L"projectStream") {
    if (m_state != 8) fail(L"Unexpected closing projectStream tag", __LINE__);
    // State 8 is reached only through all three leaves, so none of these values is left over from
    // the previous stream.
    m_project.addStreamMapping(m_type, m_segment, m_name);
    ++m_read;
    m_node->step(1);
    m_state = 1;
    return;
  }
  if (name == L"projectStreams") {
    if (m_state != 1) fail(L"Unexpected closing projectStreams tag", __LINE__);
    m_state = 9;
    // Too many streams were refused as they opened, so this catches a list that is too short. An
    // empty list with count 0 passes.
    if (m_read != m_expected) fail(L"Stream count mismatch", __LINE__);
    m_node.reset();
    parent()->endElement(uri, localName, qualifiedName);
    popHandler();
    return;
  }
  const Leaf* leaf = findLeaf(name);
  if (leaf == nullptr) fail(L"Unexpected or unknown endElement event", __LINE__);
  if (m_state != leaf->startState + 1) fail(std::wstring(L"Unexpected closing ") + leaf->name + L" tag", __LINE__);
  endChars();
  const std::wstring text = chars().text();
  if (leaf->startState == 2) m_type = PAL::toInt(text, 10, std::locale::classic());
  if (leaf->startState == 4) m_segment = PAL::toUInt(text, 10, std::locale::classic());
  // The name is kept exactly as collected, without trimming.
  if (leaf->startState == 6) m_name = text;
  m_state = leaf->startState + 2;
}

}  // namespace raxoeng
