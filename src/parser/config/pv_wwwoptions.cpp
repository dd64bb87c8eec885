#include "config/pv_wwwoptions.h"

#include <cstring>
#include <string>

#include "core/pv_line_scanner.h"
#include "config/pv_section_source.h"
#include "core/pv_text_utils.h"

namespace halvorn {
namespace {

const char* skipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// Reads "<blanks><one character><integer>": false when the text ends or no integer follows.
bool readQuotedInt(const char*& p, int32_t& value) {
  p = skipBlanks(p);
  if (*p == '\0') return false;
  pv_line_scanner scanner(p + 1);
  if (!scanner.readInt(value)) return false;
  p = scanner.position();
  return true;
}

// Reads "<blanks><one character><text up to the next double quote>" and passes that quote.
bool readQuotedText(const char*& p, std::string& text) {
  p = skipBlanks(p);
  if (*p == '\0') return false;
  const char* start = p + 1;
  const char* end = std::strchr(start, '"');
  if (end == nullptr) return false;
  text.assign(start, end);
  p = end + 1;
  return true;
}

// Moves past the next double quote; false when there is none.
bool passQuote(const char*& p) {
  const char* quote = std::strchr(p, '"');
  if (quote == nullptr) return false;
  p = quote + 1;
  return true;
}

}  // namespace

pv_wwwoptions::pv_wwwoptions() { defaultValues(); }

pv_wwwoptions::pv_wwwoptions(const pv_wwwoptions& other) : pv_customproperty() {
  defaultValues();
  copyFrom(&other);
}

pv_wwwoptions& pv_wwwoptions::operator=(const pv_wwwoptions& other) {
  copyFrom(&other);
  return *this;
}

pv_wwwoptions::~pv_wwwoptions() = default;

void pv_wwwoptions::copyFrom(const pv_wwwoptions* other) {
  if (other == nullptr || other == this) return;
  defaultValues();
  pv_customproperty::copyFrom(other);
  available_ = other->available_;
  for (const auto& entry : other->entries_) entries_.push_back(std::make_unique<pv_wwwentry>(*entry));
}

void pv_wwwoptions::defaultValues() {
  pv_customproperty::defaultValues();
  refuseEndLines();
  setDefaultDelimiter("\t");
  available_ = false;
  entries_.clear();
}

bool pv_wwwoptions::isSectionAvailable() const { return available_; }
void pv_wwwoptions::setSectionAvailable(bool available) { available_ = available; }

int pv_wwwoptions::getNumberOfEntries() const { return static_cast<int>(entries_.size()); }

const pv_wwwentry* pv_wwwoptions::getEntry(int index) const {
  if (index < 0 || index >= getNumberOfEntries()) return nullptr;
  return entries_[static_cast<std::size_t>(index)].get();
}

const pv_wwwentry* pv_wwwoptions::findEntry(const char* name, WWW_TYPE type) const {
  if (name == nullptr || *name == '\0') return nullptr;
  for (const auto& entry : entries_) {
    if (entry->getType() == type && entry->getName() == name) return entry.get();
  }
  return nullptr;
}

const pv_wwwentry* pv_wwwoptions::getSeqEntryByName(const char* name) const { return findEntry(name, WWW_SEQ); }

const pv_wwwentry* pv_wwwoptions::getRepEntryByName(const char* name) const { return findEntry(name, WWW_REP); }

// The reader makes an entry of every line, whatever the letter case of its name, so an entry
// appended is a line of its own: a line of another entry is never taken over. An entry whose
// line the reader would not read back as that entry is refused.
bool pv_wwwoptions::appendEntry(const pv_wwwentry* entry) {
  if (entry == nullptr || (entry->getType() != WWW_SEQ && entry->getType() != WWW_REP)) return false;
  const std::string name = entry->getName();
  const std::string fields = entry->getHostName() + entry->getPath();
  if ((!name.empty() && name[0] == '#') || name.find_first_of(" \t\r\n") != std::string::npos ||
      fields.find_first_of("\"\r\n") != std::string::npos) {
    return false;
  }
  // The line as a read splits it (a name with a colon is split there), so that it is written whole.
  if (!appendWholeLine(entry->getLineName() + getDefaultDelimiter() + entry->getLineValue())) return false;
  entries_.push_back(std::make_unique<pv_wwwentry>(*entry));
  return true;
}

void pv_wwwoptions::clearEntries() {
  entries_.clear();
  delNonEmpty();
}

// Each entry read rewrites the line it was read from in the canonical form, as appendEntry
// does, and no other: two lines whose names differ only in letter case keep their own values.
// When the line's own name is not the entry's line name (its type runs on past "SEQ" or "REP",
// or its name holds a colon), the line stays as read.
void pv_wwwoptions::readSection(pv_section_source& in) {
  available_ = true;
  while (char* line = in.nextSectionLine()) {
    appendText(line, false);
    trimRight(line);
    if (line[0] == '#' || isBlankLine(line)) continue;
    auto entry = std::make_unique<pv_wwwentry>();
    if (!readEntry(line, *entry)) {
      in.errs().setError(1566, in.fileName().c_str(), line);
      continue;
    }
    const int own = getNumberOfProperties() - 1;
    const std::string ownName = getPropertyName(own);
    const std::string lineName = entry->getLineName();
    if (ownName.size() == lineName.size() &&
        compareStartNoCase(ownName.c_str(), lineName.c_str(), static_cast<unsigned>(lineName.size())) == 0) {
      setPropValStringByNumber(own, entry->getLineValue().c_str());
    }
    entries_.push_back(std::move(entry));
  }
}

bool pv_wwwoptions::readEntry(const char* line, pv_wwwentry& entry) const {
  const std::size_t wordLength = std::strcspn(line, " \t");
  if (line[wordLength] == '\0') return false;  // no blank or tab after the first word
  const std::string word(line, wordLength);
  const std::size_t underscore = word.rfind('_');
  if (underscore == std::string::npos) return false;
  const std::string type = word.substr(underscore + 1);
  if (type.compare(0, 3, "SEQ") == 0) {
    entry.setType(WWW_SEQ);
  } else if (type.compare(0, 3, "REP") == 0) {
    entry.setType(WWW_REP);
  } else {
    return false;
  }
  entry.setName(word.substr(0, underscore).c_str());

  const char* p = line + wordLength;
  int32_t rule = 0;
  int32_t port = 0;
  std::string host, path;
  if (!readQuotedInt(p, rule) || !passQuote(p)) return false;
  if (!readQuotedText(p, host)) return false;
  if (!readQuotedInt(p, port) || !passQuote(p)) return false;
  if (!readQuotedText(p, path)) return false;
  entry.setParseRule(rule);
  entry.setHostName(host.c_str());
  entry.setPortNumber(port);
  entry.setPath(path.c_str());
  return true;
}

}  // namespace halvorn
