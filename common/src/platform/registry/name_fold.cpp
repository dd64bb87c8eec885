/*
 * Folds names one code unit at a time through range tests, so the result has the same length as
 * the input and depends on no locale.
 */
#include "platform/registry/name_fold.h"

#include <cstdint>

namespace registry::detail {

namespace {

uint32_t upperUnit(uint32_t u) {
  if (u >= 'a' && u <= 'z') return u - 0x20;
  if (u < 0xE0) return u;
  if (u <= 0xFE) return u == 0xF7 ? u : u - 0x20;            // Latin-1 except the division sign
  // The capital of 0xFF lies outside Latin-1, so subtracting 0x20 would give the wrong letter.
  if (u == 0xFF) return 0x178;
  if (u >= 0x100 && u <= 0x137) return u & ~1u;              // Latin Extended-A, pairs even/odd
  // Capitals are odd in this range: 0x13A becomes 0x139.
  if (u >= 0x139 && u <= 0x148) return (u & 1u) ? u : u - 1; // pairs odd/even
  if (u >= 0x14A && u <= 0x177) return u & ~1u;
  if (u >= 0x179 && u <= 0x17E) return (u & 1u) ? u : u - 1;
  // Final sigma, 0x3C2, is left out because 0x3A2 is not an assigned letter.
  if (u >= 0x3B1 && u <= 0x3C9 && u != 0x3C2) return u - 0x20;   // Greek
  if (u >= 0x430 && u <= 0x44F) return u - 0x20;                 // Cyrillic
  if (u >= 0x450 && u <= 0x45F) return u - 0x50;
  return u;
}

}  // namespace

std::wstring foldName(const std::wstring& name) {
  std::wstring folded(name);
  for (wchar_t& c : folded) c = static_cast<wchar_t>(upperUnit(static_cast<uint32_t>(c)));
  return folded;
}

}  // namespace registry::detail
