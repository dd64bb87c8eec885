#pragma once

#include <cstddef>
#include <cstdint>

namespace PAL {

// Byte-order codes.
constexpr int32_t kByteOrderUnknown = 0;  // invalid in every operation
constexpr int32_t kByteOrderLittle = 1;
constexpr int32_t kByteOrderBig = 2;
constexpr int32_t kByteOrderNative = 3;   // counts as little-endian

// The byte order of this machine: kByteOrderLittle.
int32_t nativeByteOrder();

// True when both codes name the same order; a code 0 on either side is AssertFailure
// "Unknown byte order" (memory, line 81).
bool sameByteOrder(int32_t a, int32_t b);

// Converts `unitCount` units of `unitSize` bytes in place from byte order `from` to `to`.
// Nothing happens when the unit size is below 2, the count is 0 or the orders are the
// same (tested in that order); an odd unit size then is AssertFailure
// "unit_size not multiple of two" (memory, line 114); else each unit's bytes are reversed.
void convertByteOrder(void* data, size_t unitSize, size_t unitCount, int32_t from, int32_t to);

}  // namespace PAL
