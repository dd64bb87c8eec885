#pragma once
// Conversion between wide text (UTF-16 code units held in std::wstring) and narrow text.
//
// These are the only conversions between the two text forms in the whole system; nothing
// calls the C library's locale-dependent wcstombs family or changes the global locale.
//
// Narrow text on Linux is UTF-8: file names, instrument texts and C run-time texts are all
// read and written as UTF-8, so `widen` and `narrow` convert exactly like `fromUtf8` and
// `toUtf8`. They keep their locale argument so that callers can say which locale the text
// came from; the locale is not consulted and the process-wide locale is never touched,
// which makes every conversion safe to run beside number parsing on other threads.
//
// Failures throw PAL::StrCodeCvtError:
//   code 1 "Input buffer exhausted": the input ends inside a UTF-8 sequence; the offset is
//          the position of the sequence's lead byte;
//   code 2 "Character sequence invalid or has no mapping": an illegal sequence (overlong
//          form, stray continuation byte, encoded surrogate, value above 0x10FFFF) or an
//          illegal UTF-16 unit (a low surrogate without its high surrogate, a high surrogate
//          followed by a unit that is not a low surrogate, a wchar_t above 0xFFFF); the
//          offset is the position of the offending character.
// Offsets count bytes when reading UTF-8 and wide characters when reading UTF-16.

#include <cstddef>
#include <locale>
#include <string>

namespace PAL {

// Outcome of one run of the strict UTF-8/UTF-16 routines.
enum class CodeCvtResult {
  ok,               // all input converted
  inputExhausted,   // the input ends inside a character
  outputExhausted,  // the next character does not fit into the output
  illegal           // illegal input
};

// Converts UTF-16 units from [from, fromEnd) into UTF-8 bytes at [to, toEnd), strictly.
// `from` and `to` are advanced past what was converted; on a result other than ok, `from`
// points at the character that stopped the conversion. A high surrogate that is the last
// unit of the input is written on its own, as the three-byte form of its value.
CodeCvtResult utf16ToUtf8(const wchar_t*& from, const wchar_t* fromEnd, char*& to, char* toEnd);

// Converts UTF-8 bytes from [from, fromEnd) into UTF-16 units at [to, toEnd), strictly.
// `from` and `to` are advanced as by utf16ToUtf8; on a result other than ok, `from` points at
// the lead byte of the sequence that stopped the conversion.
CodeCvtResult utf8ToUtf16(const char*& from, const char* fromEnd, wchar_t*& to, wchar_t* toEnd);

// Number of bytes of a UTF-8 sequence as told by its lead byte (1 to 6; lead bytes 0x80 to
// 0xBF count as one byte and then fail isLegalUtf8).
std::size_t utf8SequenceLength(unsigned char lead);

// True when the `length` bytes at `seq` form one legal UTF-8 sequence of 1 to 4 bytes
// (no overlong form, no value above 0x10FFFF). Encoded surrogates (lead 0xED followed by
// 0xA0 or more) pass here; utf8ToUtf16 rejects their value.
bool isLegalUtf8(const unsigned char* seq, std::size_t length);

// Wide text to UTF-8.
std::string toUtf8(const std::wstring& text);

// UTF-8 to wide text.
std::wstring fromUtf8(const std::string& text);

// Narrow text (UTF-8 on Linux, see above) to wide text; the locale is not consulted.
std::wstring widen(const std::string& text, const std::locale& loc = std::locale::classic());

// Wide text to narrow text (UTF-8 on Linux, see above); the locale is not consulted.
std::string narrow(const std::wstring& text, const std::locale& loc = std::locale::classic());

}  // namespace PAL
