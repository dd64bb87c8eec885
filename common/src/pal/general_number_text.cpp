#include "pal/general_number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace PAL {

namespace {

constexpr int kMaxPrecision = 17;
// Digits asked for when the first rounding digit is a 5: enough that the digits after
// the rounding position show whether the exact value lies on the tie, above or below.
constexpr int kTieDigits = 40;
// Up to this precision the shortest round-trip digits of a double decide its rounding.
constexpr int kShortestSafeDigits = 15;

// Scientific digits of |value| (no sign, no point): `count` significant digits rounded
// half away from zero, and the decimal exponent of the first digit.
struct Digits {
  char text[kMaxPrecision + 1];
  int count;
  int exponent;
};

// Parses "d.ddde+xx" (from to_chars scientific) into the digits; returns their count and
// sets the exponent.
int splitScientific(const char* begin, const char* end, char* digits, int& exponent)
{
  int n = 0;
  const char* p = begin;
  for (; p != end && *p != 'e'; ++p) {
    if (*p != '.') digits[n++] = *p;
  }
  exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
  return n;
}

// Rounds the digit string `all` (n digits, exponent e) to `precision` digits, half up.
void roundDigits(const char* all, int n, int exponent, int precision, Digits& out)
{
  std::memcpy(out.text, all, static_cast<std::size_t>(precision));
  out.count = precision;
  out.exponent = exponent;
  if (n <= precision || all[precision] < '5') return;
  int i = precision - 1;
  while (i >= 0 && out.text[i] == '9') out.text[i--] = '0';
  if (i >= 0) {
    ++out.text[i];
    return;
  }
  out.text[0] = '1';  // 9.99 rounded up to 10.0: one more decimal place in front
  ++out.exponent;
}

// Exact rounding by asking for one digit more than wanted, and for many digits when that
// digit is a 5 (the exact value may lie on, above or below the tie).
void magnitudeDigitsExact(double magnitude, int precision, Digits& out)
{
  char buffer[kTieDigits + 16];
  char digits[kTieDigits + 2];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific,
                         precision);
  int exponent = 0;
  int n = splitScientific(buffer, r.ptr, digits, exponent);
  if (digits[precision] == '5') {
    r = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific,
                      kTieDigits);
    n = splitScientific(buffer, r.ptr, digits, exponent);
  }
  roundDigits(digits, n, exponent, precision, out);
}

// Powers of ten that doubles hold exactly.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// The quick path handles up to this many digits of values in [1e-5, 1e15).
constexpr int kQuickDigits = 9;
// Distance from a rounding boundary below which the quick path gives up: far above the
// error of one correctly rounded multiplication or division of a value below 1e10.
constexpr double kQuickMargin = 1e-5;

// The `precision` digits as an integer: the magnitude scaled by a power of ten so that it
// has `precision` digits before the point, then rounded. One multiplication or division
// by an exact power of ten errs by at most half an ulp of the scaled value; when the
// fraction lies closer than kQuickMargin to one half, the exact path decides instead.
bool quickDigits(double magnitude, int precision, Digits& out)
{
  if (precision > kQuickDigits || !(magnitude >= 1e-5) || !(magnitude < 1e15)) return false;
  int exponent = 0;
  while (exponent < 15 && magnitude >= kPow10[exponent + 1]) ++exponent;
  if (magnitude < 1.0) {
    exponent = -1;
    while (exponent > -5 && magnitude * kPow10[-exponent] < 1.0) --exponent;
  }
  const int shift = precision - 1 - exponent;  // scaled = magnitude x 10^shift
  double scaled = shift >= 0 ? magnitude * kPow10[shift] : magnitude / kPow10[-shift];
  const double floorValue = std::floor(scaled);
  const double fraction = scaled - floorValue;
  if (std::fabs(fraction - 0.5) < kQuickMargin) return false;
  uint64_t digits = static_cast<uint64_t>(floorValue) + (fraction > 0.5 ? 1 : 0);
  const uint64_t limit = static_cast<uint64_t>(kPow10[precision]);
  if (digits < limit / 10 || digits > limit) return false;  // the exponent guess was off
  if (digits == limit) {
    digits /= 10;
    ++exponent;
  }
  const auto r = std::to_chars(out.text, out.text + sizeof out.text, digits);
  out.count = static_cast<int>(r.ptr - out.text);
  out.exponent = exponent;
  return out.count == precision;
}

// Up to 15 digits the shortest round-trip digits S of the double decide the rounding: the
// exact value lies within half an ulp of S, which is less than half a unit of the 15th
// digit, and no rounding boundary of `precision` digits can lie between the value and S
// (it would be a shorter or closer round-trip text than S). Only when S itself ends on
// such a boundary ("...5" just after the last wanted digit) is the exact value needed.
// A subnormal double holds fewer than 53 significant bits, so its shortest digits may be
// fewer than 15 and decide nothing: it takes the exact path.
void magnitudeDigits(double magnitude, int precision, Digits& out)
{
  if (quickDigits(magnitude, precision, out)) return;
  if (precision > kShortestSafeDigits || magnitude < std::numeric_limits<double>::min()) {
    magnitudeDigitsExact(magnitude, precision, out);
    return;
  }
  char buffer[40];
  char digits[kMaxPrecision + 8];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  int exponent = 0;
  const int n = splitScientific(buffer, r.ptr, digits, exponent);
  if (n <= precision) {
    std::memcpy(out.text, digits, static_cast<std::size_t>(n));
    out.count = n;
    out.exponent = exponent;
    return;
  }
  if (n == precision + 1 && digits[precision] == '5') {
    magnitudeDigitsExact(magnitude, precision, out);
    return;
  }
  roundDigits(digits, n, exponent, precision, out);
}

std::size_t writeSpecial(double value, char* out)
{
  const char* text = std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  const std::size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return n;
}

}  // namespace

std::size_t formatGeneral(double value, int precision, char* out)
{
  if (!std::isfinite(value)) return writeSpecial(value, out);
  if (precision < 1) precision = 1;
  if (precision > kMaxPrecision) precision = kMaxPrecision;
  char* p = out;
  if (std::signbit(value)) {
    *p++ = '-';
    value = -value;
  }
  if (value == 0.0) {
    *p++ = '0';
    return static_cast<std::size_t>(p - out);
  }
  Digits d;
  magnitudeDigits(value, precision, d);
  int count = d.count;
  while (count > 1 && d.text[count - 1] == '0') --count;
  const int x = d.exponent;
  if (x < -4 || x >= precision) {
    *p++ = d.text[0];
    if (count > 1) {
      *p++ = '.';
      std::memcpy(p, d.text + 1, static_cast<std::size_t>(count - 1));
      p += count - 1;
    }
    *p++ = 'e';
    *p++ = x < 0 ? '-' : '+';
    const int ax = x < 0 ? -x : x;
    if (ax < 10) *p++ = '0';
    p = std::to_chars(p, p + 4, ax).ptr;
    return static_cast<std::size_t>(p - out);
  }
  if (x < 0) {
    *p++ = '0';
    *p++ = '.';
    for (int i = -1; i > x; --i) *p++ = '0';
    std::memcpy(p, d.text, static_cast<std::size_t>(count));
    p += count;
    return static_cast<std::size_t>(p - out);
  }
  const int intDigits = x + 1;
  for (int i = 0; i < intDigits; ++i) *p++ = i < count ? d.text[i] : '0';
  if (count > intDigits) {
    *p++ = '.';
    std::memcpy(p, d.text + intDigits, static_cast<std::size_t>(count - intDigits));
    p += count - intDigits;
  }
  return static_cast<std::size_t>(p - out);
}

std::string generalText(double value, int precision)
{
  char buffer[kGeneralTextMax];
  return std::string(buffer, formatGeneral(value, precision, buffer));
}

std::wstring generalWText(double value, int precision)
{
  char buffer[kGeneralTextMax];
  const std::size_t n = formatGeneral(value, precision, buffer);
  return std::wstring(buffer, buffer + n);
}

}  // namespace PAL
