/*
 * Builds XML text in m_buffer, sends it to the stream as UTF-8 and formats numbers and flags as
 * text. m_state decides which calls are allowed and how characters treats its text; m_openElements
 * supplies both the indent depth and the names for the end tags. A start tag stays unfinished
 * until text, a child, a processing instruction or endElement shows how it must close. A
 * processing instruction saves the surrounding state and restores it at its end. Unforced flushes
 * come only after a closed element or processing instruction, so one long text can grow the buffer
 * well past the threshold.
 */
#include "xml_utils/writer.h"

#include <cmath>
#include <cstdint>
#include <locale>
#include <sstream>

#include "pal/assert_failure.h"
#include "pal/base64.h"
#include "pal/code_cvt.h"

namespace xmlu {

namespace {

const char* const kSource = "writer";
const wchar_t kReplacement = 0xFFFD;

[[noreturn]] void fail(const wchar_t* message, int line)
{
  throw PAL::AssertFailure(message, line, kSource);
}

bool isHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A single UTF-16 unit that XML 1.0 never allows in a document.
bool isForbiddenUnit(wchar_t c)
{
  if (c < 0x20) return c != 0x09 && c != 0x0A && c != 0x0D;
  return c == 0xFFFE || c == 0xFFFF || static_cast<uint32_t>(c) > 0xFFFF;
}

}  // namespace

XmlWriter::XmlWriter(std::ostream& out) : m_out(out)
{
  m_buffer.reserve(2148);
  // The declaration is written as a processing instruction begun in kDocStart. Ending it restores
  // kDocStart, so a root element may still follow, and flush sends the declaration to the stream
  // at once.
  processingInstruction(L"xml");
  attribute(L"version", L"1.0");
  attribute(L"encoding", L"UTF-8");
  endProcessingInstruction();
}

XmlWriter::~XmlWriter()
{
  try {
    flush(true);
  } catch (...) {  // NOLINT: a destructor must not throw; the caller's stream shows the loss
  }
}

void XmlWriter::requireState(bool allowed) const
{
  if (!allowed) fail(L"Invalid xml state/transition", __LINE__);
}

XmlWriter& XmlWriter::startElement(const wchar_t* name)
{
  if (name == nullptr) fail(L"tag_name is NULL", __LINE__);
  // kDocEnd is not accepted, which holds a document to one root element.
  requireState(m_state == kDocStart || m_state == kStartTag || m_state == kContent);
  if (m_state == kStartTag) closeStartTag();
  // Runs before the name is pushed, so the depth counts enclosing elements only: none for the
  // root, one TAB for its child.
  newlineIndent();
  m_buffer += L'<';
  m_buffer += name;
  m_openElements.emplace_back(name);
  m_state = kStartTag;
  m_justOpened = true;
  return *this;
}

XmlWriter& XmlWriter::attribute(const wchar_t* name, const std::wstring& value)
{
  if (name == nullptr) fail(L"attr_nm is NULL", __LINE__);
  requireState(m_state == kStartTag || m_state == kPi);
  const int previous = m_state;
  m_buffer += L' ';
  m_buffer += name;
  m_buffer += L"=\"";
  // In this state characters escapes quotes and does not close the start tag. The previous state,
  // kStartTag or kPi, returns afterwards so that more attributes can follow.
  m_state = kAttrValue;
  characters(value);
  m_state = previous;
  m_buffer += L'"';
  return *this;
}

XmlWriter& XmlWriter::characters(const std::wstring& text)
{
  // Relies on the order of State: kDocStart and kDocEnd lie below kStartTag, so text outside both
  // the root element and a processing instruction is refused.
  requireState(m_state >= kStartTag && m_state <= kPiText);
  switch (m_state) {
  case kStartTag:
    // Leaves the start tag open, so that endElement can still write the short form.
    if (text.empty()) return *this;
    closeStartTag();
    appendEscaped(text, false);
    break;
  case kAttrValue:
    appendEscaped(text, true);
    break;
  case kContent:
    // Text that follows earlier content begins a new indented line, so a value that must stay
    // unbroken has to come in one call.
    newlineIndent();
    appendEscaped(text, false);
    break;
  default:  // processing instruction
    newlineIndent();
    m_buffer += L"  ";
    // Not escaped, because XML does not recognise entity references inside a processing
    // instruction.
    appendChecked(text);
    m_state = kPiText;
    break;
  }
  return *this;
}

XmlWriter& XmlWriter::endElement()
{
  // Both states occur only while an element is open, so back() below has a name to return.
  requireState(m_state == kStartTag || m_state == kContent);
  const std::wstring name = m_openElements.back();
  // Popped before newlineIndent, so that the end tag gets the same indent as its start tag.
  m_openElements.pop_back();
  if (m_state == kStartTag) {
    m_buffer += L"/>";
  } else {
    // An element holding a single text ends on the same line. Once a child has been closed,
    // m_justOpened is false and the end tag gets its own line. After a processing instruction
    // m_justOpened can still be true; there m_atLineStart brings the indent.
    if (m_atLineStart || !m_justOpened) newlineIndent();
    m_buffer += L"</";
    m_buffer += name;
    m_buffer += L'>';
  }
  m_buffer += L'\n';
  m_atLineStart = true;
  m_justOpened = false;
  // Set before flush, which forces the output out when it finds kDocEnd.
  m_state = m_openElements.empty() ? kDocEnd : kContent;
  flush(false);
  return *this;
}

XmlWriter& XmlWriter::textElement(const wchar_t* name, const std::wstring& text)
{
  startElement(name);
  characters(text);
  return endElement();
}

XmlWriter& XmlWriter::processingInstruction(const wchar_t* name)
{
  if (name == nullptr) fail(L"pi_name is NULL", __LINE__);
  requireState(m_state == kDocStart || m_state == kDocEnd || m_state == kStartTag ||
               m_state == kContent);
  // Turns kStartTag into kContent, since pushState refuses to save kStartTag.
  if (m_state == kStartTag) closeStartTag();
  newlineIndent();
  m_buffer += L"<?";
  m_buffer += name;
  pushState(kPi);
  return *this;
}

XmlWriter& XmlWriter::endProcessingInstruction()
{
  requireState(m_state == kPi || m_state == kPiText);
  if (m_savedStates.empty()) fail(L"Saved state is empty", __LINE__);
  if (m_state == kPiText) newlineIndent();
  m_buffer += L"?>";
  m_buffer += L'\n';
  m_atLineStart = true;
  popState();
  flush(false);
  return *this;
}

void XmlWriter::closeStartTag()
{
  requireState(m_state == kStartTag);
  m_buffer += L'>';
  m_atLineStart = false;
  m_state = kContent;
}

void XmlWriter::newlineIndent()
{
  // Without this test, the LF that already ends a closed element would be followed by a second
  // one, leaving a blank line.
  if (!m_atLineStart) {
    m_buffer += L'\n';
    m_atLineStart = true;
  }
  m_buffer.append(m_openElements.size(), L'\t');
  m_atLineStart = false;
}

void XmlWriter::pushState(int newState)
{
  if (m_state != kDocStart && m_state != kDocEnd && m_state != kContent) {
    fail(L"Invalid xml state push", __LINE__);
  }
  m_savedStates.push_back(m_state);
  m_state = newState;
}

void XmlWriter::popState()
{
  if (m_savedStates.empty()) fail(L"Saved state is empty", __LINE__);
  m_state = m_savedStates.back();
  m_savedStates.pop_back();
}

void XmlWriter::flush(bool force)
{
  if (m_state == kDocStart || m_state == kDocEnd) force = true;
  if (m_buffer.empty()) return;
  if (!force && m_buffer.size() <= kFlushThreshold) return;
  // The buffer holds whole pieces of text, so a surrogate pair is not split between two
  // conversions.
  const std::string bytes = PAL::toUtf8(m_buffer);
  m_out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  m_buffer.clear();
}

void XmlWriter::appendEscaped(const std::wstring& text, bool quotes)
{
  for (const wchar_t c : storableText(text)) {
    switch (c) {
    case L'<': m_buffer += L"&lt;"; break;
    case L'>': m_buffer += L"&gt;"; break;
    case L'&': m_buffer += L"&amp;"; break;
    case L'"': m_buffer += quotes ? L"&quot;" : L"\""; break;
    default: m_buffer += c; break;
    }
  }
}

void XmlWriter::appendChecked(const std::wstring& text)
{
  m_buffer += storableText(text);
}

std::wstring storableText(const std::wstring& text)
{
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    // Pairs are looked for first, and both units are consumed: D83D DE00 stays as it is, while
    // D83D followed by A becomes FFFD and A. A pair divided between two calls is replaced on both
    // sides. Each input unit gives one output unit, so the length does not change.
    if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      out += c;
      out += text[++i];
      continue;
    }
    const bool lone = isHighSurrogate(c) || isLowSurrogate(c);
    out += (lone || isForbiddenUnit(c)) ? kReplacement : c;
  }
  return out;
}

std::wstring boolToText(bool value, bool words)
{
  if (words) return value ? L"true" : L"false";
  return value ? L"1" : L"0";
}

std::wstring intToText(int value)
{
  return std::to_wstring(value);
}

std::wstring unsignedToText(unsigned int value)
{
  return std::to_wstring(value);
}

std::wstring doubleToText(double value, int precision)
{
  // The stream has its own spellings for these values; NaN, INF and -INF are those of XML Schema.
  if (std::isnan(value)) return L"NaN";
  if (std::isinf(value)) return value < 0 ? L"-INF" : L"INF";
  std::wostringstream out;
  // A global locale could otherwise bring in a decimal comma or digit grouping.
  out.imbue(std::locale::classic());
  // With precision 3, 1234567 becomes 1.23e+06 and 0.5 stays 0.5.
  if (precision >= 0) out.precision(precision);
  out << value;
  return out.str();
}

std::wstring doubleToBase64(double value, int byteOrder)
{
  std::wstring text;
  // Eight bytes fill three groups of four characters, the last one ending in a single padding
  // sign.
  PAL::base64EncodeArray(&value, sizeof value, 1, byteOrder, text, PAL::kBase64NoLineBreaks);
  return text;
}

}  // namespace xmlu
