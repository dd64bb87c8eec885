#include "core/pv_customproperty.h"

#include <charconv>
#include <cstring>

#include "core/pv_text_utils.h"

namespace halvorn {
namespace {

std::string textOf(const char* text) { return text == nullptr ? std::string() : std::string(text); }

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalNoCase(const std::string& a, const char* b) {
  if (b == nullptr) return false;
  const std::size_t length = std::strlen(b);
  if (a.size() != length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (upperAscii(a[i]) != upperAscii(b[i])) return false;
  }
  return true;
}

bool beginsWithNoCase(const std::string& name, const char* prefix) {
  if (prefix == nullptr) return false;
  return compareStartNoCase(name.c_str(), prefix, static_cast<unsigned>(std::strlen(prefix))) == 0;
}

bool holdsLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// "end" in any letter case after leading blanks and tabs, followed by a blank, a tab or nothing.
bool readsAsEndLine(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos || compareStartNoCase(line.c_str() + first, "end", 3) != 0) return false;
  const char next = line.size() > first + 3 ? line[first + 3] : '\0';
  return next == '\0' || next == ' ' || next == '\t';
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether `text`, the text after "name:" up to the end of the line, begins with a file's path:
// ".", "/", "\", "~" or a drive ("C:") at its front, or a folder separator in its first word
// ("unigene/Mm.data"). A database name holds none of these after its colon ("IPI:human").
bool beginsWithAPath(const std::string& text) {
  if (text.empty()) return false;
  const char first = text[0];
  if (first == '.' || first == '/' || first == '\\' || first == '~') return true;
  if (text.size() >= 2 && isAsciiLetter(first) && text[1] == ':') return true;
  const std::size_t wordEnd = text.find_first_of(" \t");
  const std::size_t separator = text.find_first_of("/\\");
  return separator != std::string::npos && (wordEnd == std::string::npos || separator < wordEnd);
}

}  // namespace

pv_customproperty::pv_customproperty() = default;
pv_customproperty::pv_customproperty(name_lookup lookup) : lookup_(lookup) {}
pv_customproperty::pv_customproperty(const pv_customproperty& other) = default;

pv_customproperty& pv_customproperty::operator=(const pv_customproperty& other) {
  if (this == &other) return *this;
  names_ = other.names_;
  values_ = other.values_;
  delimiters_ = other.delimiters_;
  parts_ = other.parts_;
  currentPart_ = other.currentPart_;
  defaultDelimiter_ = other.defaultDelimiter_;
  return *this;
}
pv_customproperty::~pv_customproperty() = default;

void pv_customproperty::copyFrom(const pv_customproperty* src) {
  if (src == nullptr || src == this) return;
  defaultValues();
  names_ = src->names_;
  values_ = src->values_;
  delimiters_ = src->delimiters_;
  parts_ = src->parts_;
  currentPart_ = src->currentPart_;
  defaultDelimiter_ = src->defaultDelimiter_;
}

void pv_customproperty::defaultValues() {
  std::vector<std::string>().swap(names_);
  std::vector<std::string>().swap(values_);
  std::vector<std::string>().swap(delimiters_);
  std::vector<int>().swap(parts_);
  currentPart_ = 0;
  defaultDelimiter_ = " ";
}

int pv_customproperty::getNumberOfProperties() const { return static_cast<int>(names_.size()); }

bool pv_customproperty::isIndex(int index) const { return index >= 0 && index < getNumberOfProperties(); }

void pv_customproperty::insertEntry(std::string name, std::string delimiter, std::string value, bool atStart) {
  if (atStart) {
    names_.insert(names_.begin(), std::move(name));
    delimiters_.insert(delimiters_.begin(), std::move(delimiter));
    values_.insert(values_.begin(), std::move(value));
    parts_.insert(parts_.begin(), parts_.empty() ? currentPart_ : parts_.front());
    return;
  }
  names_.push_back(std::move(name));
  delimiters_.push_back(std::move(delimiter));
  values_.push_back(std::move(value));
  parts_.push_back(currentPart_);
}

int pv_customproperty::beginPart() { return ++currentPart_; }

int pv_customproperty::firstEntryOfPart(int part) const {
  int index = 0;
  while (index < getNumberOfProperties() && parts_[static_cast<std::size_t>(index)] < part) ++index;
  return index;
}

void pv_customproperty::refuseEndLines() { refusesEndLines_ = true; }

void pv_customproperty::splitNamesAt(const char* separators) {
  nameSeparators_ = separators == nullptr || *separators == '\0' ? std::string(" \t:") : std::string(separators);
}

void pv_customproperty::alsoFindNamesBeforeColon() { namesBeforeColon_ = true; }

bool pv_customproperty::isSeparator(char c) const { return c != '\0' && nameSeparators_.find(c) != std::string::npos; }

void pv_customproperty::appendReadLine(const char* name, const char* delimiter, const char* value) {
  insertEntry(textOf(name), textOf(delimiter), textOf(value), false);
}

namespace {

// The longest line the main configuration file's reader takes whole.
constexpr std::size_t kSectionLineLength = 998;

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// A carriage return inside a line read from a file stays in it (the readers drop only the one at
// its end), so a line of the list may hold one; a setter's text with one is refused all the same.
// A line of a main-file section is also one that its reader splits back into the same entry: a
// name of one word that opens no comment, a value without the blanks or tabs at its end that the
// readers drop, within the reader's line length.
bool pv_customproperty::isOneEntryLine(const std::string& name, const std::string& delimiter,
                                       const std::string& value) const {
  return takesLine(name, delimiter, value, true);
}

// `newValue` false: the value is the one the entry holds (as a read took it, it may end in a
// blank or a CR), and only the name or the delimiter changes.
bool pv_customproperty::takesLine(const std::string& name, const std::string& delimiter, const std::string& value,
                                  bool newValue) const {
  if (holdsLineBreak(name) || holdsLineBreak(delimiter) || (newValue && holdsLineBreak(value))) return false;
  if (!refusesEndLines_) return true;
  const std::string line = name + delimiter + value;
  if (readsAsEndLine(line) || line.size() > kSectionLineLength) return false;
  if (name.empty()) return value.empty() || value[0] == '#';
  if (name[0] == '#' || name.find_first_of(nameSeparators_) != std::string::npos) return false;
  if (namesBeforeColon_) {
    // The line must read back as this entry: a name that a read would cut at its colon
    // ("IPI:", "X:../y"), or a colon form whose value would join the name, is refused.
    std::string readName, readDelimiter, readValue;
    splitLine(line, readName, readDelimiter, readValue);
    if (readName != name || readDelimiter != delimiter) return false;
  }
  return !newValue || value.empty() || !isBlankOrTab(value.back());
}

// An empty value of a main-file section is written as the name alone: a read drops the blanks
// of the delimiter at the end of the line.
std::string pv_customproperty::delimiterFor(const std::string& delimiter, const std::string& value) const {
  if (!refusesEndLines_ || !value.empty()) return delimiter;
  return delimiter.find_first_not_of(" \t") == std::string::npos ? std::string() : delimiter;
}

// Where the name ends in a line whose first word (up to a blank or tab) is `word`, when the line
// is written "name:file" (alsoFindNamesBeforeColon): the word alone on its line with a colon
// inside ("EST_mouse:../unigene/Mm.data"), a word that ends in its colons ("EST_rat: file"), or
// one whose text after the colon is a file's path, blanks in the path or not
// ("EST_mouse:../my dir/Mm.data"). 0 for a word that is the name whole: no colon, a colon at
// its front, or a colon inside that another word follows ("IPI:human file").
std::size_t pv_customproperty::colonFormNameEnd(const std::string& word, bool alone) {
  const std::size_t colon = word.find(':');
  if (colon == std::string::npos || colon == 0) return 0;
  const std::size_t rest = word.find_first_not_of(':', colon);
  if (alone || rest == std::string::npos || beginsWithAPath(word.substr(rest))) return colon;
  return 0;
}

// The entry of `text` (leading blanks and tabs already skipped) as appendText makes it.
void pv_customproperty::splitLine(const std::string& text, std::string& name, std::string& delimiter,
                                  std::string& value) const {
  name.clear();
  delimiter.clear();
  value.clear();
  if (text.empty() || text[0] == '#') {
    value = text;
    return;
  }
  std::size_t nameEnd = 0;
  while (nameEnd < text.size() && !isSeparator(text[nameEnd])) ++nameEnd;
  std::size_t valueStart = nameEnd;
  while (valueStart < text.size() && isSeparator(text[valueStart])) ++valueStart;
  const std::size_t colon = namesBeforeColon_ ? colonFormNameEnd(text.substr(0, nameEnd), nameEnd == text.size()) : 0;
  if (colon > 0) {
    // "name:file": the name is the word before the colon, the colons and the blanks or tabs
    // after them the delimiter, as a reader that ends names at a colon splits the line.
    nameEnd = colon;
    valueStart = text.find_first_not_of(" \t:", colon);
    if (valueStart == std::string::npos) valueStart = text.size();
  }
  name = text.substr(0, nameEnd);
  delimiter = text.substr(nameEnd, valueStart - nameEnd);
  value = text.substr(valueStart);
}

bool pv_customproperty::appendText(const char* line, bool atStart) {
  std::string text = textOf(line);
  const std::size_t first = text.find_first_not_of(" \t");
  text.erase(0, first == std::string::npos ? text.size() : first);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  if (text.find('\n') != std::string::npos || (refusesEndLines_ && readsAsEndLine(text))) return false;
  std::string name, delimiter, value;
  splitLine(text, name, delimiter, value);
  insertEntry(name, delimiter, value, atStart);
  return true;
}

bool pv_customproperty::appendWholeLine(const std::string& line) {
  std::string name, delimiter, value;
  splitLine(line, name, delimiter, value);
  if (name + delimiter + value != line || !isOneEntryLine(name, delimiter, value)) return false;
  insertEntry(name, delimiter, value, false);
  return true;
}

bool pv_customproperty::appendProperty(const char* name, const char* value, const char* delimiter, bool atStart) {
  std::string written = textOf(delimiter);
  std::string text = textOf(value);
  splitAsRead(textOf(name), written, text);
  written = delimiterFor(written, text);
  if (!isOneEntryLine(textOf(name), written, text)) return false;
  insertEntry(textOf(name), written, text, atStart);
  return true;
}

// In a main-file section, blanks, tabs and colons at the front of a value belong to the
// delimiter when the line is read: the entry is held so, as the read gives it back.
// An entry written "name:file" (its delimiter begins with the colon) takes colons too, and a
// value with a blank or tab that is no path follows the colon after a blank, so that the word
// read ends in the colon and the whole value comes back by the name.
void pv_customproperty::splitAsRead(const std::string& name, std::string& delimiter, std::string& value) const {
  if (!refusesEndLines_ || name.empty() || delimiter.empty()) return;
  const bool colonForm = namesBeforeColon_ && delimiter[0] == ':';
  const std::size_t start = value.find_first_not_of(colonForm ? std::string(" \t:") : nameSeparators_);
  const std::size_t moved = start == std::string::npos ? value.size() : start;
  delimiter += value.substr(0, moved);
  value.erase(0, moved);
  if (colonForm && value.find_first_of(" \t") != std::string::npos &&
      delimiter.find_first_of(" \t") == std::string::npos && !beginsWithAPath(value)) {
    delimiter += ' ';
  }
}

int pv_customproperty::findProperty(const char* name, int startIndex) const {
  for (int i = startIndex < 0 ? 0 : startIndex; i < getNumberOfProperties(); ++i) {
    if (equalNoCase(names_[i], name)) return i;
  }
  return -1;
}

int pv_customproperty::findPropertyBeginning(const char* prefix, int startIndex) const {
  for (int i = startIndex < 0 ? 0 : startIndex; i < getNumberOfProperties(); ++i) {
    if (beginsWithNoCase(names_[i], prefix)) return i;
  }
  return -1;
}

std::string pv_customproperty::getPropertyName(int index) const {
  return isIndex(index) ? names_[index] : std::string();
}

bool pv_customproperty::setPropertyName(int index, const char* name) {
  if (!isIndex(index) || !takesLine(textOf(name), delimiters_[index], values_[index], false)) return false;
  names_[index] = textOf(name);
  return true;
}

std::string pv_customproperty::getPropValStringByNumber(int index) const {
  return isIndex(index) ? values_[index] : std::string();
}

bool pv_customproperty::setPropValStringByNumber(int index, const char* value) {
  if (!isIndex(index)) return false;
  std::string delimiter = delimiters_[index].empty() && !names_[index].empty() ? defaultDelimiter_ : delimiters_[index];
  std::string text = textOf(value);
  splitAsRead(names_[index], delimiter, text);
  delimiter = delimiterFor(delimiter, text);
  if (!isOneEntryLine(names_[index], delimiter, text)) return false;
  values_[index] = text;
  delimiters_[index] = delimiter;
  return true;
}

std::string pv_customproperty::getDelimiterByNumber(int index) const {
  return isIndex(index) ? delimiters_[index] : std::string();
}

int pv_customproperty::entryOfName(const char* name) const {
  if (lookup_ == FIRST_OF_NAME) return findProperty(name, 0);
  if (name == nullptr) return -1;
  for (int i = getNumberOfProperties() - 1; i >= 0; --i) {
    if (lookup_ == LAST_OF_SAME_NAME ? names_[i] == name : equalNoCase(names_[i], name)) return i;
  }
  return -1;
}

std::string pv_customproperty::getPropValStringByName(const char* name) const {
  return getPropValStringByNumber(entryOfName(name));
}

bool pv_customproperty::setPropValStringByName(const char* name, const char* value, bool atStart) {
  const int index = entryOfName(name);
  if (index >= 0) return setPropValStringByNumber(index, value);
  return appendProperty(name, value, defaultDelimiter_.c_str(), atStart);
}

bool pv_customproperty::setPropValCharByName(const char* name, char value, bool atStart) {
  const char text[2] = {value, '\0'};
  return setPropValStringByName(name, text, atStart);
}

bool pv_customproperty::setPropValIntByName(const char* name, int value, bool atStart) {
  return setPropValStringByName(name, std::to_string(value).c_str(), atStart);
}

bool pv_customproperty::setPropValInt64ByName(const char* name, int64_t value, bool atStart) {
  return setPropValStringByName(name, std::to_string(value).c_str(), atStart);
}

bool pv_customproperty::setPropValBoolByName(const char* name, bool value, bool atStart) {
  return setPropValStringByName(name, value ? "1" : "0", atStart);
}

bool pv_customproperty::setPropValFloatByName(const char* name, double value, bool atStart) {
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 7);
  *result.ptr = '\0';
  return setPropValStringByName(name, text, atStart);
}

bool pv_customproperty::setDelimiterByNumber(int index, const char* delimiter) {
  if (!isIndex(index) || names_[index].empty()) return false;
  if (!takesLine(names_[index], textOf(delimiter), values_[index], false)) return false;
  delimiters_[index] = textOf(delimiter);
  return true;
}

std::string pv_customproperty::getDefaultDelimiter() const { return defaultDelimiter_; }

void pv_customproperty::setDefaultDelimiter(const char* delimiter) {
  defaultDelimiter_ = (delimiter == nullptr || *delimiter == '\0') ? std::string(" ") : std::string(delimiter);
}

template <typename Keep>
void pv_customproperty::keepOnly(Keep keep) {
  std::vector<std::string> names, values, delimiters;
  std::vector<int> parts;
  work_ += names_.size();
  for (int i = 0; i < getNumberOfProperties(); ++i) {
    if (!keep(i)) continue;
    names.push_back(std::move(names_[i]));
    values.push_back(std::move(values_[i]));
    delimiters.push_back(std::move(delimiters_[i]));
    parts.push_back(parts_[static_cast<std::size_t>(i)]);
  }
  names_.swap(names);
  values_.swap(values);
  delimiters_.swap(delimiters);
  parts_.swap(parts);
}

void pv_customproperty::delProp(const char* name) {
  keepOnly([&](int i) { return !equalNoCase(names_[i], name); });
}

void pv_customproperty::delPropStart(const char* prefix) {
  keepOnly([&](int i) { return !beginsWithNoCase(names_[i], prefix); });
}

void pv_customproperty::delNonEmpty() {
  keepOnly([&](int i) { return names_[i].empty(); });
}

void pv_customproperty::delPropsNamedIn(const std::unordered_set<std::string>& upperNames) {
  keepOnly([&](int i) { return upperNames.count(upperCaseAscii(names_[i])) == 0; });
}

void pv_customproperty::delPropByNumber(int index) {
  keepOnly([&](int i) { return i != index; });
}

bool pv_customproperty::uncommentProp(int index, const char* delimiter) {
  if (!isIndex(index)) return false;
  const std::string wanted = delimiter != nullptr ? std::string(delimiter) : defaultDelimiter_;
  if (wanted.empty()) return false;
  const std::string& value = values_[index];
  const std::size_t start = value.find_first_not_of("# \t");
  const std::string rest = start == std::string::npos ? std::string() : value.substr(start);
  const std::size_t at = rest.find(wanted);
  if (at == std::string::npos) return false;
  names_[index] = rest.substr(0, at);
  values_[index] = rest.substr(at + wanted.size());
  delimiters_[index] = wanted;
  return true;
}

}  // namespace halvorn
