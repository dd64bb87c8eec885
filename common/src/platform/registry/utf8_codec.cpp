/*
 * Converts single code points: readUtf8 decodes and validates one from UTF-8, while the two append
 * functions encode one and rely on the caller to pass a valid scalar value.
 */
#include "platform/registry/utf8_codec.h"

namespace registry::detail {

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool readUtf8(std::string_view text, std::size_t& pos, uint32_t& codePoint) {
  if (pos >= text.size()) return false;
  const auto lead = static_cast<uint8_t>(text[pos]);
  if (lead < 0x80) {
    codePoint = lead;
    ++pos;
    return true;
  }
  std::size_t length = 0;
  uint32_t cp = 0;
  // The smallest value that needs this length; a lower result means an overlong form, such as C0
  // 80 for zero.
  uint32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    // A stray continuation byte (0x80 to 0xBF) or a lead of 0xF8 and above ends here.
    return false;
  }
  // pos is below the size, so the subtraction cannot wrap, whereas pos + length might.
  if (text.size() - pos < length) return false;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  // Outputs change only after every check has passed, so a failed call leaves both as they were.
  codePoint = cp;
  pos += length;
  return true;
}

void appendUtf16(std::wstring& out, uint32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<wchar_t>(cp);
    return;
  }
  // The remaining 20 bits are split in halves: 0x1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
  cp -= 0x10000;
  out += static_cast<wchar_t>(0xD800 + (cp >> 10));
  out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
}

}  // namespace registry::detail
