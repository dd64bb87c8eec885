/*
 * Reads the number at the start of a text and ignores what follows; the wide-text double goes
 * through the narrow reader, the integer is counted digit by digit.
 */
#include "app/leading_number.h"

#include <algorithm>
#include <charconv>

namespace wizard {

double leadingDouble(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || (text[start] >= '\t' && text[start] <= '\r'))) ++start;
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  // std::from_chars accepts a leading minus but no plus.
  if (first < last && *first == '+') ++first;
  double value = 0.0;
  const auto result = std::from_chars(first, last, value);
  return result.ec == std::errc() ? value : 0.0;
}

double leadingDouble(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) {
    // Stops here because the cast could forge a digit: U+0131 would become 0x31, "1".
    if (c >= 0x80) break;
    narrow.push_back(static_cast<char>(c));
  }
  return leadingDouble(narrow);
}

int32_t leadingInt(const std::wstring& text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == L' ' || (text[at] >= L'\t' && text[at] <= L'\r'))) ++at;
  const bool negative = at < text.size() && text[at] == L'-';
  if (at < text.size() && (text[at] == L'-' || text[at] == L'+')) ++at;
  // Counted towards the magnitude of the range's end, so that INT32_MIN is read exactly.
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  int64_t value = 0;
  // Capping after each digit keeps the product within 64 bits however long the text: "-2147483649"
  // stops at 2147483648, negated to INT32_MIN.
  for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at)
    value = std::min<int64_t>(value * 10 + (text[at] - L'0'), limit);
  return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace wizard
