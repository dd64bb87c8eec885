/*
 * Reads one scanGroup element into a ScanGroup, taking each scan by id from the shared pool
 * instead of from the file. m_state enforces the order: scanGroup, then scans, each with at most
 * one adjPreMZ inside. A scan is added to the group when its tag closes, because only then is its
 * precursor m/z settled. The closing scanGroup tag checks the count, then goes on to the parent
 * handler, which waits for it.
 */
#include "eng/sax_pkl_arc_scan_group.h"

#include <locale>

#include "eng/scan.h"
#include "eng/scan_group.h"
#include "eng/scan_pool.h"
#include "eng/xml_schema.h"
#include "pal/assert_failure.h"
#include "pal/base64.h"
#include "pal/number_parse.h"
#include "pal/progress.h"
#include "pal/str_util.h"

namespace raxoeng {

namespace {

using xmlu::SaxAttributes;
using xmlu::SaxString;

const char* const kSource = "sax_pkl_arc_scan_group";

[[noreturn]] void fail(const std::wstring& text, int line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

std::wstring attributeText(const SaxAttributes& attributes, const wchar_t* name)
{
  return PAL::trim(attributes.value(SaxString(std::wstring(name))).text());
}

}  // namespace

PklArcScanGroupHandler::PklArcScanGroupHandler(PAL::SmartPtr<ScanGroup>& slot, const PAL::SmartPtr<ProcOpts>& options,
                                               const PAL::SmartPtr<ScanPool>& pool, int32_t byteOrder, int16_t charge,
                                               const PAL::SmartPtr<PAL::EventSocket>& log, const ProgressPtr& parent)
    : XmlParserHandler(log), m_slot(slot), m_options(options), m_pool(pool), m_byteOrder(byteOrder),
      m_charge(charge), m_parent(parent)
{
}

void PklArcScanGroupHandler::startElement(const SaxString&, const SaxString& localName, const SaxString&,
                                          const SaxAttributes& attributes)
{
  const std::wstring& name = localName.text();
  if (name == L"scanGroup") {
    if (m_state != 0) fail(L"Unexpected scanGroup tag", __LINE__);
    const int32_t id = PAL::toInt(attributeText(attributes, L"id"), 10, std::locale::classic());
    // The slot is filled at the opening tag and the scans are added through it, so the caller's
    // pointer refers to a partly filled group until the element closes.
    m_slot.reset(new ScanGroup(id, m_options));
    // The declared count serves three times: as the number of progress steps, as the limit when a
    // scan opens and as the exact total at the end.
    m_declaredCount = PAL::toUInt(attributeText(attributes, L"count"), 10, std::locale::classic());
    m_node.reset(new PAL::Progress(m_parent, m_declaredCount, 1));
    m_state = 1;
  } else if (name == L"scan") {
    // State 1 is the first scan, state 5 a scan after one that has closed.
    if (m_state != 1 && m_state != 5) fail(L"Unexpected scan tag", __LINE__);
    const int32_t id = PAL::toInt(attributeText(attributes, L"id"), 10, std::locale::classic());
    // With a count of 2, the third scan finds two already added and is refused before the pool is
    // asked for it.
    if (m_slot->scanCount() >= m_declaredCount) fail(L"Too many scans seen for group", __LINE__);
    m_scan = m_pool->scan(id);
    // The scan's own precursor m/z is the default, and stands if no adjPreMZ follows.
    m_precursorMz = m_scan->precursorMz();
    m_state = 2;
  } else if (name == L"adjPreMZ") {
    if (m_state != 2) fail(L"Unexpected adjPreMZ tag", __LINE__);
    const SaxString nil = attributes.value(SaxString(std::wstring(kXsiNamespace)), SaxString(std::wstring(L"nil")));
    m_nil = PAL::trim(nil.text()) == L"true";
    if (!m_nil) startChars();
    m_state = 3;
  } else {
    fail(L"Unexpected or unknown startElement event", __LINE__);
  }
}

void PklArcScanGroupHandler::endElement(const SaxString& uri, const SaxString& localName,
                                        const SaxString& qualifiedName)
{
  const std::wstring& name = localName.text();
  if (name == L"adjPreMZ") {
    if (m_state != 3) fail(L"Unexpected closing adjPreMZ tag", __LINE__);
    // A nil adjPreMZ gives 0.0, which differs from leaving the element out: that keeps the scan's
    // own value.
    m_precursorMz = 0.0;
    if (!m_nil) {
      const std::wstring text = chars().text();
      endChars();
      PAL::base64DecodeDouble(text, m_byteOrder, m_precursorMz, true);
    }
    m_state = 4;
  } else if (name == L"scan") {
    // State 2 means the scan had no adjPreMZ, state 4 that one was read and closed.
    if (m_state != 2 && m_state != 4) fail(L"Unexpected closing scan tag", __LINE__);
    // Each scan gets the same charge, the one given to the constructor.
    m_slot->addScan(m_scan, m_precursorMz, m_charge, EventSocketPtr());
    m_scan.reset();
    m_node->step(1);
    m_state = 5;
  } else if (name == L"scanGroup") {
    // State 5 is reached only after a scan has closed, so a group without scans is refused.
    if (m_state != 5) fail(L"Unexpected closing scanGroup tag", __LINE__);
    if (m_slot->scanCount() != m_declaredCount) fail(L"Scan group count mismatch", __LINE__);
    m_state = 6;
    m_node.reset();  // a finished child node, so that the parent may advance
    parent()->endElement(uri, localName, qualifiedName);
    popHandler();
  } else {
    fail(L"Unexpected or unknown endElement event", __LINE__);
  }
}

}  // namespace raxoeng
