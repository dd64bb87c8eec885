/*
 * Checks the conversions between FILETIME, which counts 100-nanosecond ticks from 1601 in two
 * 32-bit halves, and Unix times given as timespec or time_t. Most cases go through the raw 64-bit
 * tick count, so expected values can be written as plain numbers. Conversions to FILETIME report
 * success and fill an output argument, which must stay unchanged on refusal. The cases concentrate
 * on both ends of the range and on rounding.
 */
#include "platform/win/filetime.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// As ticks this distance is 11644473600 * 10^7 = 116444736000000000, the value of the Unix epoch
// in the tables below.
constexpr int64_t k1601 = -11644473600;   // 1601-01-01 as a time_t

TEST(FileTime, HalvesKeepTheWindowsLayout) {
  FILETIME ft = win::fileTimeFromTicks(0x0123456789ABCDEFull);
  EXPECT_EQ(ft.dwLowDateTime, 0x89ABCDEFu);
  EXPECT_EQ(ft.dwHighDateTime, 0x01234567u);
  EXPECT_EQ(win::fileTimeTicks(ft), 0x0123456789ABCDEFull);
  static_assert(sizeof(FILETIME) == 8, "two DWORDs");
}

TEST(FileTime, TimespecRoundTripsAtKnownInstants) {
  struct Case { int64_t sec; long nsec; uint64_t ticks; };
  // The nanoseconds count forward from the second even before 1970: -1 s plus 0.5 s is half a
  // second before the epoch, or 5000000 ticks less. All nanoseconds here are multiples of 100, so
  // the way back is exact.
  const Case cases[] = {
      {0, 0, 116444736000000000ull},
      {k1601, 0, 0},
      {k1601, 100, 1},
      {1, 500000000, 116444736015000000ull},
      {-1, 500000000, 116444735995000000ull},    // 1969-12-31 23:59:59.5
      {946684800, 123456700, 125911584001234567ull},   // 2000-01-01 00:00:00.1234567
  };
  for (const Case& c : cases) {
    std::timespec ts{};
    ts.tv_sec = c.sec;
    ts.tv_nsec = c.nsec;
    FILETIME ft{};
    ASSERT_TRUE(win::fileTimeFromTimespec(ts, ft)) << c.sec;
    EXPECT_EQ(win::fileTimeTicks(ft), c.ticks) << c.sec;
    std::timespec back = win::fileTimeToTimespec(ft);
    EXPECT_EQ(back.tv_sec, c.sec);
    EXPECT_EQ(back.tv_nsec, c.nsec);
  }
}

TEST(FileTime, ToTimeTRoundsTowardThePast) {
  // Half a second before the epoch gives -1; cutting off the fraction would give 0.
  EXPECT_EQ(win::fileTimeToTimeT(win::fileTimeFromTicks(116444735995000000ull)), -1);
  EXPECT_EQ(win::fileTimeToTimeT(win::fileTimeFromTicks(116444736009999999ull)), 0);
  EXPECT_EQ(win::fileTimeToTimeT(win::fileTimeFromTicks(0)), k1601);
}

TEST(FileTime, SubTickNanosecondsAreDropped) {
  std::timespec ts{};
  ts.tv_sec = 0;
  ts.tv_nsec = 199;
  FILETIME ft{};
  ASSERT_TRUE(win::fileTimeFromTimespec(ts, ft));
  // 199 ns hold one whole tick of 100 ns; the other 99 are lost.
  EXPECT_EQ(win::fileTimeTicks(ft), 116444736000000001ull);
}

TEST(FileTime, UnrepresentableInstantsAreRefused) {
  // A recognisable value that shows whether a refused conversion wrote to its output.
  const FILETIME sentinel = win::fileTimeFromTicks(42);
  struct Case { int64_t sec; long nsec; };
  // Covers times before 1601, even by a single nanosecond, nanoseconds outside 0 to 999999999, and
  // seconds so large that multiplying them by 10^7 would overflow.
  const Case cases[] = {
      {k1601 - 1, 0},
      {k1601 - 1, 999999999},
      {0, -1},
      {0, 1000000000},
      {std::numeric_limits<int64_t>::max(), 0},
      {std::numeric_limits<int64_t>::min(), 0},
      {1833029933771, 0},     // just beyond the last tick (2^64 - 1 ticks is 30828-09-14)
  };
  for (const Case& c : cases) {
    std::timespec ts{};
    ts.tv_sec = c.sec;
    ts.tv_nsec = c.nsec;
    FILETIME ft = sentinel;
    EXPECT_FALSE(win::fileTimeFromTimespec(ts, ft)) << c.sec << " " << c.nsec;
    EXPECT_EQ(win::fileTimeTicks(ft), 42u);
  }
  FILETIME ft = sentinel;
  // 2^64 - 1 ticks are 1844674407370.9551615 s; less 11644473600 that leaves 1833029933770 whole
  // seconds, and one more is out of range.
  EXPECT_TRUE(win::fileTimeFromTimeT(1833029933770, ft));   // the last whole second
  EXPECT_FALSE(win::fileTimeFromTimeT(k1601 - 1, ft));
  EXPECT_TRUE(win::fileTimeFromTimeT(k1601, ft));
  EXPECT_EQ(win::fileTimeTicks(ft), 0u);
}

// The last tick has a fraction of .9551615 s, so the range check must accept part of the last
// second rather than refuse it whole.
TEST(FileTime, LastTickConvertsBothWays) {
  const uint64_t last = std::numeric_limits<uint64_t>::max();
  std::timespec ts = win::fileTimeToTimespec(win::fileTimeFromTicks(last));
  FILETIME back{};
  ASSERT_TRUE(win::fileTimeFromTimespec(ts, back));
  EXPECT_EQ(win::fileTimeTicks(back), last);
}

}  // namespace
