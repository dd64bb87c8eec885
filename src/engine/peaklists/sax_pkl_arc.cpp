/*
 * Reads the frame of a peak list archive as two SAX handlers, each a state machine that throws on
 * an element out of order. PklArcDocHandler accepts the document and its root tag, then pushes
 * PklArcHandler, which checks the root and pushes a further handler for the options and for each
 * list. Every child gets the start event that created it, and closing tags come back to the
 * parent, which moves its state on. Finished lists go to the target one by one, so after an error
 * the target may hold the earlier ones.
 */
#include "eng/sax_pkl_arc.h"

#include <locale>

#include "eng/peak_list.h"
#include "eng/pkl_arc_target.h"
#include "eng/proc_opts.h"
#include "eng/sax_pkl_arc_peak_list.h"
#include "eng/sax_proc_opts.h"
#include "eng/scan_pool.h"
#include "eng/xml_schema.h"
#include "pal/assert_failure.h"
#include "pal/number_parse.h"
#include "pal/progress.h"

namespace raxoeng {

namespace {

using xmlu::SaxAttributes;
using xmlu::SaxString;

const char* const kSource = "sax_pkl_arc";
const wchar_t* const kRoot = L"peakListArchive";

[[noreturn]] void fail(const std::wstring& text, int line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

std::wstring attributeText(const SaxAttributes& attributes, const wchar_t* name)
{
  return attributes.value(SaxString(std::wstring(name))).text();
}

}  // namespace

// ---- document ----------------------------------------------------------------------------

PklArcDocHandler::PklArcDocHandler(PklArcTarget* target, const FirstScanPool& firstScanPool,
                                   const PAL::SmartPtr<PAL::EventSocket>& log, const ProgressPtr& root)
    : XmlParserHandler(log), m_target(target), m_firstScanPool(firstScanPool), m_root(root)
{
}

// The states run 0 new, 1 document open, 2 root open, 3 root closed, 4 document ended, and each
// event is valid in one of them only.
void PklArcDocHandler::startDocument()
{
  if (m_state != 0) fail(L"Unexpected startDocument event", __LINE__);
  m_state = 1;
}

void PklArcDocHandler::endDocument()
{
  if (m_state != 3) fail(L"Unexpected endDocument event", __LINE__);
  m_state = 4;
}

void PklArcDocHandler::startElement(const SaxString& uri, const SaxString& localName,
                                    const SaxString& qualifiedName, const SaxAttributes& attributes)
{
  if (localName.text() != kRoot) fail(L"Unexpected or unknown startElement event", __LINE__);
  if (m_state != 1) fail(L"Unexpected peakListArchive tag", __LINE__);
  m_state = 2;
  PAL::SmartPtr<xmlu::SaxHandler> child(new PklArcHandler(m_target, m_firstScanPool, log(), m_root));
  pushHandler(child);
  // The parser has already delivered this start tag, so it is passed on by hand; the root handler
  // needs its attributes.
  child->startElement(uri, localName, qualifiedName, attributes);
}

// PklArcHandler calls this when it meets the closing root tag, just before it takes itself off the
// stack.
void PklArcDocHandler::endElement(const SaxString&, const SaxString& localName, const SaxString&)
{
  if (localName.text() != kRoot) fail(L"Unexpected or unknown endElement event", __LINE__);
  if (m_state != 2) fail(L"Unexpected closing peakListArchive tag", __LINE__);
  m_state = 3;
}

// ---- root --------------------------------------------------------------------------------

PklArcHandler::PklArcHandler(PklArcTarget* target, const FirstScanPool& firstScanPool,
                             const PAL::SmartPtr<PAL::EventSocket>& log, const ProgressPtr& root)
    : XmlParserHandler(log), m_target(target), m_root(root), m_pool(firstScanPool()),
      m_options(new ProcOpts())
{
}

// Checks the root before anything below it is read. Namespace and major version must match
// exactly, and of the minor versions only 2 and 3 pass. The byte order found here is handed to
// every peakList handler, so it must be known before the first list.
void PklArcHandler::checkRoot(const SaxString& uri, const SaxAttributes& attributes)
{
  if (uri.text() != schemaNamespace(kSchemaPklArchive)) fail(L"Namespace name or version mismatch", __LINE__);
  const std::wstring major = attributeText(attributes, L"majorVersion");
  if (major.empty()) fail(L"majorVersion attribute missing", __LINE__);
  if (PAL::toUShort(major, 10, std::locale::classic()) != 1) fail(L"Unsupported schema version", __LINE__);
  const std::wstring minorText = attributeText(attributes, L"minorVersion");
  if (minorText.empty()) fail(L"minorVersion attribute missing", __LINE__);
  const uint16_t minor = PAL::toUShort(minorText, 10, std::locale::classic());
  if (minor >= 4) fail(L"Unsupported schema version", __LINE__);
  if (minor <= 1) fail(L"Deprecated pre-release schema not supported", __LINE__);
  const std::wstring endian = attributeText(attributes, L"endian");
  if (endian.empty()) fail(L"endian attribute missing", __LINE__);
  if (endian == L"little") {
    m_byteOrder = 1;
  } else if (endian == L"big") {
    m_byteOrder = 2;
  } else {
    fail(L"Unknown endian type", __LINE__);
  }
}

// Runs before the child handler is made, so a surplus list is refused at its start tag. With a
// count of 2, the third list throws while the target holds 2.
void PklArcHandler::requireRoomForList()
{
  if (m_target->count() >= m_declaredCount) fail(L"Too many peak lists", __LINE__);
}

// The child handler has filled m_list through the reference it was given. The slot is cleared
// after the hand-over so that the next list starts empty, and state 4 lets another list or the end
// of peakLists follow.
void PklArcHandler::takeList()
{
  m_target->add(m_list);
  m_list.reset();
  if (m_listsNode) m_listsNode->step(1);
  m_state = 4;
}

// The states run 0 new, 1 root open, 2 in the options, 3 options closed, 4 between lists, 5 in a
// list, 6 in a linked list, 7 lists closed, 8 root closed. An archive with one full and one linked
// list passes through 0, 1, 2, 3, 4, 5, 4, 6, 4, 7, 8.
void PklArcHandler::startElement(const SaxString& uri, const SaxString& localName,
                                 const SaxString& qualifiedName, const SaxAttributes& attributes)
{
  const std::wstring& name = localName.text();
  PAL::SmartPtr<xmlu::SaxHandler> child;
  if (name == kRoot) {
    if (m_state != 0) fail(L"Unexpected peakListArchive tag", __LINE__);
    checkRoot(uri, attributes);
    m_state = 1;
    // The root and peakLists are handled by this object itself, so both return before the push
    // below.
    return;
  }
  if (name == L"processingOptions") {
    if (m_state != 1) fail(L"Unexpected processingOptions tag", __LINE__);
    child.reset(new ProcOptsHandler(m_options.get(), log()));
    m_state = 2;
  } else if (name == L"peakLists") {
    if (m_state != 3) fail(L"Unexpected peakLists tag", __LINE__);
    m_declaredCount = PAL::toUInt(attributeText(attributes, L"count"), 10, std::locale::classic());
    m_listsNode.reset(new PAL::Progress(m_root, m_declaredCount, 1));
    m_state = 4;
    return;
  } else if (name == L"peakList") {
    if (m_state != 4) fail(L"Unexpected peakList tag", __LINE__);
    requireRoomForList();
    child.reset(new PklArcPeakListHandler(m_list, m_options, m_pool, m_byteOrder, log(), m_listsNode));
    m_state = 5;
  } else if (name == L"linkedPeakList") {
    if (m_state != 4) fail(L"Unexpected linkedPeakList tag", __LINE__);
    requireRoomForList();
    // This handler gets the target because a linked list refers to another list by id.
    child.reset(new PklArcLinkedListHandler(m_list, m_target, log()));
    m_state = 6;
  } else {
    fail(L"Unexpected or unknown startElement event", __LINE__);
  }
  pushHandler(child);
  child->startElement(uri, localName, qualifiedName, attributes);
}

void PklArcHandler::endElement(const SaxString& uri, const SaxString& localName,
                               const SaxString& qualifiedName)
{
  const std::wstring& name = localName.text();
  if (name == L"processingOptions") {
    if (m_state != 2) fail(L"Unexpected closing processingOptions tag", __LINE__);
    // The options go to the target only at their closing tag, once their handler is done, and so
    // before the first list is added.
    m_target->setProcOpts(*m_options);
    m_state = 3;
  } else if (name == L"peakList") {
    if (m_state != 5) fail(L"Unexpected closing peakList tag", __LINE__);
    takeList();
  } else if (name == L"linkedPeakList") {
    if (m_state != 6) fail(L"Unexpected closing linkedPeakList tag", __LINE__);
    takeList();
  } else if (name == L"peakLists") {
    if (m_state != 4) fail(L"Unexpected closing peakLists tag", __LINE__);
    // Catches an archive with too few lists; too many are already refused by requireRoomForList.
    if (m_target->count() != m_declaredCount) fail(L"Peak list count mismatch", __LINE__);
    m_listsNode.reset();
    m_state = 7;
  } else if (name == kRoot) {
    if (m_state != 7) fail(L"Unexpected closing peakListArchive tag", __LINE__);
    m_state = 8;
    // The parent hears of the closing tag first, since popHandler takes this handler off the stack
    // and so must be its last act.
    parent()->endElement(uri, localName, qualifiedName);
    popHandler();
  } else {
    fail(L"Unexpected or unknown endElement event", __LINE__);
  }
}

}  // namespace raxoeng
