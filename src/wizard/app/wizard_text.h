#pragma once
// Small text helpers of the wizard: filling printf-like placeholders of catalogue texts, and
// trimming.

#include <cstddef>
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

// The part of `text` that a box, a status line or a tooltip shows: at most
// kShownCharacters characters over at most kShownLines lines, a run of more than
// kShownUnbrokenRun characters without a blank or line break broken into lines of that length,
// and " [...]" where the text was cut. A server's or the engine's text can be of any length;
// whoever shows an excerpt logs the whole text.
constexpr std::size_t kShownCharacters = 1000;
constexpr std::size_t kShownLines = 12;
constexpr std::size_t kShownUnbrokenRun = 80;
std::wstring shownExcerpt(const std::wstring& text);

// The catalogue text of one of the wizard's numbered strings (146, 199, ...), from the
// "wizard" message catalogue installed beside the libraries.
std::wstring wizardString(unsigned id);

// The notice of `count` files handed over that were not taken because `waiting` files wait
// already: the names of the first of them (`names`, without folder) as a person reads them,
// one a line, at most kRefusedNamesShown, and then how many more the Log page lists with their
// folders.
constexpr std::size_t kRefusedNamesShown = 8;
std::wstring refusedFilesText(const std::vector<std::wstring>& names, std::size_t count, int waiting);

}  // namespace wizard

namespace wizard {

// `text` with the value behind every "sessionID=" (any letter case; up to the next "&", ";",
// quote, angle bracket or white space) shortened by plat::http::maskSecret, so that logged
// texts and URLs never hold a whole session id.
std::wstring maskSessionIds(const std::wstring& text);

// `text` with the password of every address in it ("scheme://user:password@host...", up to the
// next white space, quote or angle bracket) masked as "***", as the HTTP layer masks it, and
// then maskSessionIds applied, so that texts the wizard logs or shows never hold a password
// given in a server address.
std::wstring maskAddressSecrets(const std::wstring& text);

// `text` with every occurrence of `secret` (not empty), as it is and percent-encoded, replaced
// by maskedSecret(secret): masks a known session id whole, whatever characters it holds.
std::wstring maskKnownSecret(const std::wstring& text, const std::wstring& secret);

// `url` without the user information before its host ("http://user:password@host/x" gives
// "http://host/x"); other texts unchanged. For addresses handed to other programs.
std::wstring withoutUserInfo(const std::wstring& url);

// `reply` (a script's answer, lines ending in line feeds) with the whole value of every line
// "sessionID=<value>" shortened by maskedSecret: in an answer the id runs to the end of its
// line, whatever blanks, "&" or ";" it holds.
std::wstring maskSessionIdLines(const std::wstring& reply);

// One secret shortened by plat::http::maskSecret. Whatever the server sent (any character,
// even a lone surrogate) gives a text; nothing is thrown.
std::wstring maskedSecret(const std::wstring& secret);

}  // namespace wizard
