/*
 * Reads numbers from the start of a text and writes them in fixed notation without regard to the
 * locale. The leading functions pass over blanks and take the sign themselves, because from_chars
 * accepts no '+', then hand the digits to readDecimal. That turns an underflow into a signed zero
 * and leaves an overflow an error, which belowOne tells apart from the digits alone.
 */
#include "core/pv_number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/pv_line_scanner.h"

namespace halvorn {
namespace {

// Whether the decimal number of [first, last) (as from_chars matched it) is below 1 in
// magnitude: its first significant digit stands after the decimal point once the exponent is
// applied. A number that from_chars finds out of range is an underflow exactly when it is.
bool belowOne(const char* first, const char* last) {
  const char* p = first;
  if (p < last && *p == '-') ++p;
  long position = 0;  // the power of ten of the first significant digit, before the exponent
  bool significant = false;
  bool afterPoint = false;
  for (; p < last && !significant; ++p) {
    if (*p == '.') {
      afterPoint = true;
    } else if (*p >= '1' && *p <= '9') {
      significant = true;
    } else if (*p == '0') {
      if (afterPoint) --position;
    } else {
      break;
    }
  }
  if (!significant) return false;
  if (afterPoint) {
    // The digit itself stands one place further behind the point than the zeros counted: 0.0012
    // counts -2 and ends at -3, as in 1.2e-3. Without a point each later digit adds one, so 123
    // gives 2.
    --position;
  } else {
    while (p < last && *p >= '0' && *p <= '9') {
      ++position;
      ++p;
    }
  }
  while (p < last && *p != 'e' && *p != 'E') ++p;
  long exponent = 0;
  if (p < last) {
    ++p;
    const bool negative = p < last && *p == '-';
    if (p < last && (*p == '-' || *p == '+')) ++p;
    for (; p < last && *p >= '0' && *p <= '9'; ++p) {
      // The cap keeps a very long exponent from overflowing; the sign of the sum below is all that
      // matters. "1e-400" gives -400, below one; "0.001e400" gives 397, an overflow.
      if (exponent < 1000000) exponent = exponent * 10 + (*p - '0');
    }
    if (negative) exponent = -exponent;
  }
  return position + exponent < 0;
}

template <typename Number>
std::from_chars_result readDecimalNumber(const char* first, const char* last, Number& value) {
  std::from_chars_result result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range && belowOne(first, result.ptr)) {
    // from_chars leaves `value` untouched when out of range, so the zero has to be stored here;
    // result.ptr still points behind the number.
    value = first < last && *first == '-' ? -Number(0) : Number(0);
    result.ec = std::errc();
  }
  return result;
}

}  // namespace

std::from_chars_result readDecimal(const char* first, const char* last, double& value) {
  return readDecimalNumber(first, last, value);
}

std::from_chars_result readDecimal(const char* first, const char* last, float& value) {
  return readDecimalNumber(first, last, value);
}

double leadingDouble(const char* text) {
  if (text == nullptr) return 0.0;
  while (pv_line_scanner::isSpace(*text)) ++text;
  const bool negative = *text == '-';
  if (*text == '+' || *text == '-') ++text;
  // Without this test from_chars would take the second sign itself, and "--5" would read as 5.
  if (*text == '+' || *text == '-') return 0.0;
  double value = 0.0;
  const auto result = readDecimal(text, text + std::strlen(text), value);
  if (result.ec != std::errc()) return 0.0;
  return negative ? -value : value;
}

bool leadingFiniteDouble(const char* text, double& value) {
  value = 0.0;
  if (text == nullptr) return true;
  while (pv_line_scanner::isSpace(*text)) ++text;
  const char* digits = text;
  if (*digits == '+' || *digits == '-') ++digits;
  if (*digits == '+' || *digits == '-') return true;
  double read = 0.0;
  const auto result = readDecimal(digits, digits + std::strlen(digits), read);
  // Only a number that is too large or not finite gives false; a text without a number gives true
  // with 0. from_chars also reads "inf" and "nan", hence the isfinite test.
  if (result.ec == std::errc::result_out_of_range) return false;
  if (result.ec != std::errc()) return true;
  if (!std::isfinite(read)) return false;
  value = *text == '-' ? -read : read;
  return true;
}

bool leadingNumber(const char* text, double& value) {
  value = 0.0;
  if (text == nullptr) return false;
  while (pv_line_scanner::isSpace(*text)) ++text;
  const char* digits = *text == '+' || *text == '-' ? text + 1 : text;
  double read = 0.0;
  const auto result = readDecimal(digits, digits + std::strlen(digits), read);
  if (result.ec != std::errc() || !std::isfinite(read)) return false;
  value = *text == '-' ? -read : read;
  return true;
}

int leadingInt(const char* text) { return text == nullptr ? 0 : pv_line_scanner::atoi(text); }

std::string fixedText(double value, int decimals) {
  // The largest double has 309 digits before the point, so with sign and point 89 decimals always
  // fit; a result that does not fit gives an empty text.
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return std::string();
  return std::string(text, result.ptr);
}

}  // namespace halvorn
