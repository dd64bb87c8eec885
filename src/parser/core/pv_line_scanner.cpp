/*
 * Walks a pointer over the caller's text, which is not copied and so must outlive the scanner.
 * Each read first passes over white space, then takes what it can and leaves p_ behind it.
 */
#include "core/pv_line_scanner.h"

#include <climits>

namespace halvorn {

pv_line_scanner::pv_line_scanner(const char* text) : p_(text == nullptr ? "" : text) {}

bool pv_line_scanner::isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

void pv_line_scanner::skipSpace() {
  while (isSpace(*p_)) ++p_;
}

const char* pv_line_scanner::position() const { return p_; }

bool pv_line_scanner::readWord(std::string& word, std::size_t maximum) {
  skipSpace();
  word.clear();
  if (*p_ == '\0') return false;
  while (*p_ != '\0' && !isSpace(*p_) && word.size() < maximum) word.push_back(*p_++);
  return true;
}

bool pv_line_scanner::readInt(int32_t& value) {
  skipSpace();
  const char* p = p_;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  // Digits past the 32-bit range are consumed but no longer added, so the sum cannot overflow:
  // "99999999999" stops at 9999999999 and is clamped to 2147483647. p_ moves past the number only
  // on success.
  long long number = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (number <= INT32_MAX) number = number * 10 + (*p - '0');
  }
  if (negative) number = -number;
  if (number > INT32_MAX) number = INT32_MAX;
  if (number < INT32_MIN) number = INT32_MIN;
  value = static_cast<int32_t>(number);
  p_ = p;
  return true;
}

int32_t pv_line_scanner::atoi(const char* text) {
  pv_line_scanner scanner(text);
  int32_t value = 0;
  return scanner.readInt(value) ? value : 0;
}

}  // namespace halvorn
