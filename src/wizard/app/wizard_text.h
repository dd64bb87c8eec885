#pragma once
// Small text helpers of the wizard: filling printf-like placeholders of catalogue texts, and
// trimming.

#include <string>
#include <vector>

namespace wizard {

// Replaces each "%s", "%d" or "%x" of `format`, in order, by the next of `arguments` (already
// formatted); "%%" gives "%". Placeholders without an argument become empty.
std::wstring fillPlaceholders(const std::wstring& format, const std::vector<std::wstring>& arguments);

// `text` without leading and trailing blanks, tabs, carriage returns and line feeds.
std::wstring trimmed(const std::wstring& text);

// `text` with the letters A to Z in lower case (other characters unchanged).
std::wstring asciiLower(std::wstring text);

// Replaces every occurrence of `from` (not empty) in `text` by `to`.
std::wstring replaceAll(std::wstring text, const std::wstring& from, const std::wstring& to);

// `bytes` with letters, digits and "-._~" as they are and every other byte as "%XX".
std::string percentEncoded(const std::string& bytes);

// The catalogue text of one of the wizard's numbered strings (146, 199, ...), from the
// "wizard" message catalogue installed beside the libraries.
std::wstring wizardString(unsigned id);

}  // namespace wizard

namespace wizard {

// `text` with the value behind every "sessionID=" (any letter case; up to the next "&", ";",
// quote, angle bracket or white space) shortened by plat::http::maskSecret, so that logged
// texts and URLs never hold a whole session id.
std::wstring maskSessionIds(const std::wstring& text);

// One secret shortened by plat::http::maskSecret. Whatever the server sent (any character,
// even a lone surrogate) gives a text; nothing is thrown.
std::wstring maskedSecret(const std::wstring& secret);

}  // namespace wizard
