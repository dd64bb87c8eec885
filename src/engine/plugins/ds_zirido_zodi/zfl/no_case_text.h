#pragma once

#include <string>

namespace ZDAL::ZFL::GENERIC {

// Case-insensitive helpers of file specifications (ASCII letters fold).
std::string LowerCopy(const std::string& text);
// Index of `part` in `text` ignoring case; -1 when absent.
int FindNoCase(const std::string& text, const std::string& part);
bool EqualNoCase(const std::string& a, const std::string& b);
bool EndsWithNoCase(const std::string& text, const std::string& suffix);
// `text` without `suffix` when it ends with it ignoring case; otherwise `text`.
std::string RemoveSuffix(const std::string& text, const std::string& suffix);
// Replaces each match of `from` (found ignoring case) by `to`, in one left-to-right pass:
// text produced by a replacement is not searched again.
std::string StringReplaceAll(const std::string& text, const std::string& from, const std::string& to);

// True when the whole text matches the whole pattern: '*' any run, '?' one character, '['
// a set ('!' first negates; ']' first is a member; x-y with x below y a range; other '-' are
// members; an unterminated set ends with the pattern). Everything else matches itself,
// case-sensitively.
bool MatchWildcard(const std::string& pattern, const std::string& text);

}  // namespace ZDAL::ZFL::GENERIC
