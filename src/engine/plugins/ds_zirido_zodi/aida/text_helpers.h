#pragma once

// Text helpers shared by the AIDA layer and the readers: 8-bit strings and the C library's
// character functions.

#include <string>
#include <vector>

#include "zfl/date_time.h"

namespace ZDAL::AIDA {

void ToUpper(std::string& text);
void ToLower(std::string& text);
// Removes one line feed at the start and one at the end, then blanks and tabs at both ends.
void Trim(std::string& text);
// For a text of at least two characters: drops a trailing `close`, then a leading `open`.
void StripEnclosingChars(std::string& text, char open, char close);
// The text after the last '.', when it has at most 3 characters; otherwise empty.
std::string FileExtension(const std::string& name);
// The text after the last slash, one trailing slash ignored.
void LastPathComponent(std::string& path);
// Splits at the last slash into name and directory. A trailing slash is removed
// from `path` first; then without a further slash the directory is the path and the
// name stays. Without any slash both outputs stay.
void SplitPath(std::string& path, std::string& name, std::string& directory);
// Removes every occurrence of `part`, searching again from the start after each removal;
// nothing happens when `part` is empty or not shorter than the text.
void RemoveSubstring(std::string& text, const std::string& part);
// The non-empty pieces of `text` between separators, left to right.
void Tokenize(std::vector<std::string>& out, char separator, const std::string& text);
// Reads "Y M D h m s" or "<word> <Mon> D h m s Y" once `a`, `b` and `c` are blanks (the
// text trimmed and stripped of enclosing '<' '>'); `out` stays when neither form reads.
void ParseDateText(ZFL::GENERIC::DateTime& out, std::string& text, char a, char b, char c);
// ParseDateText on a copy, unless the text holds "Z" or "UTC" (then `out` stays).
void ParseDateTimeText(ZFL::GENERIC::DateTime& out, const std::string& text, char a, char b, char c);

}  // namespace ZDAL::AIDA
