#pragma once
// Strict parsing of numbers out of text.
//
// Every parser reads the whole text or fails:
//  1. the text is trimmed of " \t\n\r" at both ends;
//  2. one value is read: an optional sign ("+", or "-" for signed targets), then digits in
//     the base: 8 octal, 10 decimal, 16 hexadecimal (an optional "0x"/"0X" prefix allowed);
//     any other base lets the text decide: "0x" hexadecimal, a leading "0" octal, else decimal;
//  3. no value, or a value outside the target's range: PAL::StrCvtError code 1 "Invalid input";
//  4. anything left after the value: PAL::StrCvtError code 2 "Parsing of input incomplete".
// So " 42 " gives 42, "42x" fails with code 2 and "x" with code 1.
//
// Numbers are always read in the classic form ("." as decimal point, no grouping, "true" and
// "false" as words), whatever the locale: the locale arguments are accepted for the callers'
// sake and not consulted, and no parser reads or changes the global locale.
//
// Integer targets read "as unsigned" in base 16 take the bit pattern of the unsigned value:
// toInt("FFFFFFFF", 16) is -1, toShort("FFFF", 16) is -1. Unsigned reads refuse a minus sign.
//
// List parsers clear the output, split the text into maximal runs of characters that are not
// delimiters (empty tokens do not exist), parse each token as above except that the token is
// not trimmed (leading whitespace is skipped, anything after the value is code 2), and append
// the values in order. On failure the vector keeps the values appended before the bad token.

#include <cstdint>
#include <locale>
#include <string>
#include <vector>

namespace PAL {

// Narrow text. Base 16: read as unsigned, 0 to 255, the byte's bit pattern; other bases:
// -128 to 127.
signed char toChar(const std::string& text, int base = 10,
                   const std::locale& loc = std::locale::classic());

// Base 16: read as unsigned, 0 to 65535, the bit pattern; other bases: -32768 to 32767.
std::int16_t toShort(const std::wstring& text, int base = 10,
                     const std::locale& loc = std::locale::classic());

// 0 to 65535.
std::uint16_t toUShort(const std::string& text, int base = 10,
                       const std::locale& loc = std::locale::classic());
std::uint16_t toUShort(const std::wstring& text, int base = 10,
                       const std::locale& loc = std::locale::classic());

// Base 16: read as unsigned 32-bit, the bit pattern; other bases: signed 32-bit.
std::int32_t toInt(const std::string& text, int base = 10,
                   const std::locale& loc = std::locale::classic());
std::int32_t toInt(const std::wstring& text, int base = 10,
                   const std::locale& loc = std::locale::classic());

// Unsigned 32-bit.
std::uint32_t toUInt(const std::string& text, int base = 10,
                     const std::locale& loc = std::locale::classic());
std::uint32_t toUInt(const std::wstring& text, int base = 10,
                     const std::locale& loc = std::locale::classic());

// Unsigned 32-bit (the width of the data system's unsigned long).
std::uint32_t toULong(const std::wstring& text, int base = 10,
                      const std::locale& loc = std::locale::classic());

// Decimal floating-point text: sign, digits, decimal point, exponent. Infinity and NaN
// spellings and hexadecimal floats are refused (code 1), as is a value beyond the target's range.
double toDouble(const std::wstring& text, const std::locale& loc = std::locale::classic());
double toDouble(const std::string& text, const std::locale& loc = std::locale::classic());
float toFloat(const std::string& text, const std::locale& loc = std::locale::classic());

// With acceptWords, the first character decides: a digit means the numeric form, anything
// else the word form ("true" or "false"); without acceptWords only the numeric form is read.
// The numeric form accepts only the values 0 and 1.
bool toBool(const std::wstring& text, bool acceptWords,
            const std::locale& loc = std::locale::classic());

void toShortList(const std::wstring& text, std::vector<std::int16_t>& values, int base,
                 const std::locale& loc, const std::wstring& delimiters);
void toIntList(const std::wstring& text, std::vector<std::int32_t>& values, int base,
               const std::locale& loc, const std::wstring& delimiters);
void toULongList(const std::wstring& text, std::vector<std::uint32_t>& values, int base,
                 const std::locale& loc, const std::wstring& delimiters);
void toBoolList(const std::wstring& text, std::vector<bool>& values, bool acceptWords,
                const std::locale& loc, const std::wstring& delimiters);

}  // namespace PAL
