/*
 * Helpers for comparing, trimming, searching, tokenising and escaping text, and for keeping the
 * comment blocks of configuration files. Both case-insensitive helpers fold letters through
 * upperAscii, which is what makes their results agree. Apart from nextToken, which remembers its
 * place per thread, the functions hold no state and work only on their arguments.
 */
#include "core/pv_text_utils.h"

#include <cstdio>
#include <cstring>

namespace halvorn {
namespace {

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

}  // namespace

int compareStartNoCase(const char* text, const char* prefix, unsigned count) {
  if (count == 0) return 0;
  if (text == nullptr || prefix == nullptr) return -1;
  for (unsigned i = 0; i < count; ++i) {
    if (text[i] == '\0') return -1;
    // A prefix shorter than `count` also stops here: its NUL differs from the text's character,
    // which is not NUL at this point, so neither string is read past its end.
    if (upperAscii(text[i]) != upperAscii(prefix[i])) return -1;
  }
  return 0;
}

std::string upperCaseAscii(const std::string& text) {
  std::string upper(text);
  for (char& c : upper) c = upperAscii(c);
  return upper;
}

bool isBlankLine(const char* line) {
  if (line == nullptr) return true;
  for (const char* p = line; *p != '\0' && *p != '\r' && *p != '\n'; ++p) {
    if (*p != ' ' && *p != '\t' && *p != 0x1A) return false;
  }
  return true;
}

void appendKeptLine(std::string& block, const char* line) {
  if (line == nullptr) line = "";
  block += line;
  const std::size_t length = std::strlen(line);
  // A line "x\r" is therefore stored as "x\r\r\n", and a line "x" as "x\n".
  if (length > 0 && line[length - 1] == '\r') block += '\r';
  block += '\n';
}

char* trimRight(char* text) {
  if (text == nullptr) return nullptr;
  char* end = text + std::strlen(text);
  while (end > text && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n')) --end;
  *end = '\0';
  return end;
}

char* skipChars(char* text, const char* set) {
  if (text == nullptr) return nullptr;
  if (set == nullptr) return text;
  while (*text != '\0' && std::strchr(set, *text) != nullptr) ++text;
  return text;
}

char* nextToken(char* text, const char* delimiters, char** position) {
  // One place per thread means one text at a time: starting a second text before the first is
  // finished loses the place in the first.
  thread_local char* saved = nullptr;
  return strtok_r(text, delimiters, &saved);
}

char* findStringInBuffer(char* buffer, const char* text, unsigned length) {
  if (text == nullptr) return buffer;
  if (buffer == nullptr) return nullptr;
  const std::size_t textLength = std::strlen(text);
  if (textLength > length) return nullptr;
  // With a length of 5 and a text of 3 bytes, the positions 0, 1 and 2 are tried. An empty text
  // matches at 0, and a NUL inside the buffer does not stop the search.
  for (std::size_t at = 0; at + textLength <= length; ++at) {
    if (std::memcmp(buffer + at, text, textLength) == 0) return buffer + at;
  }
  return nullptr;
}

char* findCharInBuffer(char* start, char c, const char* end) {
  if (start == nullptr) return nullptr;
  if (end != nullptr) {
    // With `end` given, a NUL is an ordinary byte and the search runs on past it.
    for (char* p = start; p < end; ++p) {
      if (*p == c) return p;
    }
    return nullptr;
  }
  for (char* p = start; *p != '\0'; ++p) {
    if (*p == c) return p;
  }
  return nullptr;
}

std::string escapedControls(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test for being
    // below 0x20. As unsigned values they are copied unchanged, which keeps UTF-8 text whole.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (u < 0x20 || u == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

std::string encodeBlanksForUrl(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == ' ')
      result += "%20";
    else
      result += c;
  }
  return result;
}

std::string decodeUrlEscapes(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      result += text[i];
      continue;
    }
    if (i + 2 >= text.size()) continue;  // too short: the "%" is dropped
    // "%2F" gives 2 * 16 + 15 = 47, the "/". The result is not looked at again, so "%2541" becomes
    // "%41" and not "A".
    result += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
    i += 2;
  }
  return result;
}

void foldCommentBlock(std::vector<std::string>& blocks, std::size_t index) {
  if (index >= blocks.size()) return;
  if (index + 1 >= blocks.size()) return;  // the last block: it now follows the last entry
  blocks[index + 1] = blocks[index] + blocks[index + 1];
  // Erasing comes after the join, which needs both blocks: {"a", "b", "c"} with index 0 becomes
  // {"ab", "c"}.
  blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace halvorn
