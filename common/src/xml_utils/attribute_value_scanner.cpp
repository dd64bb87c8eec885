#include "xml_utils/attribute_value_scanner.h"

#include <cstring>

namespace xmlu {

namespace {

const char kCData[] = "[CDATA[";

}  // namespace

bool AttributeValueScanner::scan(const uint8_t* bytes, std::size_t count)
{
  std::size_t i = 0;
  while (i < count && m_state != State::Off && m_state != State::TooLong) {
    if (m_state == State::Content) {
      // Most of a document is content: skip to the next markup at once.
      const void* open = std::memchr(bytes + i, '<', count - i);
      if (open == nullptr) return true;
      i = static_cast<std::size_t>(static_cast<const uint8_t*>(open) - bytes);
    }
    if (m_state == State::Value) {
      // Likewise inside a value: find its closing quote, counting what lies before it.
      const void* close = std::memchr(bytes + i, m_quote, count - i);
      const std::size_t end = close == nullptr ? count : static_cast<std::size_t>(static_cast<const uint8_t*>(close) - bytes);
      m_valueLength += end - i;
      if (m_valueLength > m_limit) {
        m_state = State::TooLong;
        break;
      }
      i = end;
      if (close == nullptr) return true;
    }
    step(bytes[i++]);
  }
  return m_state != State::TooLong;
}

void AttributeValueScanner::step(uint8_t byte)
{
  switch (m_state) {
    case State::Start:
      // A byte-order mark of UTF-16 or UTF-32, or a NUL byte: not an encoding of ASCII's bytes.
      if (byte == 0 || byte == 0xFE || byte == 0xFF) {
        m_state = State::Off;
        return;
      }
      m_state = State::Content;
      step(byte);
      return;
    case State::Content:
      if (byte == '<') m_state = State::Open;
      return;
    case State::Open:
      if (byte == '!') {
        m_bang.clear();
        m_state = State::Bang;
      } else if (byte == '?') {
        m_run = 0;
        m_state = State::Instruction;
      } else {
        m_state = State::Tag;
        m_valueOwner = State::Tag;
      }
      return;
    case State::Bang:
      afterBang(byte);
      return;
    case State::Tag:
      if (byte == '"' || byte == '\'') {
        m_quote = byte;
        m_valueLength = 0;
        m_state = State::Value;
      } else if (byte == '[' && m_valueOwner == State::Bang) {
        ++m_subsetDepth;
      } else if (byte == ']' && m_valueOwner == State::Bang && m_subsetDepth > 0) {
        --m_subsetDepth;
      } else if (byte == '>' && m_subsetDepth == 0) {
        m_state = State::Content;
      }
      return;
    case State::Value:
      if (byte == m_quote) m_state = State::Tag;
      return;
    case State::Comment:
      if (byte == '>' && m_run >= 2) m_state = State::Content;
      m_run = byte == '-' ? m_run + 1 : 0;
      return;
    case State::CData:
      if (byte == '>' && m_run >= 2) m_state = State::Content;
      m_run = byte == ']' ? m_run + 1 : 0;
      return;
    case State::Instruction:
      if (byte == '>' && m_run >= 1) m_state = State::Content;
      m_run = byte == '?' ? 1 : 0;
      return;
    case State::Off:
    case State::TooLong:
      return;
  }
}

// After "<!": "--" opens a comment, "[CDATA[" a CDATA section, anything else a declaration,
// which is followed as a tag (its quoted literals are values) that may hold a '[' subset.
void AttributeValueScanner::afterBang(uint8_t byte)
{
  m_bang.push_back(static_cast<char>(byte));
  if (m_bang == "--") {
    m_run = 0;
    m_state = State::Comment;
    return;
  }
  if (m_bang.size() == 1 && byte == '-') return;
  const std::size_t cdataLength = sizeof kCData - 1;
  if (m_bang.size() <= cdataLength && m_bang.compare(0, m_bang.size(), kCData, m_bang.size()) == 0) {
    if (m_bang.size() == cdataLength) {
      m_run = 0;
      m_state = State::CData;
    }
    return;
  }
  // A declaration: go through what was held back as a tag's bytes.
  const std::string held = m_bang;
  m_state = State::Tag;
  m_valueOwner = State::Bang;
  m_subsetDepth = 0;
  for (char c : held) {
    if (m_state != State::Tag && m_state != State::Value) return;
    if (m_state == State::Value && static_cast<uint8_t>(c) != m_quote && ++m_valueLength > m_limit) {
      m_state = State::TooLong;
      return;
    }
    step(static_cast<uint8_t>(c));
  }
}

}  // namespace xmlu
