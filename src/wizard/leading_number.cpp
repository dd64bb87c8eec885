/*
 * Parses the number at the start of a text with std::from_chars, which ignores the locale.
 */
#include "leading_number.h"

#include <charconv>

namespace wizard {

double leadingDouble(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || (text[start] >= '\t' && text[start] <= '\r'))) ++start;
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  // std::from_chars accepts a minus sign but no plus sign.
  if (first < last && *first == '+') ++first;
  double value = 0.0;
  const auto result = std::from_chars(first, last, value);
  return result.ec == std::errc() ? value : 0.0;
}

double leadingDouble(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) {
    // Stopping at the first non-ASCII character keeps the narrowing below lossless.
    if (c >= 0x80) break;
    narrow.push_back(static_cast<char>(c));
  }
  return leadingDouble(narrow);
}

}  // namespace wizard
