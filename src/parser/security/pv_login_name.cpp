#include "security/pv_login_name.h"

#include <cstdint>

namespace halvorn {
namespace {

// The code point of the UTF-8 sequence at `text[at]` (advancing `at`), or -1 for bytes that
// are no well-formed UTF-8 (overlong forms and surrogates included).
int32_t nextCodePoint(const std::string& text, std::size_t& at) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  int length = 0;
  int32_t point = 0;
  int32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, point = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, point = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, point = lead & 0x07, least = 0x10000;
  } else {
    return -1;
  }
  if (at + static_cast<std::size_t>(length) > text.size()) return -1;
  for (int i = 1; i < length; ++i) {
    const unsigned char next = byte(at + static_cast<std::size_t>(i));
    if ((next & 0xC0) != 0x80) return -1;
    point = (point << 6) | (next & 0x3F);
  }
  if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return -1;
  at += static_cast<std::size_t>(length);
  return point;
}

}  // namespace

static_assert(kLongestLoginName == 215, "the refusal below names the longest name");

const char* loginNameRefusal(const std::string& name) {
  if (name.size() > kLongestLoginName) {
    return "names can be at most 215 bytes long (a user's sessions are named after the user)";
  }
  for (std::size_t at = 0; at < name.size();) {
    const int32_t point = nextCodePoint(name, at);
    if (point < 0) return "names must be UTF-8 text";
    if (point < 0x20 || point == 0x7F) return "names cannot contain control characters (a tab, a line break, DEL)";
    if (point == 0xFFFE || point == 0xFFFF) return "names cannot contain the noncharacters U+FFFE and U+FFFF";
  }
  return nullptr;
}

}  // namespace halvorn
