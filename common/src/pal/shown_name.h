#pragma once
// The one shown form of file names.

#include <string>

namespace PAL {

// The one shown form of a name (or of a one-line text that quotes names) wherever a person
// reads it: a log line, standard error, a window's caption, a list, a message box, an error
// message naming a path, the title of a search. Controls, "\", bidirectional controls and
// characters that draw nothing as oneLineText's escaped form gives them ("\xHH" for C0 and DEL,
// "\uHHHH" for the others), and each byte that is no UTF-8 (a unit that fileNameToWide made of
// it) as "\xHH" (0x80-0xFF), so that no two names show alike: "caf\xE9" (Latin-1), "caf\xE8"
// and a UTF-8 "caf<U+FFFD>" are three texts, the byte 0x85 ("\x85") and the control U+0085
// ("\u0085") two, and "run<U+200B>.raw" ("run\u200B.raw") is not "run.raw". The shown form
// reads back to the name's bytes, one way.
std::wstring shownName(const std::wstring& text);

// `text` with only each byte that is no UTF-8 shown as "\xHH", all else as it is: for a text of
// several lines whose names were shown with shownName already (a message box), or that quotes a
// name of the system's own (a crash report's path), before a toolkit draws it.
std::wstring shownBytes(const std::wstring& text);

}  // namespace PAL
