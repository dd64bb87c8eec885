/*
 * Converts between raw bytes and percent-escaped text. percentDecode and percentEncode share one
 * rule, mustBeEscaped, so whatever the encoder leaves bare the decoder accepts when called with
 * plusIsSpace false and no extra reserved characters. fileUrlPath keeps a narrower set of its own.
 * No state is held between calls, and decoding stops at the first bad character with a
 * StrDecodeError.
 */
#include "pal/percent_decode.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "pal/str_decode_error.h"

namespace PAL {

namespace {

constexpr char kSource[] = "string";
constexpr char kUnreservedMarks[] = "!$&'()*+,-./:;=?_~@";

bool isAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Error offsets are 32-bit, so a position beyond that range is reported as the largest value
// instead of wrapping to a small, misleading one.
std::uint32_t offsetOf(std::size_t position) {
  return position > std::numeric_limits<std::uint32_t>::max()
             ? std::numeric_limits<std::uint32_t>::max()
             : static_cast<std::uint32_t>(position);
}

// The byte of the escape whose "%" stands at `position`.
char decodeEscape(const std::string& text, std::size_t position) {
  // The subtraction cannot wrap, since the caller passes the position of an existing character.
  // "%4" at the end leaves 2 characters and fails here, before any digit is read.
  if (text.size() - position < 3) throw StrDecodeError(1, offsetOf(position), 1774, kSource);
  const int high = hexDigitValue(text[position + 1]);
  const int low = hexDigitValue(text[position + 2]);
  if (high < 0 || low < 0) throw StrDecodeError(5, offsetOf(position), 1785, kSource);
  const int value = high * 16 + low;
  if (value == 0) throw StrDecodeError(5, offsetOf(position), 1793, kSource);  // no NUL from outside
  return static_cast<char>(value);
}

}  // namespace

bool mustBeEscaped(char c, bool plusIsSpace, const char* extraReserved) {
  if (isAsciiAlnum(c)) return false;
  // strchr also matches the terminating NUL of its string, so without the first test a NUL byte
  // would pass as an allowed mark.
  if (c == '\0' || std::strchr(kUnreservedMarks, c) == nullptr) return true;
  if (c == '+' && plusIsSpace) return true;
  return extraReserved != nullptr && std::strchr(extraReserved, c) != nullptr;
}

std::string percentDecode(const std::string& text, bool plusIsSpace, const char* extraReserved) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t position = 0; position < text.size(); ++position) {
    const char c = text[position];
    if (c == '%') {
      decoded.push_back(decodeEscape(text, position));
      position += 2;
    } else if (c == '+' && plusIsSpace) {
      decoded.push_back(' ');
    } else if (mustBeEscaped(c, plusIsSpace, extraReserved)) {
      throw StrDecodeError(6, offsetOf(position), 1808, kSource);
    } else {
      decoded.push_back(c);
    }
  }
  return decoded;
}

std::string percentEncode(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(bytes.size());
  for (const char c : bytes) {
    if (!mustBeEscaped(c, false, nullptr)) {
      encoded.push_back(c);
      continue;
    }
    // Plain char may be signed, and shifting a negative value would index outside kHex. Byte 0xE9
    // gives "%E9".
    const unsigned char byte = static_cast<unsigned char>(c);
    encoded.push_back('%');
    encoded.push_back(kHex[byte >> 4]);
    encoded.push_back(kHex[byte & 0x0F]);
  }
  return encoded;
}

std::string fileUrlPath(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url;
  url.reserve(bytes.size());
  for (const char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // Escaping "+" as %2B keeps it a plus even for a decoder run with plusIsSpace.
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-' ||
        byte == '.' || byte == '_' || byte == '~' || byte == '/') {
      url.push_back(c);
      continue;
    }
    url.push_back('%');
    url.push_back(kHex[byte >> 4]);
    url.push_back(kHex[byte & 0x0F]);
  }
  return url;
}

}  // namespace PAL
