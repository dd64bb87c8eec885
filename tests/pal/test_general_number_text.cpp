// Number texts of the exports: general notation, at most N significant digits, ties of the
// exact binary value rounded away from zero.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "pal/general_number_text.h"

namespace {

struct Case {
  double value;
  int precision;
  const char* text;
};

TEST(NumberText, GeneralNotationTable)
{
  const Case cases[] = {
      {999.492724, 8, "999.49272"},
      {1498.735448, 8, "1498.7354"},
      {500.25, 8, "500.25"},
      {0.125, 2, "0.13"},     // an exact tie: away from zero (glibc printf gives 0.12)
      {-0.125, 2, "-0.13"},
      {2.5, 1, "3"},
      {0.375, 2, "0.38"},
      {1.0000000149011612, 8, "1"},
      {75.123456, 6, "75.1235"},
      {1234.5678, 6, "1234.57"},
      {9.9999996, 6, "10"},
      {999999.5, 6, "1e+06"},
      {100000.0, 6, "100000"},
      {1000000.0, 6, "1e+06"},
      {0.0001, 6, "0.0001"},
      {0.00001234, 6, "1.234e-05"},
      {1.5e20, 8, "1.5e+20"},
      {0.0, 8, "0"},
      {-0.0, 8, "-0"},
      {123.0, 15, "123"},
      {0.1, 15, "0.1"},
      {0.30000000000000004, 15, "0.3"},
      {12.345, 4, "12.35"},   // just above the tie in binary
      {1.4999999999999998, 1, "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PAL::generalText(c.value, c.precision), c.text) << c.value << " at " << c.precision;
  }
}

// Whether the exact binary value lies exactly halfway between two texts of `precision`
// digits (glibc prints the exact decimal digits of a double).
bool isTie(double value, int precision)
{
  char exact[128];
  std::snprintf(exact, sizeof exact, "%.80e", std::fabs(value));
  std::string digits;
  for (const char* p = exact; *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  const std::string tail = digits.substr(static_cast<std::size_t>(precision));
  return tail[0] == '5' && tail.find_first_not_of('0', 1) == std::string::npos;
}

// Away from exact ties the text is the correctly rounded one, which glibc's printf gives.
TEST(NumberText, AgreesWithPrintfAwayFromTies)
{
  std::mt19937_64 random(20061);
  std::uniform_real_distribution<double> exponent(-12.0, 12.0);
  std::uniform_int_distribution<int> digits(1, 17);
  for (int i = 0; i < 200000; ++i) {
    const double value = std::pow(10.0, exponent(random)) * (i % 2 == 0 ? 1 : -1);
    const int precision = digits(random);
    if (isTie(value, precision)) continue;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.*g", precision, value);
    ASSERT_EQ(PAL::generalText(value, precision), expected) << value << " at " << precision;
  }
  // Short decimals stored exactly or nearly so: the ones that end on a 5.
  for (int k = 1; k < 20000; ++k) {
    const double value = k / 1000.0 + 0.0005;
    for (int precision = 1; precision <= 8; ++precision) {
      char expected[64];
      std::snprintf(expected, sizeof expected, "%.*g", precision, value);
      const std::string ours = PAL::generalText(value, precision);
      if (isTie(value, precision)) {
        EXPECT_EQ(ours, PAL::generalText(std::nextafter(value, 2 * value), precision)) << value;
      } else {
        EXPECT_EQ(ours, expected) << value << " at " << precision;
      }
    }
  }
}

// Subnormal doubles hold fewer significant bits than normal ones: their texts too are the
// correctly rounded ones.
TEST(NumberText, SubnormalsAgreeWithPrintf)
{
  EXPECT_EQ(PAL::generalText(7.9205483007699099e-310, 15), "7.92054830076991e-310");
  std::mt19937_64 random(310);
  std::uniform_int_distribution<uint64_t> mantissa(1, (uint64_t(1) << 52) - 1);
  std::uniform_int_distribution<int> digits(1, 17);
  for (int i = 0; i < 20000; ++i) {
    const uint64_t bits = mantissa(random) | (i % 2 == 0 ? 0 : uint64_t(1) << 63);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    const int precision = digits(random);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.*g", precision, value);
    ASSERT_EQ(PAL::generalText(value, precision), expected) << value << " at " << precision;
  }
}

TEST(NumberText, WideFormMatchesNarrow)
{
  EXPECT_EQ(PAL::generalWText(1234.5678, 6), L"1234.57");
}

}  // namespace
