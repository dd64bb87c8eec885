#pragma once
// The one shown form of file names.

#include <string>

namespace PAL {

// The one shown form of a name (or of a one-line text that quotes names) wherever a person
// reads it: a log line, standard error, a window's caption, a list, a message box. Controls,
// "\" and bidirectional controls as oneLineText's escaped form gives them, and each byte that
// is no UTF-8 (a unit that fileNameToWide made of it) as "\xHH", so that every name shows apart:
// "caf\xE9" (Latin-1), "caf\xE8" and a UTF-8 "caf<U+FFFD>" are three texts.
std::wstring shownName(const std::wstring& text);

// `text` with only each byte that is no UTF-8 shown as "\xHH", all else as it is: for a text of
// several lines whose names were shown with shownName already (a message box), or that quotes a
// name of the system's own (a crash report's path), before a toolkit draws it.
std::wstring shownBytes(const std::wstring& text);

}  // namespace PAL
