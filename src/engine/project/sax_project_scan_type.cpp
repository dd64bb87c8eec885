/*
 * Reads one "scanType" element into a ScanType. The children come in the order class, msLevel,
 * ionPolarity, the last being optional, and m_state records how far the sequence has got. Their
 * numbers are gathered in members and handed to the target in a single call at the closing tag, so
 * a read that fails inside the element leaves the target as it was.
 */
#include "eng/sax_project_scan_type.h"

#include <locale>

#include "pal/assert_failure.h"
#include "pal/number_parse.h"

namespace raxoeng {

namespace {

const char* const kSource = "sax_project_ds_spec";

[[noreturn]] void fail(const std::wstring& text, int line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

}  // namespace

SaxProjectScanTypeHandler::SaxProjectScanTypeHandler(ScanType& target, const PAL::SmartPtr<PAL::EventSocket>& log)
    : XmlParserHandler(log), m_target(target)
{
}

void SaxProjectScanTypeHandler::startElement(const xmlu::SaxString&, const xmlu::SaxString& localName,
                                             const xmlu::SaxString&, const xmlu::SaxAttributes&)
{
  const std::wstring& name = localName.text();
  if (name == L"scanType") {
    if (m_state != 0) fail(L"Unexpected scanType tag", __LINE__);
    m_state = 1;
    return;
  }
  // A child that may start in state n is open in n + 1 and done in n + 2: msLevel starts in 3, is
  // open in 4 and leaves 5.
  int32_t from = 0;
  if (name == L"class") {
    from = 1;
  } else if (name == L"msLevel") {
    from = 3;
  } else if (name == L"ionPolarity") {
    from = 5;
  } else {
    fail(L"Unexpected or unknown startElement event", __LINE__);
  }
  if (m_state != from) fail(L"Unexpected " + name + L" tag", __LINE__);
  startChars();
  m_state = from + 1;
}

void SaxProjectScanTypeHandler::endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                                           const xmlu::SaxString& qualifiedName)
{
  const std::wstring& name = localName.text();
  const std::locale& classic = std::locale::classic();
  if (name == L"scanType") {
    // State 5 means that ionPolarity was left out, state 7 that it was read. Without it,
    // m_polarity is passed on with the value it already had.
    if (m_state != 5 && m_state != 7) fail(L"Unexpected closing scanType tag", __LINE__);
    m_target.set(m_class, m_msLevel, m_polarity);
    m_state = 8;
    parent()->endElement(uri, localName, qualifiedName);
    popHandler();
    return;
  }
  int32_t open = 0;
  if (name == L"class") {
    open = 2;
  } else if (name == L"msLevel") {
    open = 4;
  } else if (name == L"ionPolarity") {
    open = 6;
  } else {
    fail(L"Unexpected or unknown endElement event", __LINE__);
  }
  if (m_state != open) fail(L"Unexpected closing " + name + L" tag", __LINE__);
  endChars();
  // The open state tells which child has ended, so exactly one of the three members is set.
  const std::wstring text = chars().text();
  if (open == 2) m_class = PAL::toInt(text, 10, classic);
  if (open == 4) m_msLevel = PAL::toShort(text, 10, classic);
  if (open == 6) m_polarity = PAL::toInt(text, 10, classic);
  m_state = open + 1;
}

}  // namespace raxoeng
