/*
 * Builds registry values by serializing numbers and text to little-endian bytes, and reads them
 * back by decoding those bytes on demand. The factories choose the type tag and layout together,
 * while the readers check the tag first, because the raw constructor accepts any combination. A
 * reader that returns false leaves its output argument unchanged.
 */
#include "platform/registry/value.h"

#include <utility>

namespace registry {

namespace {

void appendUnit(std::vector<uint8_t>& bytes, uint32_t unit) {
  bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
  bytes.push_back(static_cast<uint8_t>((unit >> 8) & 0xFF));
}

// Wide text should hold UTF-16 code units already; a wchar_t holding a whole supplementary
// code point is split into its surrogate pair, and anything beyond Unicode becomes U+FFFD.
void appendUnits(std::vector<uint8_t>& bytes, const std::wstring& text) {
  for (wchar_t c : text) {
    const auto value = static_cast<uint32_t>(c);
    if (value <= 0xFFFF) {
      appendUnit(bytes, value);
    } else if (value <= 0x10FFFF) {
      appendUnit(bytes, 0xD800 + ((value - 0x10000) >> 10));
      appendUnit(bytes, 0xDC00 + ((value - 0x10000) & 0x3FF));
    } else {
      appendUnit(bytes, 0xFFFD);
    }
  }
}

void appendNul(std::vector<uint8_t>& bytes) {
  bytes.push_back(0);
  bytes.push_back(0);
}

// Callers check for 4 or 8 bytes first; with more than 8, the highest bytes would be shifted out.
uint64_t littleEndian(const std::vector<uint8_t>& bytes) {
  uint64_t value = 0;
  // Starts at the last, most significant byte: 78 56 34 12 yields 0x12345678. Decrementing inside
  // the test lets the unsigned index reach 0 without wrapping.
  for (std::size_t i = bytes.size(); i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

std::vector<uint8_t> littleEndianBytes(uint64_t value, int count) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>((value >> (8 * i)) & 0xFF));
  return bytes;
}

Value stringValue(ValueType type, const std::wstring& text) {
  std::vector<uint8_t> bytes;
  appendUnits(bytes, text);
  appendNul(bytes);
  return Value(type, std::move(bytes));
}

}  // namespace

Value::Value(ValueType type, std::vector<uint8_t> bytes) : type_(type), bytes_(std::move(bytes)) {}

Value Value::dword(DWORD value) { return Value(ValueType::Dword, littleEndianBytes(value, 4)); }

Value Value::qword(ULONGLONG value) { return Value(ValueType::Qword, littleEndianBytes(value, 8)); }

Value Value::string(const std::wstring& text) { return stringValue(ValueType::String, text); }

Value Value::expandString(const std::wstring& text) { return stringValue(ValueType::ExpandString, text); }

Value Value::multiString(const std::vector<std::wstring>& strings) {
  std::vector<uint8_t> bytes;
  for (const std::wstring& s : strings) {
    appendUnits(bytes, s);
    appendNul(bytes);
  }
  // The closing NUL ends the list: {L"a", L"b"} takes 4 + 4 + 2 = 10 bytes.
  appendNul(bytes);
  return Value(ValueType::MultiString, std::move(bytes));
}

Value Value::binary(std::vector<uint8_t> bytes) { return Value(ValueType::Binary, std::move(bytes)); }

bool Value::asDword(DWORD& out) const {
  // The raw constructor can pair this type with any number of bytes, so the length is checked as
  // well as the tag.
  if (type_ != ValueType::Dword || bytes_.size() != 4) return false;
  out = static_cast<DWORD>(littleEndian(bytes_));
  return true;
}

bool Value::asQword(ULONGLONG& out) const {
  if (type_ != ValueType::Qword || bytes_.size() != 8) return false;
  out = littleEndian(bytes_);
  return true;
}

// Surrogate pairs stay two separate elements, even where wchar_t is wide enough for a whole code
// point.
std::wstring Value::codeUnits() const {
  std::wstring units;
  units.reserve(bytes_.size() / 2);
  // Testing i + 1 covers empty data too, where size() - 1 would wrap around.
  for (std::size_t i = 0; i + 1 < bytes_.size(); i += 2)
    units += static_cast<wchar_t>(bytes_[i] | (bytes_[i + 1] << 8));
  return units;
}

bool Value::asString(std::wstring& out) const {
  if (type_ != ValueType::String && type_ != ValueType::ExpandString) return false;
  std::wstring units = codeUnits();
  const std::size_t end = units.find(L'\0');
  if (end != std::wstring::npos) units.resize(end);
  out = std::move(units);
  return true;
}

bool Value::asMultiString(std::vector<std::wstring>& out) const {
  if (type_ != ValueType::MultiString) return false;
  const std::wstring units = codeUnits();
  std::vector<std::wstring> strings;
  std::size_t start = 0;
  while (start < units.size()) {
    std::size_t end = units.find(L'\0', start);
    // Data without a final NUL still yields its last string; start then moves past the size and
    // the loop ends.
    if (end == std::wstring::npos) end = units.size();
    // Two NULs in a row, or one at the very start, mark the end of the list; whatever follows is
    // ignored.
    if (end == start) break;
    strings.push_back(units.substr(start, end - start));
    start = end + 1;
  }
  out = std::move(strings);
  return true;
}

}  // namespace registry
