#pragma once
// Private helpers of plat_registry: the UTF-8 <-> UTF-16 conversion the hive text needs. The
// common library's converters sit above the platform layer, so this small one lives here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace registry::detail {

// Appends the UTF-8 form of a Unicode scalar value (0..0x10FFFF, not a surrogate).
void appendUtf8(std::string& out, uint32_t codePoint);

// Decodes the code point at text[pos] and advances pos past it. Returns false, leaving pos
// unchanged, for a truncated, overlong or otherwise malformed sequence, an encoded surrogate,
// or a value above 0x10FFFF.
bool readUtf8(std::string_view text, std::size_t& pos, uint32_t& codePoint);

// Appends a Unicode scalar value as one or two UTF-16 code units.
void appendUtf16(std::wstring& out, uint32_t codePoint);

constexpr bool isHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace registry::detail
