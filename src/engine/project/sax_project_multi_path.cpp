#include "eng/sax_project_multi_path.h"

#include <xercesc/sax/SAXParseException.hpp>

#include "pal/assert_failure.h"
#include "pal/percent_decode.h"
#include "pal/str_decode_error.h"
#include "pal/utf8_lenient.h"
#include "xml_utils/writer.h"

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

bool isXmlSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

[[noreturn]] void malformed(int line) { fail(L"Malformed fileNameBytes instruction", line); }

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
    m_target.m_madeFromRealFolder = false;  // until the element says otherwise
    m_state = 1;
  } else if (name == L"relativeWin") {
    if (m_state != 1) fail(L"Unexpected relativeWin tag", __LINE__);
    startChars(kMaxPathCharacters);
    m_state = 2;
  } else if (name == L"fullWin") {
    if (m_state != 3) fail(L"Unexpected fullWin tag", __LINE__);
    m_networkText = networkPath(attributes.value(xmlu::SaxString(std::wstring(L"alt"))));
    m_target.m_network = storedNetworkPath(m_networkText);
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
    m_relativeText = chars().text();
    m_state = 3;
  } else if (name == L"fullWin") {
    if (m_state != 4) fail(L"Unexpected closing fullWin tag", __LINE__);
    endChars();
    m_fullText = chars().text();
    m_target.m_full = storedFullPath(m_fullText);
    // Whether a "\\" of the relative path separates depends on where the full path was recorded.
    m_target.m_relative = storedRelativePath(m_relativeText, m_fullText);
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

void SaxProjectMultiPathHandler::processingInstruction(const xmlu::SaxString& target, const xmlu::SaxString& data)
{
  if (target.text() == kRealFolderInstruction) {
    if (m_state != 5 || m_target.m_madeFromRealFolder) fail(L"Unexpected relativeToRealFolder instruction", __LINE__);
    m_target.m_madeFromRealFolder = true;
    return;
  }
  if (target.text() != kFileNameBytesInstruction) return;
  if (m_state != 5 || m_bytesTaken) fail(L"Unexpected fileNameBytes instruction", __LINE__);
  m_bytesTaken = true;
  takeFileNameBytes(data.text());
}

// Reads `name="value" ...` with the names in the order relativeWin, fullWin, alt (each at most
// once); each value's bytes must give again the text read for that form.
void SaxProjectMultiPathHandler::takeFileNameBytes(const std::wstring& data)
{
  struct Form {
    const wchar_t* name;
    const std::wstring* text;
    PAL::FilePath* target;
  };
  const Form forms[] = {{L"relativeWin", &m_relativeText, &m_target.m_relative},
                        {L"fullWin", &m_fullText, &m_target.m_full},
                        {L"alt", &m_networkText, &m_target.m_network}};
  // A form's bytes take at most 4 bytes a unit of its bounded text, each escaped in 3.
  const std::size_t maxValue = 12 * kMaxPathCharacters;
  std::size_t next = 0;  // the first form that may still come
  std::size_t at = 0;
  // The second form opens with its version (which readers of the first refuse); its forms are
  // read alike. Any other version is malformed.
  while (at < data.size() && isXmlSpace(data[at])) ++at;
  const std::wstring secondForm = kFileNameBytesSecondForm;
  if (data.compare(at, secondForm.size(), secondForm) == 0) {
    at += secondForm.size();
    if (at < data.size() && !isXmlSpace(data[at])) malformed(__LINE__);
  }
  for (;;) {
    while (at < data.size() && isXmlSpace(data[at])) ++at;
    if (at == data.size()) break;
    const std::size_t equals = data.find(L'=', at);
    if (equals == std::wstring::npos) malformed(__LINE__);
    const std::wstring name = data.substr(at, equals - at);
    std::size_t form = next;
    while (form < 3 && name != forms[form].name) ++form;
    if (form == 3) malformed(__LINE__);  // unknown, repeated or out of order
    next = form + 1;
    if (equals + 1 >= data.size() || data[equals + 1] != L'"') malformed(__LINE__);
    const std::size_t begin = equals + 2;
    const std::size_t end = data.find(L'"', begin);
    if (end == std::wstring::npos || end == begin || end - begin > maxValue) malformed(__LINE__);
    std::string escaped;
    escaped.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
      if (data[i] <= 0x20 || data[i] >= 0x7F) malformed(__LINE__);
      escaped.push_back(static_cast<char>(data[i]));
    }
    std::string bytes;
    try {
      bytes = PAL::percentDecode(escaped, false);
    } catch (const PAL::StrDecodeError&) {
      malformed(__LINE__);
    }
    if (bytes.find('\0') != std::string::npos) malformed(__LINE__);
    const std::wstring decoded = PAL::fileNameToWide(bytes);
    if (storedTextReadBack(decoded, form == 2) != *forms[form].text) {
      fail(L"fileNameBytes instruction does not match the path", __LINE__);
    }
    // The bytes read back as the text, so they start as it does and are read in its namespace.
    *forms[form].target = form == 0   ? storedRelativePath(decoded, m_fullText)
                          : form == 1 ? storedFullPath(decoded)
                                      : storedNetworkPath(decoded);
    at = end + 1;
    if (at < data.size() && !isXmlSpace(data[at])) malformed(__LINE__);
  }
  if (next == 0) malformed(__LINE__);  // names no form
}

}  // namespace raxoeng
