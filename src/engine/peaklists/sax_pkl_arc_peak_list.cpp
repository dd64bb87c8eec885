/*
 * Builds a PeakList from one peakList or linkedPeakList element as SAX events arrive, and stores
 * it in the slot the caller passed in. Each of the two handlers is a strict state machine: m_state
 * names the one tag that may come next, and a tag out of order throws. The peakList handler reads
 * preMZ and preCharge itself and hands peakData and scanGroup to child handlers, whose closing
 * tags must come back to its endElement to move the state on. The linked handler reads only ids
 * and a charge, and borrows the rest from a list already held by the target.
 */
#include "eng/sax_pkl_arc_peak_list.h"

#include <locale>

#include "eng/peak.h"
#include "eng/peak_colln.h"
#include "eng/peak_list.h"
#include "eng/pkl_arc_target.h"
#include "eng/sax_pkl_arc_peak_data.h"
#include "eng/sax_pkl_arc_scan_group.h"
#include "eng/scan_group.h"
#include "eng/xml_schema.h"
#include "pal/assert_failure.h"
#include "pal/base64.h"
#include "pal/log_event.h"
#include "pal/message.h"
#include "pal/number_parse.h"
#include "pal/progress.h"
#include "pal/str_util.h"

namespace raxoeng {

namespace {

using xmlu::SaxAttributes;
using xmlu::SaxString;

const char* const kSource = "sax_pkl_arc_peak_list";

[[noreturn]] void fail(const std::wstring& text, int line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

std::wstring attributeText(const SaxAttributes& attributes, const wchar_t* name)
{
  return attributes.value(SaxString(std::wstring(name))).text();
}

// Only the word true, blanks around it ignored, marks an element as nil; with any other text, or
// none, the element is read for its content.
bool isNil(const SaxAttributes& attributes)
{
  const SaxString nil = attributes.value(SaxString(std::wstring(kXsiNamespace)), SaxString(std::wstring(L"nil")));
  return PAL::trim(nil.text()) == L"true";
}

// The classic locale keeps the parse independent of the locale the process runs in.
uint32_t unsignedText(const std::wstring& text)
{
  return PAL::toUInt(PAL::trim(text), 10, std::locale::classic());
}

}  // namespace

// ---- peakList ----------------------------------------------------------------------------

PklArcPeakListHandler::PklArcPeakListHandler(PAL::SmartPtr<PeakList>& slot, const PAL::SmartPtr<ProcOpts>& options,
                                             const PAL::SmartPtr<ScanPool>& pool, int32_t byteOrder,
                                             const PAL::SmartPtr<PAL::EventSocket>& log, const ProgressPtr& parent)
    : XmlParserHandler(log), m_slot(slot), m_options(options), m_pool(pool), m_byteOrder(byteOrder),
      m_parent(parent)
{
}

// The accepted order is peakData, preMZ, preCharge, scanGroup, each exactly once. Opening a tag
// moves m_state to an even value and closing it to an odd one, so a missing, repeated or nested
// tag meets the wrong state and throws.
void PklArcPeakListHandler::startElement(const SaxString& uri, const SaxString& localName,
                                         const SaxString& qualifiedName, const SaxAttributes& attributes)
{
  const std::wstring& name = localName.text();
  if (name == L"peakList") {
    if (m_state != 0) fail(L"Unexpected peakList tag", __LINE__);
    m_id = unsignedText(attributeText(attributes, L"id"));
    // Two steps: one is taken when peakData closes, the other when scanGroup closes.
    m_node.reset(new PAL::Progress(m_parent, 2, 1));
    sendLog(PAL::LogEvent::kDebug2, PAL::Message(0x4C030042).arg(m_id));
    m_state = 1;
  } else if (name == L"peakData") {
    if (m_state != 1) fail(L"Unexpected peakData tag", __LINE__);
    m_state = 2;
    // The start event has already been delivered to this handler, so after the push it is passed
    // on by hand; otherwise the child would never see its own opening tag and attributes.
    PAL::SmartPtr<xmlu::SaxHandler> child(new PklArcPeakDataHandler(m_peaks, m_byteOrder, log(), m_node));
    pushHandler(child);
    child->startElement(uri, localName, qualifiedName, attributes);
  } else if (name == L"preMZ") {
    if (m_state != 3) fail(L"Unexpected preMZ tag", __LINE__);
    m_mzNil = isNil(attributes);
    // Characters are collected only for an element that is not nil. The flag is kept because
    // endElement must make the same choice before it calls chars and endChars.
    if (!m_mzNil) startChars();
    m_state = 4;
  } else if (name == L"preCharge") {
    if (m_state != 5) fail(L"Unexpected preCharge tag", __LINE__);
    m_chargeNil = isNil(attributes);
    if (!m_chargeNil) startChars();
    m_state = 6;
  } else if (name == L"scanGroup") {
    if (m_state != 7) fail(L"Unexpected scanGroup tag", __LINE__);
    // The scan group takes a single charge even when several were read, and kUnknownCharge when
    // preCharge was nil or blank. This is why preCharge has to be closed before scanGroup opens.
    const int16_t charge = m_charges.empty() ? kUnknownCharge : *m_charges.begin();
    m_state = 8;
    PAL::SmartPtr<xmlu::SaxHandler> child(
        new PklArcScanGroupHandler(m_group, m_options, m_pool, m_byteOrder, charge, log(), m_node));
    pushHandler(child);
    child->startElement(uri, localName, qualifiedName, attributes);
  } else {
    fail(L"Unexpected or unknown startElement event", __LINE__);
  }
}

// Splits the collected text at blanks, tabs and line ends and adds each number to m_charges. For
// "2 3" the first pass takes positions 0 to 1 and adds 2; the second starts at position 2, finds
// no further blank, takes the end of the text as its limit and adds 3. Blank text adds nothing,
// and trailing blanks end the loop.
void PklArcPeakListHandler::readCharges()
{
  const std::wstring text = chars().text();
  endChars();
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t begin = text.find_first_not_of(L" \t\r\n", pos);
    if (begin == std::wstring::npos) break;
    std::size_t end = text.find_first_of(L" \t\r\n", begin);
    if (end == std::wstring::npos) end = text.size();
    const int16_t charge = PAL::toShort(text.substr(begin, end - begin), 10, std::locale::classic());
    Peak::checkCharge(charge);  // precursor charges obey the rule of peak charges
    m_charges.insert(charge);
    pos = end;
  }
}

void PklArcPeakListHandler::endElement(const SaxString& uri, const SaxString& localName,
                                       const SaxString& qualifiedName)
{
  const std::wstring& name = localName.text();
  if (name == L"peakData") {
    if (m_state != 2) fail(L"Unexpected closing peakData tag", __LINE__);
    m_node->step(1);
    m_state = 3;
  } else if (name == L"preMZ") {
    if (m_state != 4) fail(L"Unexpected closing preMZ tag", __LINE__);
    // A nil preMZ leaves m_precursorMz at the value it had before.
    if (!m_mzNil) {
      const std::wstring text = chars().text();
      endChars();
      PAL::base64DecodeDouble(text, m_byteOrder, m_precursorMz, true);
    }
    m_state = 5;
  } else if (name == L"preCharge") {
    if (m_state != 6) fail(L"Unexpected closing preCharge tag", __LINE__);
    if (!m_chargeNil) readCharges();
    m_state = 7;
  } else if (name == L"scanGroup") {
    if (m_state != 8) fail(L"Unexpected closing scanGroup tag", __LINE__);
    m_node->step(1);
    m_state = 9;
  } else if (name == L"peakList") {
    if (m_state != 9) fail(L"Unexpected closing peakList tag", __LINE__);
    // The list can only be built here, since its constructor needs the scan group, the peaks, the
    // m/z and the charges together.
    PAL::SmartPtr<PeakList> list(new PeakList(m_pool, m_group, m_peaks, m_precursorMz, m_charges));
    list->setId(m_id);
    // The slot is set once the list has its id, and before the parent is told of the closing tag,
    // so the parent finds it filled.
    m_slot = list;
    m_node.reset();  // a finished child node, so that the parent may advance
    m_state = 10;
    parent()->endElement(uri, localName, qualifiedName);
    // Popping comes last: no member of this handler is used after it.
    popHandler();
  } else {
    fail(L"Unexpected or unknown endElement event", __LINE__);
  }
}

// ---- linkedPeakList ----------------------------------------------------------------------

PklArcLinkedListHandler::PklArcLinkedListHandler(PAL::SmartPtr<PeakList>& slot, const PklArcTarget* target,
                                                 const PAL::SmartPtr<PAL::EventSocket>& log)
    : XmlParserHandler(log), m_slot(slot), m_target(target)
{
}

void PklArcLinkedListHandler::startElement(const SaxString&, const SaxString& localName, const SaxString&,
                                           const SaxAttributes& attributes)
{
  const std::wstring& name = localName.text();
  if (name == L"linkedPeakList") {
    if (m_state != 0) fail(L"Unexpected linkedPeakList tag", __LINE__);
    m_id = unsignedText(attributeText(attributes, L"id"));
    // Only the id of the base list is kept here; the list itself is looked up when the element
    // closes.
    m_baseId = unsignedText(attributeText(attributes, L"with"));
    sendLog(PAL::LogEvent::kDebug2, PAL::Message(0x4C030043).arg(m_id));
    m_state = 1;
  } else if (name == L"preCharge") {
    if (m_state != 1) fail(L"Unexpected preCharge tag", __LINE__);
    startChars();
    m_state = 2;
  } else if (name == L"scanGroupId") {
    if (m_state != 3) fail(L"Unexpected scanGroupId tag", __LINE__);
    startChars();
    m_state = 4;
  } else {
    fail(L"Unexpected or unknown startElement event", __LINE__);
  }
}

void PklArcLinkedListHandler::endElement(const SaxString& uri, const SaxString& localName,
                                         const SaxString& qualifiedName)
{
  const std::wstring& name = localName.text();
  if (name == L"preCharge") {
    if (m_state != 2) fail(L"Unexpected closing preCharge tag", __LINE__);
    const std::wstring text = chars().text();
    endChars();
    // Exactly one charge is expected here, so the whole trimmed text is parsed as one number,
    // unlike the blank-separated charges of a peakList.
    m_charge = PAL::toShort(PAL::trim(text), 10, std::locale::classic());
    Peak::checkCharge(m_charge);
    m_state = 3;
  } else if (name == L"scanGroupId") {
    if (m_state != 4) fail(L"Unexpected closing scanGroupId tag", __LINE__);
    const std::wstring text = chars().text();
    endChars();
    m_scanGroupId = unsignedText(text);
    m_state = 5;
  } else if (name == L"linkedPeakList") {
    if (m_state != 5) fail(L"Unexpected closing linkedPeakList tag", __LINE__);
    // The base is found by id in m_target, so it must have been added there before this element
    // closes.
    const PAL::SmartPtr<PeakList> base = m_target->byId(m_baseId);
    // The new group is derived from the base's scan group but carries the id and charge read here,
    // and the new list is then made from the base and that group. That is why the element needs no
    // peaks or scans of its own.
    PAL::SmartPtr<ScanGroup> group(
        new ScanGroup(base->scanGroup(), static_cast<int32_t>(m_scanGroupId), m_charge));
    PAL::SmartPtr<PeakList> list(new PeakList(base, group));
    list->setId(m_id);
    m_slot = list;
    m_state = 6;
    parent()->endElement(uri, localName, qualifiedName);
    popHandler();
  } else {
    fail(L"Unexpected or unknown endElement event", __LINE__);
  }
}

}  // namespace raxoeng
