#pragma once

#include <string>

namespace PAL {

// Conversions between UTF-8 and UTF-16 code units for texts that must never fail to
// convert (file names, C library texts, catalogue texts): an ill-formed sequence becomes
// U+FFFD. Strict conversions that report errors are PAL::toUtf8 / PAL::fromUtf8.
std::wstring utf8ToWideLenient(const std::string& text);
std::string wideToUtf8Lenient(const std::wstring& text);

// File names: the file system allows any bytes but "/" and NUL, so a name need not be UTF-8
// (a Latin-1 "caf\xE9.txt" is a valid name). These two convert a name without loss: well-formed
// UTF-8 becomes its characters, and each byte 0x80-0xFF that is no part of a well-formed
// sequence becomes the lone low surrogate U+DC80-U+DCFF (a unit no well-formed text holds);
// the way back turns those units into their bytes again, so
// fileNameToBytes(fileNameToWide(b)) == b for every b. They never throw. Such a name shown to
// a person is best shown as fileNameForDisplay gives it.
std::wstring fileNameToWide(const std::string& bytes);
std::string fileNameToBytes(const std::wstring& name);
// True when name[index] stands for a byte that is no UTF-8: a unit U+DC80-U+DCFF that is not
// the second half of a surrogate pair.
bool isFileNameByteUnit(const std::wstring& name, std::size_t index);
// `name` with every lone surrogate (a byte that was no UTF-8) shown as U+FFFD.
std::wstring fileNameForDisplay(const std::wstring& name);

// Texts from outside (file names above all) put into one line of a log, a message or an
// export: every unit that ends or redraws a line where it is shown (C0 controls, DEL, C1
// controls, U+2028 LINE SEPARATOR, U+2029 PARAGRAPH SEPARATOR) becomes a blank
// (kBlank), or is shown as "\xHH" (up to U+00FF) or "\uHHHH" (kEscaped), so that no such text
// ends its line, starts a forged one, or drives a terminal (ESC sequences).
// The escaped form is the shown form of a name (a log, standard error), and shows every name
// apart: "\" itself is shown as "\\" (so the text "\x0D" never looks like a CR), and the
// bidirectional controls (U+202A-U+202E, U+2066-U+2069, U+200E, U+200F, U+061C), which would
// reorder what is shown after them, as "\uHHHH". The blank form (exports, where a title is
// written for programs that read it) keeps both as they are.
enum class LineControls { kBlank, kEscaped };
bool isLineControl(wchar_t unit);
bool isBidiControl(wchar_t unit);
std::wstring oneLineText(const std::wstring& text, LineControls form);

}  // namespace PAL
