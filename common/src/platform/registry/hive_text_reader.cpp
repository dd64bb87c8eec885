/*
 * Parses hive text into a KeyNode tree, line by line. readHiveText splits the text at newlines,
 * checks the header and the end line, and hands the lines between them to a Reader. The Reader
 * cuts each line into tokens and then either moves to a key or stores a value under the key it
 * last moved to, so the order of lines matters. A fault at any depth is thrown as a LineFault and
 * caught in readHiveText, which adds the line number and returns false.
 */
#include "platform/registry/hive_text_reader.h"

#include "platform/registry/hive_text_writer.h"
#include "platform/registry/utf8_codec.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>
#include <vector>

namespace registry::detail {

namespace {

// Only one of bare and text is filled, as quoted tells. The flag keeps an empty quoted string
// apart from a missing token, and keeps the quoted text "key" from being taken for the word key.
struct Token {
  bool quoted = false;
  std::string bare;     // a bare word, as written
  std::wstring text;    // a quoted string, decoded to UTF-16 code units
};

// Carries the fault alone; the code that throws it does not know the line number, which
// readHiveText puts in front.
class LineFault {
 public:
  explicit LineFault(std::string message) : message_(std::move(message)) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// Gives -1 for anything but a hex digit, so callers must test the sign before they shift or cast
// the result.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Needs pos <= line.size(), or the unsigned subtraction would wrap round; readQuoted ensures it by
// checking that the escape letter exists before stepping past it. pos is passed by value, so the
// caller moves on by 4 itself. The digits 002A give 2 * 16 + 10 = 42.
uint32_t readHexUnit(std::string_view line, std::size_t pos) {
  if (line.size() - pos < 4) throw LineFault("incomplete \\u escape");
  uint32_t unit = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int v = hexValue(line[pos + i]);
    if (v < 0) throw LineFault("bad \\u escape");
    unit = (unit << 4) | static_cast<uint32_t>(v);
  }
  return unit;
}

// Reads the quoted string starting at line[pos] == '"'; leaves pos after the closing quote.
std::wstring readQuoted(std::string_view line, std::size_t& pos) {
  std::wstring text;
  ++pos;
  while (true) {
    if (pos >= line.size()) throw LineFault("unterminated string");
    const char c = line[pos];
    if (c == '"') {
      ++pos;
      return text;
    }
    if (c != '\\') {
      // This branch does not move pos itself: the loop relies on readUtf8 to step past the
      // character it decodes.
      uint32_t cp = 0;
      if (!readUtf8(line, pos, cp)) throw LineFault("invalid UTF-8 in string");
      appendUtf16(text, cp);
      continue;
    }
    // A backslash at the very end of the line has no escape letter after it, and reading line[pos
    // + 1] would run past the view.
    if (pos + 1 >= line.size()) throw LineFault("unterminated string");
    const char escape = line[pos + 1];
    pos += 2;
    switch (escape) {
      case '\\': text += L'\\'; break;
      case '"': text += L'"'; break;
      case 'n': text += L'\n'; break;
      case 'r': text += L'\r'; break;
      case 't': text += L'\t'; break;
      case '0': text += L'\0'; break;
      case 'u':
        // One escape gives one code unit, taken as it is, even half of a surrogate pair. That is
        // how the unpaired surrogates written by appendEscapedUnit come back unchanged.
        text += static_cast<wchar_t>(readHexUnit(line, pos));
        pos += 4;
        break;
      default: throw LineFault(std::string("unknown escape \\") + escape);
    }
  }
}

// Only spaces and tabs separate tokens, and a blank line gives none. A quote opens a string only
// at the start of a token; inside a bare word it is an ordinary character. A bare token always
// holds at least one character, which readLine relies on when it looks at the first.
std::vector<Token> tokenize(std::string_view line) {
  std::vector<Token> tokens;
  std::size_t pos = 0;
  while (true) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size()) return tokens;
    Token token;
    if (line[pos] == '"') {
      token.quoted = true;
      token.text = readQuoted(line, pos);
      // Two strings written without a blank between them, as in "a""b", are refused rather than
      // split.
      if (pos < line.size() && line[pos] != ' ' && line[pos] != '\t')
        throw LineFault("missing space after string");
    } else {
      const std::size_t start = pos;
      while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
      token.bare = std::string(line.substr(start, pos - start));
    }
    tokens.push_back(std::move(token));
  }
}

// The reference points into tokens, so it must not outlive that vector.
const std::wstring& quotedAt(const std::vector<Token>& tokens, std::size_t index, const char* what) {
  if (index >= tokens.size() || !tokens[index].quoted) throw LineFault(std::string("expected quoted ") + what);
  return tokens[index].text;
}

// No token at the index means empty data, which matches appendHexBytes writing nothing for an
// empty value. Otherwise the digits must be the last token: 00ff10 gives the three bytes 00, ff
// and 10, while "00 ff" is refused.
std::vector<uint8_t> parseHexBytes(const std::vector<Token>& tokens, std::size_t index) {
  if (index >= tokens.size()) return {};
  if (index + 1 != tokens.size() || tokens[index].quoted) throw LineFault("expected one run of hex digits");
  const std::string& hex = tokens[index].bare;
  if (hex.size() % 2 != 0) throw LineFault("odd number of hex digits");
  std::vector<uint8_t> bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hexValue(hex[i]);
    const int low = hexValue(hex[i + 1]);
    if (high < 0 || low < 0) throw LineFault("bad hex digit");
    bytes.push_back(static_cast<uint8_t>((high << 4) | low));
  }
  return bytes;
}

// A number is "0x" and one to `maxDigits` hexadecimal digits. The writer gives every digit, but a
// number written by hand may be shorter ("dword 0x2A"); a line cut short is seen by the end line.
uint64_t parseNumber(const std::vector<Token>& tokens, std::size_t index, std::size_t maxDigits) {
  // The one comparison refuses both a missing number and extra tokens after it.
  if (index + 1 != tokens.size() || tokens[index].quoted) throw LineFault("expected one number");
  const std::string& word = tokens[index].bare;
  // The length test comes first so that size() - 2 cannot wrap. Each digit is 4 bits, so a limit
  // of 8 digits fits a DWORD and 16 fits 64 bits, and nothing is shifted out below. The prefix
  // must be a small x.
  if (word.size() < 3 || word.size() - 2 > maxDigits || word.compare(0, 2, "0x") != 0)
    throw LineFault("bad number '" + word + "'");
  uint64_t value = 0;
  for (std::size_t i = 2; i < word.size(); ++i) {
    const int v = hexValue(word[i]);
    if (v < 0) throw LineFault("bad number '" + word + "'");
    value = (value << 4) | static_cast<uint64_t>(v);
  }
  return value;
}

// Takes a word such as hex(7); six characters is the shortest, with one digit. Conversion must
// stop exactly at the closing bracket, so hex(7x) fails, as does a number too large for 32 bits.
// The caller then reports an unknown type.
std::optional<uint32_t> rawTypeNumber(const std::string& word) {
  if (word.size() < 6 || word.compare(0, 4, "hex(") != 0 || word.back() != ')') return std::nullopt;
  uint32_t number = 0;
  const char* first = word.data() + 4;
  const char* last = word.data() + word.size() - 1;
  auto result = std::from_chars(first, last, number);
  if (result.ec != std::errc() || result.ptr != last) return std::nullopt;
  return number;
}

// The count includes the word "value", the name and the type, so a type with one piece of data
// expects 4.
void expectNoMore(const std::vector<Token>& tokens, std::size_t count) {
  if (tokens.size() != count) throw LineFault("unexpected text after the value");
}

// Token 0 is the word "value", token 1 the name, token 2 the type word, and the data starts at
// token 3.
Value parseValueData(const std::vector<Token>& tokens) {
  if (tokens.size() < 3 || tokens[2].quoted) throw LineFault("expected a value type");
  const std::string& type = tokens[2].bare;
  if (type == "none") {
    expectNoMore(tokens, 3);
    return Value();
  }
  if (type == "sz" || type == "expand_sz") {
    const std::wstring& text = quotedAt(tokens, 3, "text");
    expectNoMore(tokens, 4);
    return type == "sz" ? Value::string(text) : Value::expandString(text);
  }
  if (type == "multi_sz") {
    std::vector<std::wstring> strings;
    for (std::size_t i = 3; i < tokens.size(); ++i) {
      const std::wstring& s = quotedAt(tokens, i, "text");
      // In the stored form a NUL ends each string and another ends the list, so such a string
      // would be taken for an end mark when read back.
      if (s.empty() || s.find(L'\0') != std::wstring::npos) throw LineFault("empty or NUL-holding string in multi_sz");
      strings.push_back(s);
    }
    return Value::multiString(strings);
  }
  if (type == "dword") return Value::dword(static_cast<DWORD>(parseNumber(tokens, 3, 8)));
  if (type == "qword") return Value::qword(parseNumber(tokens, 3, 16));
  if (type == "binary") return Value::binary(parseHexBytes(tokens, 3));
  if (std::optional<uint32_t> number = rawTypeNumber(type))
    return Value(static_cast<ValueType>(*number), parseHexBytes(tokens, 3));
  throw LineFault("unknown value type '" + type + "'");
}

// Keeps the current key between lines, so one Reader must serve the whole text.
class Reader {
 public:
  explicit Reader(KeyNode& root) : root_(root) {}

  void readLine(std::string_view line) {
    std::vector<Token> tokens = tokenize(line);
    if (tokens.empty() || (!tokens[0].quoted && tokens[0].bare[0] == '#')) return;
    if (tokens[0].quoted) throw LineFault("expected 'key' or 'value'");
    if (tokens[0].bare == "key") return readKey(tokens);
    if (tokens[0].bare == "value") return readValue(tokens);
    throw LineFault("expected 'key' or 'value'");
  }

 private:
  // Each path is followed from the root, not from the previous key, and missing parents are made
  // on the way, so a child may be listed before its parent. For A\B the names start at 0 and 2,
  // and start = 4 ends the loop. An empty path selects the root; a trailing backslash leaves an
  // empty last name and is refused.
  void readKey(const std::vector<Token>& tokens) {
    const std::wstring& path = quotedAt(tokens, 1, "key path");
    if (tokens.size() != 2) throw LineFault("unexpected text after the key path");
    KeyNode* node = &root_;
    std::size_t depth = 0;
    std::size_t start = 0;
    while (!path.empty() && start <= path.size()) {
      std::size_t end = path.find(L'\\', start);
      if (end == std::wstring::npos) end = path.size();
      if (end == start) throw LineFault("empty name in key path");
      // Checked before ensureChild, so no node is made below the limit.
      if (++depth > kMaxKeyDepth) throw LineFault("key path too deep");
      node = &node->ensureChild(path.substr(start, end - start));
      start = end + 1;
    }
    current_ = node;
  }

  void readValue(const std::vector<Token>& tokens) {
    if (current_ == nullptr) throw LineFault("value before any key");
    const std::wstring& name = quotedAt(tokens, 1, "value name");
    // A repeated name is a fault; without this test the second line would go straight to setValue.
    if (current_->findValue(name) != nullptr) throw LineFault("value named twice in one key");
    current_->setValue(name, parseValueData(tokens));
  }

  KeyNode& root_;
  // Null until the first key line, which is how a value line without a key is noticed.
  KeyNode* current_ = nullptr;
};

std::string_view trimBlanks(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line;
}

bool isBlankOrComment(std::string_view line) {
  line = trimBlanks(line);
  return line.empty() || line.front() == '#';
}

}  // namespace

bool readHiveText(std::string_view text, KeyNode& root, std::string& error) {
  Reader reader(root);
  std::size_t lineNumber = 0;
  std::size_t pos = 0;
  bool firstVersion = false;
  bool ended = false;
  try {
    while (pos < text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // For a last line without a newline this goes one past text.size(), which still ends the
      // loop. A newline at the very end does not produce an extra empty line.
      pos = end + 1;
      ++lineNumber;
      if (ended) {
        if (!isBlankOrComment(line)) throw LineFault("text after the end line");
        continue;
      }
      if (lineNumber == 1) {
        // The header must match exactly: unlike the end line, it may have no blanks around it.
        firstVersion = line == kFirstVersionHiveTextHeader;
        if (line != kHiveTextHeader && !firstVersion)
          throw LineFault(std::string("missing header '") + kHiveTextHeader + "'");
        continue;
      }
      // In a first-version file the word "end" has no special meaning and goes to the Reader,
      // which refuses it.
      if (!firstVersion && trimBlanks(line) == kHiveTextEnd) {
        ended = true;
        continue;
      }
      reader.readLine(line);
    }
    // Must come before the test below, since text.back() is undefined on an empty view.
    if (lineNumber == 0) throw LineFault(std::string("missing header '") + kHiveTextHeader + "': the file is empty");
    // A hive of the second version is whole only with its end line and the newline after the last
    // line; the first version had neither sign, and its files are read as they stand.
    if (!firstVersion && text.back() != '\n') throw LineFault("the last line is cut short");
    if (!firstVersion && !ended) throw LineFault("the end line is missing: the file is cut short");
  } catch (const LineFault& fault) {
    error = "line " + std::to_string(std::max<std::size_t>(lineNumber, 1)) + ": " + fault.message();
    return false;
  }
  return true;
}

}  // namespace registry::detail
