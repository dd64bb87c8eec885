/*
 * Takes the white space and the sign itself, leaves the digits to readDecimal, and sets the
 * results only once that has succeeded.
 */
#include "core/pv_scan_double.h"

#include <charconv>
#include <cstring>

#include "core/pv_line_scanner.h"
#include "core/pv_number_text.h"

namespace halvorn {

bool scanDouble(const char* text, double& value, const char** end) {
  if (text == nullptr) return false;
  const char* p = text;
  while (pv_line_scanner::isSpace(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  // A second sign ends the read, so "+-5" returns false.
  if (*p == '+' || *p == '-') return false;
  double magnitude = 0.0;
  const auto result = readDecimal(p, p + std::strlen(p), magnitude);
  if (result.ec != std::errc()) return false;
  value = negative ? -magnitude : magnitude;
  if (end != nullptr) *end = result.ptr;
  return true;
}

}  // namespace halvorn
