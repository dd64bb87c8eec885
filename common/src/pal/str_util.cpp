/*
 * Trims texts at either end and compares them without regard to case. The narrow and wide trims
 * share templates that differ only in the whitespace set passed in.
 */
#include "pal/str_util.h"

namespace PAL {

const char kWhitespace[] = " \t\n\r";
const wchar_t kWideWhitespace[] = L" \t\n\r";

namespace {

// Searching for the first character to keep handles a whole run at once: "  a b" finds index 2 and
// yields "a b", inner space kept.
template <class String, class Char>
String trimLeftOf(const String& text, const Char* whitespace) {
  const auto first = text.find_first_not_of(whitespace);
  if (first == String::npos) return String();
  return text.substr(first);
}

template <class String, class Char>
String trimRightOf(const String& text, const Char* whitespace) {
  // The index found is that of the last kept character, hence the + 1 below: "ab  " finds 1 and
  // keeps 2 characters.
  const auto last = text.find_last_not_of(whitespace);
  if (last == String::npos) return String();
  return text.substr(0, last + 1);
}

}  // namespace

std::string trimLeft(const std::string& text) { return trimLeftOf(text, kWhitespace); }

std::wstring trimLeft(const std::wstring& text) { return trimLeftOf(text, kWideWhitespace); }

std::string trimRight(const std::string& text) { return trimRightOf(text, kWhitespace); }

std::wstring trimRight(const std::wstring& text) { return trimRightOf(text, kWideWhitespace); }

std::string trim(const std::string& text) { return trimRight(trimLeft(text)); }

std::wstring trim(const std::wstring& text) { return trimRight(trimLeft(text)); }

std::wstring toLower(const std::wstring& text, const std::locale& loc) {
  const auto& ctype = std::use_facet<std::ctype<wchar_t>>(loc);
  std::wstring lower(text);
  // Each unit is replaced in place, so the result has the same length as the input.
  for (wchar_t& unit : lower) {
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;  // half of a pair: no case of its own
    unit = ctype.tolower(unit);
  }
  return lower;
}

int toLowerCompare(const std::wstring& a, const std::wstring& b, const std::locale& loc) {
  // The order is that of the lower-cased units' values, not the collation of `loc`.
  return toLower(a, loc).compare(toLower(b, loc));
}

}  // namespace PAL
