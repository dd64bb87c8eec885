/*
 * Converts text between UTF-8 and UTF-16 and numbers to and from text. Both Unicode directions
 * work one code point at a time: a sequence is decoded to a char32_t, then appended in the other
 * encoding, with U+FFFD put in for what cannot be decoded. The functions keep no state between
 * calls. The double conversions hold an EnglishLocaleScope while the C library runs, and
 * extractInt gives its stream the classic locale instead.
 */
#include "xml/pv_xml_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <locale>

#include "core/pv_english_locale_scope.h"
#include "core/pv_line_scanner.h"
#include "core/pv_text_utils.h"

namespace halvorn {
namespace pv_xml_text {
namespace {

const char32_t kReplacement = 0xFFFD;

// Code points from 0x10000 up become a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose top
// bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
void appendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
    return;
  }
  c -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at text[i], advancing i; malformed input gives U+FFFD.
char32_t decodeUtf8(const unsigned char* text, std::size_t length, std::size_t& i) {
  const unsigned char lead = text[i++];
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t c = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    c = lead & 0x07;
  } else {
    return kReplacement;
  }
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks the sequence is not consumed, so it is decoded afresh on the next call:
    // C3 41 gives U+FFFD and then "A".
    if (i >= length || (text[i] & 0xC0) != 0x80) return kReplacement;
    c = (c << 6) | (text[i++] & 0x3F);
  }
  // Smallest value allowed for each count of continuation bytes, which refuses overlong forms: C0
  // 80 decodes to 0, below 0x80, and becomes U+FFFD.
  static const char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  if (c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
  return c;
}

}  // namespace

std::u16string toUtf16(const char* text) {
  std::u16string out;
  if (text == nullptr) return out;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const std::size_t length = std::strlen(text);
  // The byte count is enough room, since no sequence gives more UTF-16 units than it has bytes
  // (four bytes give two units).
  out.reserve(length);
  for (std::size_t i = 0; i < length;) appendUtf16(out, decodeUtf8(bytes, length, i));
  return out;
}

// Passes through a C string, so the text ends at the first NUL; isUtf8Text relies on this to
// refuse strings that contain one.
std::u16string toUtf16(const std::string& text) { return toUtf16(text.c_str()); }

std::string toUtf8(const char16_t* text) {
  std::string out;
  if (text == nullptr) return out;
  for (const char16_t* p = text; *p != 0; ++p) {
    char32_t c = *p;
    // Reading p[1] stays in bounds because *p is not the terminator; a high surrogate at the very
    // end sees the 0 there and becomes U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    appendUtf8(out, c);
  }
  return out;
}

// A malformed byte comes back as the three bytes of U+FFFD and so differs, while a properly
// encoded U+FFFD in the text still passes.
bool isUtf8Text(const std::string& text) { return toUtf8(toUtf16(text).c_str()) == text; }

std::string formatInt(int32_t value) { return std::to_string(value); }

// The format must consume exactly one double. A formatting error gives an empty string.
std::string formatDouble(double value, const char* format) {
  EnglishLocaleScope english;
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof buffer, format, value);
  if (n < 0) return std::string();
  if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
  // Reached when the text needs 512 characters or more: "%.600f" of 1.0 needs 602, so 603 are
  // allocated for the terminator, which the resize then cuts off.
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(&big[0], big.size(), format, value);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

bool scanInt(const std::string& text, int32_t& value) {
  pv_line_scanner scanner(text.c_str());
  return scanner.readInt(value);
}

bool scanDouble(const std::string& text, double& value) {
  EnglishLocaleScope english;
  return std::sscanf(text.c_str(), "%lf", &value) == 1;
}

bool scanFiniteDouble(const std::string& text, double& value) {
  // Read into a local so that the caller's value stays unchanged on failure.
  double read = 0.0;
  if (!scanDouble(text, read) || !std::isfinite(read)) return false;
  value = read;
  return true;
}

bool extractInt(const std::string& text, int32_t& value) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  // A failed extraction still stores a number: "3000000000" leaves 2147483647 here, which must not
  // reach the caller.
  int32_t read = 0;
  if (!(in >> read)) return false;
  value = read;
  return true;
}

bool isTrueText(const std::string& text) {
  return equalsNoCase(text, "true") || text == "1" || equalsNoCase(text, "yes");
}

bool lessNoCase(const std::string& a, const std::string& b) {
  // Folds A to Z by hand, so the order does not depend on the locale.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return lower(x) < lower(y); });
}

bool equalsNoCase(const std::string& a, const char* b) {
  if (b == nullptr) return false;
  const std::size_t n = std::strlen(b);
  // Lengths are compared first, because the comparison covers just n characters and a longer text
  // with the same start would match.
  return a.size() == n && compareStartNoCase(a.c_str(), b, static_cast<unsigned>(n)) == 0;
}

}  // namespace pv_xml_text
}  // namespace halvorn
