#include "eng/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace raxoeng {

namespace {

constexpr int kMaxPrecision = 17;
// Digits asked for when the first rounding digit is a 5: enough that the digits after
// the rounding position show whether the exact value lies on the tie, above or below.
constexpr int kTieDigits = 40;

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

void magnitudeDigits(double magnitude, int precision, Digits& out)
{
  char buffer[kTieDigits + 16];
  char digits[kTieDigits + 2];
  // One digit more than wanted; unless it is a 5, it decides the rounding alone.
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

}  // namespace raxoeng
