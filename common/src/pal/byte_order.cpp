/*
 * Folds the native code into little-endian before comparing orders, and converts by reversing each
 * unit in place, which works equally in both directions.
 */
#include "pal/byte_order.h"

#include <algorithm>

#include "pal/assert_failure.h"

namespace PAL {
namespace {

int32_t effectiveOrder(int32_t code)
{
  return code == kByteOrderNative ? kByteOrderLittle : code;
}

}  // namespace

int32_t nativeByteOrder()
{
  return kByteOrderLittle;
}

bool sameByteOrder(int32_t a, int32_t b)
{
  if (a == kByteOrderUnknown || b == kByteOrderUnknown) {
    throw AssertFailure(L"Unknown byte order", 81, "memory");
  }
  return effectiveOrder(a) == effectiveOrder(b);
}

void convertByteOrder(void* data, size_t unitSize, size_t unitCount, int32_t from, int32_t to)
{
  // The size and count tests come first, so single-byte units and empty arrays pass even with an
  // unknown order.
  if (unitSize < 2 || unitCount == 0 || sameByteOrder(from, to)) return;
  if (unitSize % 2 != 0) throw AssertFailure(L"unit_size not multiple of two", 114, "memory");
  unsigned char* unit = static_cast<unsigned char*>(data);
  for (size_t i = 0; i < unitCount; ++i, unit += unitSize) std::reverse(unit, unit + unitSize);
}

}  // namespace PAL
