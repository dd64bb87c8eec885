#pragma once
// GUID with the Windows memory layout, its brace text form and random creation.
//
// Text form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" — 8-4-4-4-12 hexadecimal digits. Parsing
// accepts the text with or without the braces (both or neither) and digits of either case, and
// nothing else: no spaces, no missing or extra digits, no other separators. Formatting always
// gives the braced form in upper case. Data4[0..1] are the fourth group, Data4[2..7] the fifth.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUID must keep the 16-byte Windows layout");

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_NULL = GUID_NULL;
inline constexpr CLSID CLSID_NULL = GUID_NULL;

bool operator==(const GUID& a, const GUID& b);
bool operator!=(const GUID& a, const GUID& b);
// Orders by Data1, Data2, Data3, then Data4 bytes: a total order for sorted containers.
bool operator<(const GUID& a, const GUID& b);

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

namespace win {

// Parses the text form into `out`. Returns false (leaving `out` untouched) for any text that is
// not exactly a GUID as described above.
bool parseGuid(std::string_view text, GUID& out);
// The same for UTF-16 text in a std::wstring (one code unit per wchar_t).
bool parseGuid(std::wstring_view text, GUID& out);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
std::string formatGuid(const GUID& guid);
std::wstring formatGuidWide(const GUID& guid);

// A new random (version 4) GUID from libuuid.
GUID newGuid();

}  // namespace win

namespace std {
template <>
struct hash<GUID> {
  size_t operator()(const GUID& guid) const noexcept;
};
}  // namespace std
