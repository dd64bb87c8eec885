#pragma once
// One registry value: its type and its data bytes exactly as Windows would hold them.
//
// Strings are UTF-16LE code units with a terminating NUL (so L"ab" is 6 bytes); a multi-string
// is each string followed by a NUL, then one more NUL (an empty list is a single NUL); DWORD is 4
// little-endian bytes, QWORD 8. The raw constructor takes any type and bytes as they come (as
// RegSetValueEx does), so a reader sees the stored size and type, never a conversion.
// Text given to the string factories should be UTF-16 code units; a wchar_t holding a whole
// supplementary code point is stored as its surrogate pair, one beyond Unicode as U+FFFD.

#include "platform/registry/value_type.h"
#include "platform/win/win_types.h"

#include <string>
#include <vector>

namespace registry {

class Value {
 public:
  Value() = default;   // type None, no data
  Value(ValueType type, std::vector<uint8_t> bytes);

  static Value dword(DWORD value);
  static Value qword(ULONGLONG value);
  static Value string(const std::wstring& text);
  static Value expandString(const std::wstring& text);
  // Strings must be non-empty and hold no NUL, or the list would read back shorter.
  static Value multiString(const std::vector<std::wstring>& strings);
  static Value binary(std::vector<uint8_t> bytes);

  ValueType type() const { return type_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  DWORD size() const { return static_cast<DWORD>(bytes_.size()); }

  // Each reader returns false when the type does not match (or, for DWORD/QWORD, the size).
  bool asDword(DWORD& out) const;
  bool asQword(ULONGLONG& out) const;
  // String or ExpandString: the text up to the first NUL (all of it if unterminated); a stray
  // odd last byte is ignored. No environment expansion.
  bool asString(std::wstring& out) const;
  // MultiString: the strings up to the first empty one or the end of the data.
  bool asMultiString(std::vector<std::wstring>& out) const;

  // The data read as UTF-16LE code units (a stray odd last byte is ignored).
  std::wstring codeUnits() const;

  friend bool operator==(const Value& a, const Value& b) {
    return a.type_ == b.type_ && a.bytes_ == b.bytes_;
  }
  friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

 private:
  ValueType type_ = ValueType::None;
  std::vector<uint8_t> bytes_;
};

}  // namespace registry
