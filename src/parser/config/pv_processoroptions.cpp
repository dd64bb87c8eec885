#include "config/pv_processoroptions.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "config/pv_databases.h"
#include "core/pv_line_scanner.h"
#include "config/pv_section_source.h"
#include "core/pv_text_utils.h"

namespace halvorn {
namespace {

// The tokens of `text` between any of the characters of `delimiters`.
std::vector<std::string> tokens(const char* text, const char* delimiters) {
  std::vector<std::string> result;
  while (*text != '\0') {
    text += std::strspn(text, delimiters);
    const std::size_t length = std::strcspn(text, delimiters);
    if (length > 0) result.emplace_back(text, length);
    text += length;
  }
  return result;
}

// The first active database of each name (exact letter case), as findDatabase finds it,
// looked up once per section instead of once per line.
std::unordered_map<std::string, int> activeDatabaseIndex(const pv_databases& databases) {
  std::unordered_map<std::string, int> index;
  for (int i = 0; i < databases.getNumberOfDatabases(); ++i) {
    const pv_databaseoptions* database = databases.getDatabase(i);
    if (database->isActive() && !database->getName().empty()) index.emplace(database->getName(), i);
  }
  return index;
}

}  // namespace

pv_processoroptions::pv_processoroptions() { defaultValues(); }

pv_processoroptions::pv_processoroptions(const pv_processoroptions& other) : pv_customproperty() {
  defaultValues();
  copyFrom(&other);
}

pv_processoroptions& pv_processoroptions::operator=(const pv_processoroptions& other) {
  copyFrom(&other);
  return *this;
}

pv_processoroptions::~pv_processoroptions() = default;

void pv_processoroptions::copyFrom(const pv_processoroptions* other) {
  if (other == nullptr || other == this) return;
  pv_customproperty::copyFrom(other);
  available_ = other->available_;
  processors_ = other->processors_;
  databases_.clear();
  for (const auto& database : other->databases_) databases_.push_back(std::make_unique<pv_dbprocessors>(*database));
}

void pv_processoroptions::defaultValues() {
  pv_customproperty::defaultValues();
  refuseEndLines();
  // The reader ends a name at a blank, a tab or "=": a database name may hold a colon.
  splitNamesAt(" \t=");
  setDefaultDelimiter("=");
  available_ = false;
  processors_.clear();
  databases_.clear();
}

bool pv_processoroptions::isSectionAvailable() const { return available_; }
void pv_processoroptions::setSectionAvailable(bool available) { available_ = available; }

int pv_processoroptions::getNumberOfProcessors() const { return static_cast<int>(processors_.size()); }

int pv_processoroptions::getProcessor(int index) const {
  if (index < 0 || index >= getNumberOfProcessors()) return -1;
  return processors_[static_cast<std::size_t>(index)];
}

// Whether the entry is a line that the reader takes as a "ProcessorSet" line (the key in any
// letter case at the start of the line).
bool pv_processoroptions::isProcessorSetLine(int index) const {
  const std::string name = getPropertyName(index);
  return name.size() >= 12 && compareStartNoCase(name.c_str(), "ProcessorSet", 12) == 0;
}

// The reader adds up every "ProcessorSet" line, so the whole set goes into one line, and the
// other such lines go: the line kept is the first, named as the key and with one separator
// before the numbers, where the reader looks for them.
void pv_processoroptions::appendProcessor(int processor) {
  processors_.push_back(processor);
  std::string value;
  for (std::size_t i = 0; i < processors_.size(); ++i) {
    if (i > 0) value += ',';
    value += std::to_string(processors_[i]);
  }
  int kept = -1;
  for (int i = getNumberOfProperties() - 1; i >= 0; --i) {
    if (!isProcessorSetLine(i)) continue;
    if (kept >= 0) delPropByNumber(kept);
    kept = i;
  }
  if (kept < 0) {
    appendProperty("ProcessorSet", value.c_str(), getDefaultDelimiter().c_str(), false);
    return;
  }
  // The value first: the line as read may end in a blank or a CR, which a setter's line may not.
  setPropValStringByNumber(kept, value.c_str());
  setPropertyName(kept, "ProcessorSet");
  if (getDelimiterByNumber(kept).size() != 1) setDelimiterByNumber(kept, getDefaultDelimiter().c_str());
}

void pv_processoroptions::clearProcessors() {
  processors_.clear();
  for (int i = getNumberOfProperties() - 1; i >= 0; --i) {
    if (isProcessorSetLine(i)) delPropByNumber(i);
  }
}

int pv_processoroptions::getNumberOfDatabases() const { return static_cast<int>(databases_.size()); }

const pv_dbprocessors* pv_processoroptions::getDatabase(int index) const {
  if (index < 0 || index >= getNumberOfDatabases()) return nullptr;
  return databases_[static_cast<std::size_t>(index)].get();
}

// The reader makes one list of every database line, so a list appended is a line of its own;
// a name the reader would not read back as this database's name is refused.
bool pv_processoroptions::appendDatabase(const pv_dbprocessors* database) {
  if (database == nullptr) return false;
  const std::string name = database->getName();
  if (name.empty() || name[0] == '#' || name.find_first_of(" \t=,\r\n") != std::string::npos ||
      (name.size() >= 12 && compareStartNoCase(name.c_str(), "ProcessorSet", 12) == 0)) {
    return false;
  }
  if (!appendProperty(name.c_str(), database->getStringValue().c_str(), getDefaultDelimiter().c_str(), false)) {
    return false;
  }
  databases_.push_back(std::make_unique<pv_dbprocessors>(*database));
  return true;
}

// Every line of those names goes, in one pass over the lines.
void pv_processoroptions::clearDatabases() {
  std::unordered_set<std::string> names;
  for (const auto& database : databases_) names.insert(upperCaseAscii(database->getName()));
  if (!names.empty()) delPropsNamedIn(names);
  databases_.clear();
}

void pv_processoroptions::readSection(pv_section_source& in, const pv_databases& databases) {
  available_ = true;
  const std::unordered_map<std::string, int> activeDatabases = activeDatabaseIndex(databases);
  while (char* line = in.nextSectionLine()) {
    appendLine(line);
    trimRight(line);
    if (line[0] == '#' || isBlankLine(line)) continue;
    if (compareStartNoCase(line, "ProcessorSet", 12) == 0) {
      const char* values = std::strlen(line) > 13 ? line + 13 : "";
      for (const std::string& token : tokens(values, ", \r\n")) {
        processors_.push_back(pv_line_scanner::atoi(token.c_str()));
      }
      continue;
    }
    readDatabaseLine(in, databases, activeDatabases, line);
  }
}

void pv_processoroptions::appendLine(const char* line) {
  if (line[0] == '#' || isBlankLine(line)) {
    appendText(line, false);
    return;
  }
  const std::size_t nameLength = std::strcspn(line, " \t=");
  const std::size_t delimiterLength = std::strspn(line + nameLength, " \t=");
  const std::string name(line, nameLength);
  const std::string delimiter(line + nameLength, delimiterLength);
  appendReadLine(name.c_str(), delimiter.c_str(), line + nameLength + delimiterLength);
}

void pv_processoroptions::readDatabaseLine(pv_section_source& in, const pv_databases& databases,
                                           const std::unordered_map<std::string, int>& activeDatabases, char* line) {
  const std::size_t nameLength = std::strcspn(line, " =");
  const std::string name(line, nameLength);
  const auto found = activeDatabases.find(name);
  const int index = found == activeDatabases.end() ? -1 : found->second;
  if (index < 0) {
    in.errs().setError(1561, in.fileName().c_str(), line);
    return;
  }
  const int threads = databases.getDatabase(index)->getNumberOfThreads();
  auto list = std::make_unique<pv_dbprocessors>();
  list->setName(name.c_str());
  for (const std::string& token : tokens(line + nameLength, "=, \r\n")) {
    // A database of n threads takes n processor ids; more are reported and ignored.
    if (list->getNumberOfThreads() >= threads) {
      in.errs().setError(1565, in.fileName().c_str(), threads, name.c_str());
      break;
    }
    list->appendThreadProcessorID(pv_line_scanner::atoi(token.c_str()));
  }
  databases_.push_back(std::move(list));
}

}  // namespace halvorn
