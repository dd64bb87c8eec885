#pragma once
// Decoding of percent-escaped text (URLs, form data).
//
// Failures are PAL::StrDecodeError:
//   code 1 "Input buffer exhausted": a "%" not followed by two more characters (offset: the "%");
//   code 5 "Invalid escape sequence": a "%" followed by anything but two hexadecimal digits,
//          or the escape %00 (offset: the "%");
//   code 6 "Unescaped special character": a character that must be escaped stands as it is
//          (offset: that character).

#include <string>

namespace PAL {

// True when `c` may not stand unescaped: ASCII letters and digits never need escaping;
// ! $ & ' ( ) * + , - . / : ; = ? _ ~ @ need it only when they are "+" with plusIsSpace set
// or occur in `extraReserved` (null for none); every other character needs it (controls,
// space, " # % < > [ \ ] ^ ` { | } DEL and bytes from 0x80).
bool mustBeEscaped(char c, bool plusIsSpace, const char* extraReserved);

// The decoded text: "%" and two hexadecimal digits give that byte, "+" gives a space when
// plusIsSpace is set, other characters that may stand unescaped are kept.
std::string percentDecode(const std::string& text, bool plusIsSpace,
                          const char* extraReserved = nullptr);

// The inverse of percentDecode(text, false): every byte that mustBeEscaped(c, false, nullptr)
// as "%" and two upper-case hexadecimal digits, the others as they are.
std::string percentEncode(const std::string& bytes);

// A file name's bytes as the path of a file URL: every byte outside RFC 3986's unreserved set
// (ASCII letters, digits, "-", ".", "_", "~") as "%" and two upper-case hexadecimal digits,
// "/" kept as the separator. "%", "#", "?", blanks, "\", controls and every byte from 0x80 are
// escaped alike, so that percentDecode(result, false) gives back exactly `bytes`.
std::string fileUrlPath(const std::string& bytes);

}  // namespace PAL
