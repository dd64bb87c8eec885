#pragma once

#include <cstdint>
#include <string>

namespace halvorn {

// Text conversions of the XML layer. Names and texts cross the document helper as UTF-8
// and are converted to the XML library's UTF-16 explicitly (never through the locale);
// numbers are written and read with the C library's conventions whatever the locale.
namespace pv_xml_text {

// UTF-8 to UTF-16 and back. Malformed UTF-8 bytes and unpaired surrogates become U+FFFD.
std::u16string toUtf16(const char* text);
std::u16string toUtf16(const std::string& text);
std::string toUtf8(const char16_t* text);
// Whether `text` is UTF-8 that the conversions give back as the same bytes (no malformed byte,
// no encoded surrogate, no NUL).
bool isUtf8Text(const std::string& text);

// printf with one number, formatted with a decimal point whatever the locale.
std::string formatInt(int32_t value);                        // "%d"
std::string formatDouble(double value, const char* format);  // "%.7f", "%f", "%.6f", ...

// Reads as sscanf does: leading white space is passed over, the longest number prefix is
// taken ("12abc" gives 12); false when no number starts the text.
bool scanInt(const std::string& text, int32_t& value);       // "%d"
bool scanDouble(const std::string& text, double& value);     // "%lf"
// As scanDouble, but false for a number that is not finite (NaN, an infinity, "1e400").
bool scanFiniteDouble(const std::string& text, double& value);
// Stream extraction of an integer: as scanInt, but false on overflow of the 32-bit range.
bool extractInt(const std::string& text, int32_t& value);

// True for "true", "1" or "yes" in any letter case.
bool isTrueText(const std::string& text);

// ASCII case-insensitive order, character by character.
bool lessNoCase(const std::string& a, const std::string& b);

// ASCII case-insensitive equality.
bool equalsNoCase(const std::string& a, const char* b);

}  // namespace pv_xml_text
}  // namespace halvorn
