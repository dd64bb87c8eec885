#pragma once

#include <cstdint>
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
// (kBlank), or is shown escaped (kEscaped), so that no such text ends its line, starts a
// forged one, or drives a terminal (ESC sequences).
// The escaped form is the shown form of a name (a log, standard error), and shows every name
// apart: "\" itself is shown as "\\" (so the text "\x0D" never looks like a CR); a C0 control
// and DEL as "\xHH"; every other character escaped as "\uHHHH" (or "\UHHHHHHHH" past U+FFFF),
// never as "\xHH", which is the form of a byte that is no UTF-8 (shownName): the control U+0085
// is "\u0085", the byte 0x85 "\x85". Escaped so are the C1 controls and U+2028/U+2029, the
// bidirectional controls (U+202A-U+202E, U+2066-U+2069, U+200E, U+200F, U+061C), which would
// reorder what is shown after them, the characters that draw nothing (drawsNothing), which
// would make "run<U+200B>.raw" look like "run.raw", and a surrogate that is no half of a pair.
// The blank form (exports, where a title is written for programs that read it) keeps all but
// the line controls as they are.
enum class LineControls { kBlank, kEscaped };
bool isLineControl(wchar_t unit);
bool isBidiControl(wchar_t unit);
// True for a character that a font draws as nothing: the default-ignorable code points (U+00AD
// SOFT HYPHEN, U+034F, U+115F, U+1160, U+17B4, U+17B5, U+180B-U+180F, U+200B-U+200F,
// U+202A-U+202E, U+2060-U+206F, U+3164, U+FE00-U+FE0F, U+FEFF, U+FFA0, U+FFF0-U+FFF8,
// U+1BCA0-U+1BCA3, U+1D173-U+1D17A, U+E0000-U+E0FFF).
bool drawsNothing(uint32_t code);
std::wstring oneLineText(const std::wstring& text, LineControls form);

}  // namespace PAL
