/*
 * Pins down how a DATE, a count of days from 1899-12-30 with the time of day as its fraction,
 * converts to SYSTEMTIME and back. A table of exact values fixes both directions; the other tests
 * cover rounding to seconds, ignored fields and the limits at the years 100 and 9999. Refused
 * input must return 0 and leave the output alone, which is detected by presetting that output.
 */
#include "platform/win/variant_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Expected SYSTEMTIME fields for one date; weekday counts from 0 for Sunday.
struct DateCase {
  DATE date;
  int year, month, day, hour, minute, second, weekday;
};

// Dates whose value is exact in binary, so both directions must agree exactly.
const DateCase kExact[] = {
    {0.0, 1899, 12, 30, 0, 0, 0, 6},
    {1.0, 1899, 12, 31, 0, 0, 0, 0},
    {2.5, 1900, 1, 1, 12, 0, 0, 1},
    {-1.25, 1899, 12, 29, 6, 0, 0, 5},        // negative: the fraction still counts from midnight
    {-1.0, 1899, 12, 29, 0, 0, 0, 5},
    {-2.75, 1899, 12, 28, 18, 0, 0, 4},
    {60.0, 1900, 2, 28, 0, 0, 0, 3},
    {61.0, 1900, 3, 1, 0, 0, 0, 4},           // 1900 is no leap year
    {25569.0, 1970, 1, 1, 0, 0, 0, 4},
    {36526.0, 2000, 1, 1, 0, 0, 0, 6},
    {36585.0, 2000, 2, 29, 0, 0, 0, 2},
    {-657434.0, 100, 1, 1, 0, 0, 0, 5},
    {-657434.5, 100, 1, 1, 12, 0, 0, 5},
    {2958465.0, 9999, 12, 31, 0, 0, 0, 5},
    {2958465.75, 9999, 12, 31, 18, 0, 0, 5},
};

TEST(VariantTime, KnownDatesConvertBothWays) {
  for (const DateCase& c : kExact) {
    SYSTEMTIME st{};
    // Preset so that the zero expected below has to come from the conversion.
    st.wMilliseconds = 7;
    ASSERT_NE(VariantTimeToSystemTime(c.date, &st), 0) << c.date;
    EXPECT_EQ(st.wYear, c.year) << c.date;
    EXPECT_EQ(st.wMonth, c.month) << c.date;
    EXPECT_EQ(st.wDay, c.day) << c.date;
    EXPECT_EQ(st.wHour, c.hour) << c.date;
    EXPECT_EQ(st.wMinute, c.minute) << c.date;
    EXPECT_EQ(st.wSecond, c.second) << c.date;
    EXPECT_EQ(st.wDayOfWeek, c.weekday) << c.date;
    EXPECT_EQ(st.wMilliseconds, 0) << c.date;
    DATE back = 0;
    ASSERT_NE(SystemTimeToVariantTime(&st, &back), 0) << c.date;
    EXPECT_EQ(back, c.date);
  }
}

// Uses EXPECT because a gtest ASSERT returns without a value, which a function with a result does
// not allow. After a refusal the caller goes on with zeroed fields.
SYSTEMTIME toSystemTime(DATE date) {
  SYSTEMTIME st{};
  EXPECT_NE(VariantTimeToSystemTime(date, &st), 0) << date;
  return st;
}

TEST(VariantTime, RoundsToTheNearestSecond) {
  const double second = 1.0 / 86400;
  SYSTEMTIME st = toSystemTime(0.4 * second);
  EXPECT_EQ(st.wSecond, 0);
  st = toSystemTime(0.6 * second);
  EXPECT_EQ(st.wSecond, 1);
  st = toSystemTime(1.0 - 0.3 * second);   // 23:59:59.7 rounds into the next day
  EXPECT_EQ(st.wDay, 31);
  EXPECT_EQ(st.wHour, 0);
  // About -1.9999965: day -1 at 23:59:59.7. Rounding up must carry forward in time to day 0, 30
  // December, although the number itself lies next to -2, which is 28 December.
  st = toSystemTime(-1.0 - (1.0 - 0.3 * second));   // 1899-12-29 23:59:59.7
  EXPECT_EQ(st.wDay, 30);
  EXPECT_EQ(st.wMonth, 12);
  EXPECT_EQ(st.wHour, 0);
}

TEST(VariantTime, SecondsSurviveTheRoundTrip) {
  SYSTEMTIME st{};
  st.wYear = 2023;
  st.wMonth = 7;
  st.wDay = 14;
  st.wHour = 13;
  st.wMinute = 37;
  st.wSecond = 59;
  // Rounding this in would turn 13:37:59.999 into 13:38:00 and break the check on wSecond.
  st.wMilliseconds = 999;   // ignored
  st.wDayOfWeek = 3;        // ignored
  DATE date = 0;
  ASSERT_NE(SystemTimeToVariantTime(&st, &date), 0);
  SYSTEMTIME back = toSystemTime(date);
  EXPECT_EQ(back.wYear, 2023);
  EXPECT_EQ(back.wMonth, 7);
  EXPECT_EQ(back.wDay, 14);
  EXPECT_EQ(back.wHour, 13);
  EXPECT_EQ(back.wMinute, 37);
  EXPECT_EQ(back.wSecond, 59);
  EXPECT_EQ(back.wDayOfWeek, 5);   // a Friday
  st.wYear = 1066;                 // negative date
  ASSERT_NE(SystemTimeToVariantTime(&st, &date), 0);
  EXPECT_LT(date, 0);
  back = toSystemTime(date);
  EXPECT_EQ(back.wYear, 1066);
  EXPECT_EQ(back.wHour, 13);
  EXPECT_EQ(back.wSecond, 59);
}

TEST(VariantTime, DatesOutsideTheRangeAreRefused) {
  const double second = 1.0 / 86400;
  const DATE refused[] = {
      -657435.0,
      -657435.5,
      2958466.0,
      2958465.0 + 1.0 - 0.3 * second,   // rounds to the year 10000
      std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      1e300,
  };
  for (DATE date : refused) {
    SYSTEMTIME st{};
    st.wYear = 1234;
    EXPECT_EQ(VariantTimeToSystemTime(date, &st), 0) << date;
    EXPECT_EQ(st.wYear, 1234) << date;
  }
  EXPECT_EQ(VariantTimeToSystemTime(0.0, nullptr), 0);
  SYSTEMTIME first{};
  // Numerically below -657434.0, yet still on the first valid day, since 0.99 of a day is only its
  // time. The lower limit therefore applies to the whole part: -657435.0 is refused, this is not.
  ASSERT_NE(VariantTimeToSystemTime(-657434.99, &first), 0);   // 0100-01-01 23:45:36
  EXPECT_EQ(first.wYear, 100);
  EXPECT_EQ(first.wHour, 23);
}

TEST(VariantTime, InvalidFieldsAreRefused) {
  // SYSTEMTIME puts the day of the week before the day, so the 0 is an ignored weekday and 29 the
  // day. 2000 is a leap year, 1900 is not, which lets one case spoil the date by changing the year
  // alone.
  const SYSTEMTIME valid = {2000, 2, 0, 29, 23, 59, 59, 0};
  struct Case { const char* what; SYSTEMTIME st; };
  auto with = [&valid](auto change) {
    SYSTEMTIME st = valid;
    change(st);
    return st;
  };
  const Case cases[] = {
      {"year 99", with([](SYSTEMTIME& s) { s.wYear = 99; })},
      {"year 10000", with([](SYSTEMTIME& s) { s.wYear = 10000; })},
      {"month 0", with([](SYSTEMTIME& s) { s.wMonth = 0; })},
      {"month 13", with([](SYSTEMTIME& s) { s.wMonth = 13; })},
      {"day 0", with([](SYSTEMTIME& s) { s.wDay = 0; })},
      {"29 Feb 1900", with([](SYSTEMTIME& s) { s.wYear = 1900; })},
      {"30 Feb", with([](SYSTEMTIME& s) { s.wDay = 30; })},
      {"31 Apr", with([](SYSTEMTIME& s) { s.wMonth = 4; s.wDay = 31; })},
      {"hour 24", with([](SYSTEMTIME& s) { s.wHour = 24; })},
      {"minute 60", with([](SYSTEMTIME& s) { s.wMinute = 60; })},
      {"second 60", with([](SYSTEMTIME& s) { s.wSecond = 60; })},
  };
  DATE date = 0;
  // The unchanged base must convert; otherwise the refusals below would prove nothing about the
  // changed fields.
  ASSERT_NE(SystemTimeToVariantTime(&valid, &date), 0);
  for (const Case& c : cases) {
    DATE out = 123.0;
    EXPECT_EQ(SystemTimeToVariantTime(&c.st, &out), 0) << c.what;
    EXPECT_EQ(out, 123.0) << c.what;
  }
  EXPECT_EQ(SystemTimeToVariantTime(nullptr, &date), 0);
  EXPECT_EQ(SystemTimeToVariantTime(&valid, nullptr), 0);
}

}  // namespace
