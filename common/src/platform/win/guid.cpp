/*
 * Compares, hashes, parses, prints and creates GUIDs. Text and libuuid bytes are both read most
 * significant byte first into the three integer fields, while Data4 is copied as it stands, so
 * values do not depend on the byte order of the machine. Narrow and wide text go through the same
 * templates, and wide formatting reuses the narrow one.
 */
#include "platform/win/guid.h"

#include <uuid/uuid.h>

#include <cstring>
#include <tuple>

bool operator==(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

bool operator<(const GUID& a, const GUID& b) {
  // The integers are compared as numbers, not as memory, because their byte order in memory could
  // differ from their numeric order; Data4 decides only when all three are equal.
  if (std::tie(a.Data1, a.Data2, a.Data3) != std::tie(b.Data1, b.Data2, b.Data3))
    return std::tie(a.Data1, a.Data2, a.Data3) < std::tie(b.Data1, b.Data2, b.Data3);
  return std::memcmp(a.Data4, b.Data4, sizeof a.Data4) < 0;
}

namespace {

constexpr std::size_t kBareLength = 36;   // 32 digits and 4 dashes
constexpr char kUpperDigits[] = "0123456789ABCDEF";

// Returns -1 for anything but a hexadecimal digit. Taking a 32-bit value lets one function serve
// char and wchar_t without cutting a wide character down to one that looks like a digit.
int hexValue(uint32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// Positions in the bare text, after the braces are gone: 8, 4, 4 and 4 digits each followed by a
// dash.
bool isDashPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

// Reads the 16 bytes of a bare 36-character GUID text in text order, for narrow and wide
// strings alike.
template <typename Text>
bool parseBare(const Text& text, GUID& out) {
  // The exact length makes every index below valid and guarantees 32 digits once the four dashes
  // are matched, so `nibble` ends at 32 and `bytes` is filled completely.
  if (text.size() != kBareLength) return false;
  uint8_t bytes[16] = {};
  std::size_t nibble = 0;
  for (std::size_t i = 0; i < kBareLength; ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    if (isDashPosition(i)) {
      if (c != '-') return false;
      continue;
    }
    int v = hexValue(c);
    if (v < 0) return false;
    // The first digit of a pair goes into the high half: "4F" stores 0x40, then 0x4F.
    bytes[nibble / 2] = static_cast<uint8_t>(bytes[nibble / 2] | (v << (nibble % 2 == 0 ? 4 : 0)));
    ++nibble;
  }
  // `out` is first written here, after the whole text has been accepted, which keeps it untouched
  // on failure. The text "00112233" gives Data1 = 0x00112233.
  out.Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
              bytes[3];
  out.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  out.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(out.Data4, bytes + 8, 8);
  return true;
}

// Strips one pair of braces at most. A closing brace without an opening one stays in the text and
// fails the length test in parseBare.
template <typename Text>
bool parseAny(Text text, GUID& out) {
  if (!text.empty() && text.front() == '{') {
    if (text.size() < 2 || text.back() != '}') return false;
    text = text.substr(1, text.size() - 2);
  }
  return parseBare(text, out);
}

// Writes exactly `digits` digits, highest first, so leading zeros are kept: 0x1F with 4 digits
// gives "001F".
void appendHex(std::string& s, uint64_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) s += kUpperDigits[(value >> shift) & 0xF];
}

}  // namespace

namespace win {

bool parseGuid(std::string_view text, GUID& out) { return parseAny(text, out); }

bool parseGuid(std::wstring_view text, GUID& out) { return parseAny(text, out); }

std::string formatGuid(const GUID& guid) {
  std::string s;
  s.reserve(kBareLength + 2);
  s += '{';
  appendHex(s, guid.Data1, 8);
  s += '-';
  appendHex(s, guid.Data2, 4);
  s += '-';
  appendHex(s, guid.Data3, 4);
  s += '-';
  appendHex(s, guid.Data4[0], 2);
  appendHex(s, guid.Data4[1], 2);
  s += '-';
  for (int i = 2; i < 8; ++i) appendHex(s, guid.Data4[i], 2);
  s += '}';
  return s;
}

std::wstring formatGuidWide(const GUID& guid) {
  std::string narrow = formatGuid(guid);
  // Copying char by char is enough, since formatGuid produces only ASCII.
  return std::wstring(narrow.begin(), narrow.end());
}

GUID newGuid() {
  uuid_t raw;
  uuid_generate_random(raw);
  GUID guid{};
  // Same byte order as parseBare, so formatGuid prints the bytes of `raw` in sequence and the
  // version digit 4 comes first in the third group.
  guid.Data1 = (uint32_t{raw[0]} << 24) | (uint32_t{raw[1]} << 16) | (uint32_t{raw[2]} << 8) | raw[3];
  guid.Data2 = static_cast<uint16_t>((raw[4] << 8) | raw[5]);
  guid.Data3 = static_cast<uint16_t>((raw[6] << 8) | raw[7]);
  std::memcpy(guid.Data4, raw + 8, 8);
  return guid;
}

}  // namespace win

namespace std {

size_t hash<GUID>::operator()(const GUID& guid) const noexcept {
  // FNV-1a over the 16 bytes in field order.
  uint64_t h = 14695981039346656037ull;
  // Feeds the low byte first by shifting, so padding or machine byte order cannot affect the hash,
  // and equal GUIDs hash equally as unordered containers require.
  auto mix = [&h](uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      h ^= (value >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  mix(guid.Data1, 4);
  mix(guid.Data2, 2);
  mix(guid.Data3, 2);
  for (uint8_t b : guid.Data4) mix(b, 1);
  return static_cast<size_t>(h);
}

}  // namespace std
