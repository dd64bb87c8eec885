#include "pal/fixed_point_text.h"

#include <charconv>
#include <cmath>
#include <cstddef>

namespace PAL {
namespace {

// Digits written beyond the wanted ones. A double that is no exact tie lies further than
// 1e-25 (relative to the last wanted digit) from one, so these digits decide the rounding
// as the exact binary value would.
constexpr int kGuardDigits = 30;

// Adds one to the last digit of `digits` ("0" to "9" and "."), carrying to the left.
void incrementLastDigit(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] == '.') continue;
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

bool allZero(const std::string& digits) {
  for (char c : digits)
    if (c != '0' && c != '.') return false;
  return true;
}

}  // namespace

std::string formatFixed(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (decimals < 0) decimals = 0;
  if (decimals > 17) decimals = 17;
  const bool negative = std::signbit(value);
  char buffer[400];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                     std::chars_format::fixed, decimals + kGuardDigits);
  std::string exact(buffer, written.ptr);
  const std::size_t point = exact.find('.');
  const std::size_t keep = decimals == 0 ? point : point + 1 + decimals;
  const bool roundUp = exact[point + 1 + decimals] >= '5';
  std::string digits = exact.substr(0, keep);
  if (roundUp) incrementLastDigit(digits);
  if (negative && !allZero(digits)) digits.insert(digits.begin(), '-');
  return digits;
}

}  // namespace PAL
