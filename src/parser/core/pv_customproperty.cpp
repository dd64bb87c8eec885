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

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ':'; }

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

void pv_customproperty::appendText(const char* line, bool atStart) {
  std::string text = textOf(line);
  const std::size_t first = text.find_first_not_of(" \t");
  text.erase(0, first == std::string::npos ? text.size() : first);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();

  if (text.empty() || text[0] == '#') {
    insertEntry(std::string(), std::string(), text, atStart);
    return;
  }
  std::size_t nameEnd = 0;
  while (nameEnd < text.size() && !isSeparator(text[nameEnd])) ++nameEnd;
  if (nameEnd == text.size()) {
    insertEntry(text, std::string(), std::string(), atStart);
    return;
  }
  std::size_t valueStart = nameEnd;
  while (valueStart < text.size() && isSeparator(text[valueStart])) ++valueStart;
  insertEntry(text.substr(0, nameEnd), text.substr(nameEnd, valueStart - nameEnd), text.substr(valueStart), atStart);
}

void pv_customproperty::appendProperty(const char* name, const char* value, const char* delimiter, bool atStart) {
  insertEntry(textOf(name), textOf(delimiter), textOf(value), atStart);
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

void pv_customproperty::setPropertyName(int index, const char* name) {
  if (isIndex(index)) names_[index] = textOf(name);
}

std::string pv_customproperty::getPropValStringByNumber(int index) const {
  return isIndex(index) ? values_[index] : std::string();
}

void pv_customproperty::setPropValStringByNumber(int index, const char* value) {
  if (!isIndex(index)) return;
  values_[index] = textOf(value);
  if (delimiters_[index].empty() && !names_[index].empty()) delimiters_[index] = defaultDelimiter_;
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

void pv_customproperty::setPropValStringByName(const char* name, const char* value, bool atStart) {
  const int index = entryOfName(name);
  if (index >= 0) {
    setPropValStringByNumber(index, value);
    return;
  }
  appendProperty(name, value, defaultDelimiter_.c_str(), atStart);
}

void pv_customproperty::setPropValCharByName(const char* name, char value, bool atStart) {
  const char text[2] = {value, '\0'};
  setPropValStringByName(name, text, atStart);
}

void pv_customproperty::setPropValIntByName(const char* name, int value, bool atStart) {
  setPropValStringByName(name, std::to_string(value).c_str(), atStart);
}

void pv_customproperty::setPropValInt64ByName(const char* name, int64_t value, bool atStart) {
  setPropValStringByName(name, std::to_string(value).c_str(), atStart);
}

void pv_customproperty::setPropValBoolByName(const char* name, bool value, bool atStart) {
  setPropValStringByName(name, value ? "1" : "0", atStart);
}

void pv_customproperty::setPropValFloatByName(const char* name, double value, bool atStart) {
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 7);
  *result.ptr = '\0';
  setPropValStringByName(name, text, atStart);
}

void pv_customproperty::setDelimiterByNumber(int index, const char* delimiter) {
  if (isIndex(index) && !names_[index].empty()) delimiters_[index] = textOf(delimiter);
}

std::string pv_customproperty::getDefaultDelimiter() const { return defaultDelimiter_; }

void pv_customproperty::setDefaultDelimiter(const char* delimiter) {
  defaultDelimiter_ = (delimiter == nullptr || *delimiter == '\0') ? std::string(" ") : std::string(delimiter);
}

template <typename Keep>
void pv_customproperty::keepOnly(Keep keep) {
  std::vector<std::string> names, values, delimiters;
  std::vector<int> parts;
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
