#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace halvorn {

// Text helpers shared by the configuration readers and writers. Letter case is compared in
// ASCII, whatever the locale.

// 0 when the first `count` characters of `text` equal those of `prefix` ignoring case,
// -1 otherwise (also when `text` ends first); a `count` of 0 gives 0.
int compareStartNoCase(const char* text, const char* prefix, unsigned count);

// `text` with the letters a to z in upper case: two texts of equal length compare equal
// with compareStartNoCase exactly when their upper-case forms are equal.
std::string upperCaseAscii(const std::string& text);

// Folds comment block `index` of an entry being deleted (a record, a database: block i stands
// before entry i, one more may follow the last) into the block after it (placed in front of that
// block's text) and removes it. The block of the last entry, when no block follows, stays where
// it stood: after the entries left (so appending an entry, which comes after the block that
// followed the last one, and deleting it again leaves the blocks as they were). Nothing happens
// when the block does not exist. So every entry left keeps the comments that stood above it, and
// none is lost.
void foldCommentBlock(std::vector<std::string>& blocks, std::size_t index);

// True when every character before the first NUL, CR or LF is a blank, a tab or Ctrl-Z
// (0x1A); true for an empty line and for null.
bool isBlankLine(const char* line);

// Appends a line kept as text (a comment or blank line of a configuration file) and a line feed
// to `block`. The file source drops one carriage return before the line feed; a line that still
// ends in one had more, and gets back the one dropped, so that no save takes one away.
void appendKeptLine(std::string& block, const char* line);

// Removes trailing blanks, tabs, CRs and LFs in place; returns the position behind the last
// character kept.
char* trimRight(char* text);

// The first position of `text` whose character is not in `set` (the terminating NUL when
// all are); null for null `text`.
char* skipChars(char* text, const char* set);

// The next token as strtok gives it: `text` null continues the previous text of the same
// thread. `position` is not used.
char* nextToken(char* text, const char* delimiters, char** position);

// The first position within the first `length` bytes of `buffer` where `text` starts whole;
// null when absent or longer than `length`; `buffer` for null `text`.
char* findStringInBuffer(char* buffer, const char* text, unsigned length);

// The first position from `start` up to, not including, `end` that holds `c`, or null;
// without `end`, up to the terminating NUL.
char* findCharInBuffer(char* start, char c, const char* end);

// A name shown in a message: line feed, tab and CR as "\n", "\t" and "\r", other control
// characters and DEL as "\xNN", so that it can never forge a line.
std::string escapedControls(const std::string& text);

// Every blank replaced by "%20".
std::string encodeBlanksForUrl(const std::string& text);

// Every "%" followed by two characters replaced by the byte they give in hexadecimal (a
// character that is no hexadecimal digit adds nothing); a "%" with fewer than two characters
// after it is dropped.
std::string decodeUrlEscapes(const std::string& text);

}  // namespace halvorn
