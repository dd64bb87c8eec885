#pragma once
// Trimming and case folding of texts.
//
// Whitespace is exactly space, tab, line feed and carriage return (" \t\n\r"); a text of
// whitespace only trims to the empty text.

#include <locale>
#include <string>

namespace PAL {

// The whitespace set used for trimming and by the number parsers and base64 decoders.
extern const char kWhitespace[];
extern const wchar_t kWideWhitespace[];

std::string trimLeft(const std::string& text);
std::wstring trimLeft(const std::wstring& text);
std::string trimRight(const std::string& text);
std::wstring trimRight(const std::wstring& text);
std::string trim(const std::string& text);
std::wstring trim(const std::wstring& text);

// Lower-cases a wide text unit by unit with the character-class facet of `loc` (a file path
// passes its own locale). Surrogate units are left as they are.
std::wstring toLower(const std::wstring& text, const std::locale& loc);

// Compares two wide texts after lower-casing both with toLower: negative, 0 or positive as
// std::wstring::compare.
int toLowerCompare(const std::wstring& a, const std::wstring& b, const std::locale& loc);

}  // namespace PAL
