/*
 * Checks byte order comparison, in-place swapping of units in a buffer, and the tests for NaN and
 * infinity. The expected values hold for a little-endian machine, which the first test establishes
 * for the others. Assertion failures are compared by text and by location, so both strings are
 * part of what callers may see.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "pal/assert_failure.h"
#include "pal/byte_order.h"
#include "pal/float_class.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ByteOrderTest, NativeIsLittleEndian)
{
  EXPECT_EQ(PAL::nativeByteOrder(), PAL::kByteOrderLittle);
  const uint16_t probe = 1;
  EXPECT_EQ(*reinterpret_cast<const uint8_t*>(&probe), 1);
}

TEST(ByteOrderTest, SameByteOrder)
{
  struct Case {
    int32_t a, b;
    bool same;
  };
  // Orders 1 and 3 count as the same here, and 2 differs from both.
  const Case cases[] = {{3, 1, true}, {1, 3, true}, {3, 2, false}, {1, 2, false}, {2, 2, true}, {3, 3, true}};
  for (const Case& c : cases) EXPECT_EQ(PAL::sameByteOrder(c.a, c.b), c.same) << c.a << " " << c.b;
  // An order of 0 is refused on either side, even when both sides are 0 and so equal.
  for (const auto& pair : {std::pair<int32_t, int32_t>{0, 1}, {2, 0}, {0, 0}}) {
    try {
      PAL::sameByteOrder(pair.first, pair.second);
      ADD_FAILURE() << "no exception";
    } catch (const PAL::AssertFailure& e) {
      EXPECT_EQ(e.text(), L"Assert Failure: Unknown byte order");
      EXPECT_EQ(e.location(), L"memory:81");
    }
  }
}

TEST(ByteOrderTest, ConvertByteOrder)
{
  struct Case {
    size_t unitSize, count;
    int32_t from, to;
    Bytes expected;
  };
  const Bytes input{1, 2, 3, 4, 5, 6, 7, 8};
  const Case cases[] = {
      {4, 2, 2, 3, {4, 3, 2, 1, 8, 7, 6, 5}},
      {2, 4, 1, 2, {2, 1, 4, 3, 6, 5, 8, 7}},
      {8, 1, 3, 2, {8, 7, 6, 5, 4, 3, 2, 1}},
      {4, 1, 2, 1, {4, 3, 2, 1, 5, 6, 7, 8}},  // only the counted units
      {4, 2, 1, 3, input},                     // same order
      {1, 8, 1, 2, input},                     // single bytes
      {4, 0, 1, 2, input},                     // nothing to convert
      {3, 2, 1, 1, input},                     // odd size, same order: no check
      {1, 8, 0, 2, input},                     // unit size below 2 is tested first
  };
  for (const Case& c : cases) {
    // Conversion works in place, so each case needs a fresh copy of the input.
    Bytes data = input;
    PAL::convertByteOrder(data.data(), c.unitSize, c.count, c.from, c.to);
    EXPECT_EQ(data, c.expected) << c.unitSize << " x " << c.count;
  }
}

TEST(ByteOrderTest, OddUnitSizeBetweenOrdersFails)
{
  // The ten bytes hold two units of either size, so a swap would stay inside the buffer.
  for (size_t unitSize : {3u, 5u}) {
    Bytes data{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    try {
      PAL::convertByteOrder(data.data(), unitSize, 2, PAL::kByteOrderBig, PAL::kByteOrderNative);
      ADD_FAILURE() << "no exception";
    } catch (const PAL::AssertFailure& e) {
      EXPECT_EQ(e.text(), L"Assert Failure: unit_size not multiple of two");
      EXPECT_EQ(e.location(), L"memory:114");
    }
    // The size is checked before the first swap, so a refused call leaves the data unchanged.
    EXPECT_EQ(data, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  }
}

TEST(FloatClassTest, NaNAndInfinity)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(isNaN(nan));
  EXPECT_FALSE(isNaN(inf));
  EXPECT_FALSE(isNaN(1.0));
  // The result carries the sign of the infinity, and is 0 for NaN and for finite values, even one
  // near the limit such as -1e308.
  EXPECT_EQ(isInf(inf), 1);
  EXPECT_EQ(isInf(-inf), -1);
  EXPECT_EQ(isInf(nan), 0);
  EXPECT_EQ(isInf(-1e308), 0);
}

}  // namespace
