/*
 * Compares, searches and replaces text without regard to case by working on lower-case copies, and
 * matches wildcard patterns with regard to case. Lowering goes byte by byte, so a position found
 * in a copy is also valid in the original. MatchWildcard walks pattern and text together and
 * leaves single characters and sets to matchOne and matchSet.
 */
#include "zfl/no_case_text.h"

#include <cctype>

namespace ZDAL::ZFL::GENERIC {

std::string LowerCopy(const std::string& text)
{
  std::string lower = text;
  // tolower is undefined for negative values, which a plain char may hold.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

int FindNoCase(const std::string& text, const std::string& part)
{
  const size_t found = LowerCopy(text).find(LowerCopy(part));
  return found == std::string::npos ? -1 : static_cast<int>(found);
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
  return LowerCopy(a) == LowerCopy(b);
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix)
{
  // The length test must come first, or the subtraction would wrap.
  return suffix.size() <= text.size() && EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string RemoveSuffix(const std::string& text, const std::string& suffix)
{
  return EndsWithNoCase(text, suffix) ? text.substr(0, text.size() - suffix.size()) : text;
}

std::string StringReplaceAll(const std::string& text, const std::string& from, const std::string& to)
{
  // An empty search text would be found at the same place forever.
  if (from.empty()) return text;
  const std::string lowerText = LowerCopy(text);
  const std::string lowerFrom = LowerCopy(from);
  std::string result;
  size_t start = 0;
  for (size_t found = lowerText.find(lowerFrom); found != std::string::npos;
       found = lowerText.find(lowerFrom, start)) {
    // The kept pieces come from the original text, so their case survives.
    result += text.substr(start, found - start) + to;
    start = found + from.size();
  }
  return result + text.substr(start);
}

namespace {

// Whether the set starting after '[' at `p` holds `c`; `p` moves past the set.
bool matchSet(const std::string& pattern, size_t& p, unsigned char c)
{
  bool negate = false;
  if (p < pattern.size() && pattern[p] == '!') {
    negate = true;
    ++p;
  }
  bool member = false;
  // A ']' in first place is a member, so "[]a]" holds ']' and 'a'.
  bool first = true;
  while (p < pattern.size() && (first || pattern[p] != ']')) {
    first = false;
    const auto low = static_cast<unsigned char>(pattern[p]);
    // "[a-c]" is a range, but "[c-a]" and "[a-]" fail this test and their characters, '-'
    // included, count singly.
    if (p + 2 < pattern.size() && pattern[p + 1] == '-' && pattern[p + 2] != ']' &&
        static_cast<unsigned char>(pattern[p + 2]) > low) {
      const auto high = static_cast<unsigned char>(pattern[p + 2]);
      member = member || (c >= low && c <= high);
      p += 3;
      continue;
    }
    member = member || c == low;
    ++p;
  }
  if (p < pattern.size()) ++p;  // the closing ']'
  return member != negate;
}

// Whether the element at `p` matches `c`; `next` receives the index after it.
bool matchOne(const std::string& pattern, size_t p, char c, size_t& next)
{
  if (pattern[p] == '?') {
    next = p + 1;
    return true;
  }
  if (pattern[p] == '[') {
    next = p + 1;
    return matchSet(pattern, next, static_cast<unsigned char>(c));
  }
  next = p + 1;
  return pattern[p] == c;
}

}  // namespace

bool MatchWildcard(const std::string& pattern, const std::string& text)
{
  size_t p = 0;
  size_t t = 0;
  // Only the latest '*' is remembered. After a mismatch it takes one more character and matching
  // resumes behind it: with "*ab" and "aab" the first try fails at the second 'a', and the retry
  // from there succeeds.
  size_t starPattern = std::string::npos;
  size_t starText = 0;
  while (t < text.size()) {
    size_t next = 0;
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = ++p;
      starText = t;
      continue;
    }
    if (p < pattern.size() && matchOne(pattern, p, text[t], next)) {
      p = next;
      ++t;
      continue;
    }
    if (starPattern == std::string::npos) return false;
    p = starPattern;
    t = ++starText;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing '*' may match nothing; any other element left over means the text was too short.
  return p == pattern.size();
}

}  // namespace ZDAL::ZFL::GENERIC
