#include "core/pv_number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/pv_line_scanner.h"

namespace halvorn {

double leadingDouble(const char* text) {
  if (text == nullptr) return 0.0;
  while (pv_line_scanner::isSpace(*text)) ++text;
  const bool negative = *text == '-';
  if (*text == '+' || *text == '-') ++text;
  if (*text == '+' || *text == '-') return 0.0;
  double value = 0.0;
  const auto result = std::from_chars(text, text + std::strlen(text), value, std::chars_format::general);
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
  const auto result = std::from_chars(digits, digits + std::strlen(digits), read, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) return false;
  if (result.ec != std::errc()) return true;
  if (!std::isfinite(read)) return false;
  value = *text == '-' ? -read : read;
  return true;
}

int leadingInt(const char* text) { return text == nullptr ? 0 : pv_line_scanner::atoi(text); }

std::string fixedText(double value, int decimals) {
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return std::string();
  return std::string(text, result.ptr);
}

}  // namespace halvorn
