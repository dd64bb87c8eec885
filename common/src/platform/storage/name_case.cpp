/*
 * Compares element names without regard to case and renders them as ASCII for messages.
 * namesEqualIgnoringCase maps differing units through upcaseNameUnit, which settles ASCII and
 * Latin-1 first, then the alternating-case blocks, and then hands Greek, Cyrillic and Armenian to
 * their own helpers. The mapping is one unit to one unit, so names of different length can be told
 * apart at once.
 */
#include "platform/storage/name_case.h"

#include <cstdint>
#include <cstdio>

namespace storage {
namespace {

bool inRange(char16_t unit, char16_t first, char16_t last) {
  return unit >= first && unit <= last;
}

// Blocks where a capital letter sits at an even code point and its small letter right after it.
bool isOddOfEvenPair(char16_t unit) {
  // 0x0101 qualifies and becomes 0x0100. The gaps leave out letters that do not follow the
  // pattern, such as 0x0131 and 0x017F, which upcaseNameUnit maps itself.
  return (unit & 1) != 0 &&
         (inRange(unit, 0x0100, 0x012F) || inRange(unit, 0x0132, 0x0137) || inRange(unit, 0x014A, 0x0177) ||
          inRange(unit, 0x03D8, 0x03EF) || inRange(unit, 0x0460, 0x0481) || inRange(unit, 0x048A, 0x04BF) ||
          inRange(unit, 0x04D0, 0x052F) || inRange(unit, 0x1E00, 0x1E95) || inRange(unit, 0x1EA0, 0x1EFF));
}

// Blocks where the capital letter sits at an odd code point and its small letter right after it.
bool isEvenOfOddPair(char16_t unit) {
  return (unit & 1) == 0 &&
         (inRange(unit, 0x0139, 0x0148) || inRange(unit, 0x0179, 0x017E) || inRange(unit, 0x04C1, 0x04CE));
}

char16_t upcaseLatin1(char16_t unit) {
  if (unit == 0x00B5) {
    return 0x039C;  // micro sign -> capital mu
  }
  if (unit == 0x00FF) {
    return 0x0178;
  }
  // 0x00F7 is the division sign; subtracting 0x20 would turn it into the multiplication sign
  // 0x00D7.
  if (inRange(unit, 0x00E0, 0x00FE) && unit != 0x00F7) {
    return static_cast<char16_t>(unit - 0x20);
  }
  return unit;
}

char16_t upcaseGreek(char16_t unit) {
  // Must precede the range below, where subtracting 0x20 would give 0x03A2 instead of capital
  // sigma.
  if (unit == 0x03C2) {
    return 0x03A3;  // final sigma
  }
  if (inRange(unit, 0x03B1, 0x03CB)) {
    return static_cast<char16_t>(unit - 0x20);
  }
  if (unit == 0x03AC) {
    return 0x0386;
  }
  if (inRange(unit, 0x03AD, 0x03AF)) {
    return static_cast<char16_t>(unit - 0x25);
  }
  if (unit == 0x03CC) {
    return 0x038C;
  }
  if (unit == 0x03CD || unit == 0x03CE) {
    return static_cast<char16_t>(unit - 0x3F);
  }
  return unit;
}

char16_t upcaseCyrillicAndArmenian(char16_t unit) {
  if (inRange(unit, 0x0430, 0x044F)) {
    return static_cast<char16_t>(unit - 0x20);
  }
  // 0x0450 becomes 0x0400, a different distance from the range above, where 0x0430 becomes 0x0410.
  if (inRange(unit, 0x0450, 0x045F)) {
    return static_cast<char16_t>(unit - 0x50);
  }
  if (unit == 0x04CF) {
    return 0x04C0;
  }
  if (inRange(unit, 0x0561, 0x0586)) {
    return static_cast<char16_t>(unit - 0x30);
  }
  return unit;
}

}  // namespace

char16_t upcaseNameUnit(char16_t unit) {
  if (unit < 0x80) {
    return inRange(unit, u'a', u'z') ? static_cast<char16_t>(unit - 0x20) : unit;
  }
  if (unit < 0x100) {
    return upcaseLatin1(unit);
  }
  // This must run before the block helpers, which do not know the pairs: 0x0461 would otherwise
  // come back unchanged.
  if (isOddOfEvenPair(unit) || isEvenOfOddPair(unit)) {
    return static_cast<char16_t>(unit - 1);
  }
  if (unit == 0x0131) {
    return 0x0049;  // dotless i
  }
  if (unit == 0x017F) {
    return 0x0053;  // long s
  }
  if (inRange(unit, 0x0370, 0x03FF)) {
    return upcaseGreek(unit);
  }
  if (inRange(unit, 0x0400, 0x058F)) {
    return upcaseCyrillicAndArmenian(unit);
  }
  if (inRange(unit, 0xFF41, 0xFF5A)) {
    return static_cast<char16_t>(unit - 0x20);
  }
  return unit;
}

bool namesEqualIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    // Equal units need no mapping, and this is also where a value above 0xFFFF matches itself.
    if (a[i] == b[i]) {
      continue;
    }
    // A value beyond 16 bits is no UTF-16 code unit: it only ever equals itself.
    if (static_cast<uint32_t>(a[i]) > 0xFFFF || static_cast<uint32_t>(b[i]) > 0xFFFF) {
      return false;
    }
    if (upcaseNameUnit(static_cast<char16_t>(a[i])) != upcaseNameUnit(static_cast<char16_t>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string nameForMessage(const std::wstring& name) {
  std::string text;
  for (const wchar_t unit : name) {
    if (unit >= 0x20 && unit < 0x7F) {
      text += static_cast<char>(unit);
      continue;
    }
    // Holds a backslash, the letter u, four hex digits and the terminator, 7 bytes; the mask below
    // keeps it to four digits.
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit) & 0xFFFFu);
    text += escape;
  }
  return text;
}

}  // namespace storage
