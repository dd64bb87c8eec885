#include "eng/sax_project_multi_path.h"

#include <xercesc/sax/SAXParseException.hpp>

#include "pal/assert_failure.h"

namespace raxoeng {

namespace {

const char* const kSource = "sax_project_multi_path";
// No file system takes a longer path (the longest extended Windows path, in UTF-16 units; a
// POSIX path is at most 4096 bytes): a longer text ends the read as soon as it passes this.
const std::size_t kMaxPathCharacters = 32767;

[[noreturn]] void fail(const std::wstring& text, int line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

// The network form of a path, bounded as the paths' texts are.
std::wstring networkPath(const xmlu::SaxString& alt)
{
  if (alt.text().size() > kMaxPathCharacters) {
    static const XMLCh kText[] = u"Path too long";
    throw xercesc::SAXParseException(kText, nullptr, nullptr, 0, 0);
  }
  return alt.text();
}

}  // namespace

SaxProjectMultiPathHandler::SaxProjectMultiPathHandler(const std::wstring& elementName,
                                                       MultiPath& target,
                                                       const PAL::SmartPtr<PAL::EventSocket>& log)
    : XmlParserHandler(log), m_elementName(elementName), m_target(target)
{
}

void SaxProjectMultiPathHandler::startElement(const xmlu::SaxString&, const xmlu::SaxString& localName,
                                              const xmlu::SaxString&, const xmlu::SaxAttributes& attributes)
{
  const std::wstring& name = localName.text();
  if (name == m_elementName) {
    if (m_state != 0) fail(L"Unexpected " + m_elementName + L" tag", __LINE__);
    m_state = 1;
  } else if (name == L"relativeWin") {
    if (m_state != 1) fail(L"Unexpected relativeWin tag", __LINE__);
    startChars(kMaxPathCharacters);
    m_state = 2;
  } else if (name == L"fullWin") {
    if (m_state != 3) fail(L"Unexpected fullWin tag", __LINE__);
    m_target.m_network = storedNetworkPath(networkPath(attributes.value(xmlu::SaxString(std::wstring(L"alt")))));
    startChars(kMaxPathCharacters);
    m_state = 4;
  } else {
    fail(L"Unexpected or unknown startElement event", __LINE__);
  }
}

void SaxProjectMultiPathHandler::endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                                            const xmlu::SaxString& qualifiedName)
{
  const std::wstring& name = localName.text();
  if (name == L"relativeWin") {
    if (m_state != 2) fail(L"Unexpected closing relativeWin tag", __LINE__);
    endChars();
    m_target.m_relative = storedRelativePath(chars().text());
    m_state = 3;
  } else if (name == L"fullWin") {
    if (m_state != 4) fail(L"Unexpected closing fullWin tag", __LINE__);
    endChars();
    m_target.m_full = storedFullPath(chars().text());
    m_state = 5;
  } else if (name == m_elementName) {
    if (m_state != 5) fail(L"Unexpected closing " + m_elementName + L" tag", __LINE__);
    m_state = 6;
    parent()->endElement(uri, localName, qualifiedName);
    popHandler();
  } else {
    fail(L"Unexpected or unknown endElement event", __LINE__);
  }
}

}  // namespace raxoeng
