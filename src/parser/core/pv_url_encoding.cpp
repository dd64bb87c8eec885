/*
 * Percent-encodes a value byte by byte, so a character of several bytes becomes several escapes.
 */
#include "core/pv_url_encoding.h"

#include <cstring>

namespace halvorn {

namespace {

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

}  // namespace

std::string encodeUrlValue(const std::string& value, const char* keep) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(value.size());
  for (const char ch : value) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // strchr also finds the terminating NUL of `keep`, so without the test for 0 a NUL byte would
    // be copied raw instead of becoming "%00".
    if (isUnreserved(c) || (c != 0 && keep != nullptr && std::strchr(keep, ch) != nullptr)) {
      encoded += ch;
      continue;
    }
    encoded += '%';
    // The high four bits come first: 0xE9 gives "E" and then "9".
    encoded += kHex[c >> 4];
    encoded += kHex[c & 15];
  }
  return encoded;
}

}  // namespace halvorn
