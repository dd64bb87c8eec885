/*
 * Holds one database line both as separate fields and as text, and keeps the two in step. readLine
 * fills the fields and keeps the text as it stood; setters for values in the line go through
 * rebuildLine, which writes the columns anew. Setters whose value might not survive a save first
 * try it on a copy through changeReadingBack, which writes the line, reads it again and compares.
 * Activity and the comment prefix stay outside the line, for the owning section to write.
 */
#include "config/pv_databaseoptions.h"

#include "config/pv_section_source.h"
#include "core/pv_line_scanner.h"

namespace halvorn {
namespace {

// Building a std::string from a null pointer is undefined, so null becomes empty text here.
std::string textOf(const char* text) { return text == nullptr ? std::string() : std::string(text); }

}  // namespace

pv_databaseoptions::pv_databaseoptions() = default;

pv_databaseoptions::pv_databaseoptions(const pv_databaseoptions& other) = default;

pv_databaseoptions& pv_databaseoptions::operator=(const pv_databaseoptions& other) = default;

pv_databaseoptions::~pv_databaseoptions() = default;

void pv_databaseoptions::copyFrom(const pv_databaseoptions* other) {
  if (other == nullptr || other == this) return;
  *this = *other;
}

// Also makes the database inactive and puts the prefix back to "# ".
void pv_databaseoptions::defaultValues() { *this = pv_databaseoptions(); }

// Columns are counted in read, and each step runs only if the one before succeeded, so the first
// unreadable column ends the reading. Three words and ten numbers make the required 13;
// numbers[10] is the optional fourteenth. On failure the fields stay as they were, but firstWord
// is already set, and the section's reader uses it in its warning.
bool pv_databaseoptions::readLine(const char* text, std::string& firstWord) {
  pv_line_scanner scanner(text);
  firstWord.clear();
  std::string name, path, type;
  int32_t numbers[11] = {};
  int read = 0;
  if (scanner.readWord(name, 19)) ++read;
  firstWord = name;
  if (read == 1 && scanner.readWord(path, 255)) ++read;
  if (read == 2 && scanner.readWord(type, 2)) ++read;
  for (int i = 0; read == 3 + i && i < 11; ++i) {
    if (scanner.readInt(numbers[i])) ++read;
  }
  if (read < 13) return false;

  name_ = name;
  path_ = path;
  // Only the first letter counts: "AA" and "aa" give 0, and a type beginning with another letter
  // gives 1.
  dbType_ = (type[0] == 'A' || type[0] == 'a') ? 0 : 1;
  column4_ = numbers[0];
  column5_ = numbers[1];
  memoryMapFiles_ = numbers[2] == 1;
  // This column is inverted: 0 means BLAST index files, 1 means none. rebuildLine writes it the
  // same way round.
  blastIndexFiles_ = numbers[3] == 0;
  threads_ = numbers[4];
  lockMemory_ = numbers[5] == 1;
  localRefFile_ = numbers[6] == 1;
  accessionRule_ = numbers[7];
  descriptionRule_ = numbers[8];
  accessionRefRule_ = numbers[9];
  taxonomyRule_ = read == 14 ? numbers[10] : -1;
  // Keeps the rule that a BLAST index database has no local reference file and taxonomy rule -1,
  // whatever the line says. The text kept below may still show other numbers until a setter
  // rebuilds it.
  if (blastIndexFiles_) {
    localRefFile_ = false;
    taxonomyRule_ = -1;
  }
  line_ = textOf(text);
  return true;
}

// The column order must match readLine. A database with default values, named "db" with path
// "path", gives db, path, AA, 1234, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0. A line read with thirteen
// columns gains a fourteenth, -1, at its first rebuild.
void pv_databaseoptions::rebuildLine() {
  if (name_.empty()) {
    line_.clear();
    return;
  }
  const std::string tab = "\t";
  line_ = name_ + tab + path_ + tab + (dbType_ == 0 ? "AA" : "NA") + tab + std::to_string(column4_) + tab +
          std::to_string(column5_) + tab + (memoryMapFiles_ ? "1" : "0") + tab + (blastIndexFiles_ ? "0" : "1") +
          tab + std::to_string(threads_) + tab + (lockMemory_ ? "1" : "0") + tab + (localRefFile_ ? "1" : "0") +
          tab + std::to_string(accessionRule_) + tab + std::to_string(descriptionRule_) + tab +
          std::to_string(accessionRefRule_) + tab + std::to_string(taxonomyRule_);
}

bool pv_databaseoptions::isActive() const { return active_; }
// No rebuild is needed, as the line text does not show activity.
void pv_databaseoptions::setActive(bool active) { active_ = active; }

// Every field a line states, and the line.
bool pv_databaseoptions::sameLine(const pv_databaseoptions& other) const {
  // Because the text is compared too, two lines with equal values but different spacing are not
  // the same.
  return name_ == other.name_ && path_ == other.path_ && dbType_ == other.dbType_ && column4_ == other.column4_ &&
         column5_ == other.column5_ && memoryMapFiles_ == other.memoryMapFiles_ &&
         blastIndexFiles_ == other.blastIndexFiles_ && threads_ == other.threads_ &&
         lockMemory_ == other.lockMemory_ && localRefFile_ == other.localRefFile_ &&
         accessionRule_ == other.accessionRule_ && descriptionRule_ == other.descriptionRule_ &&
         accessionRefRule_ == other.accessionRefRule_ && taxonomyRule_ == other.taxonomyRule_ && line_ == other.line_;
}

// A setter holds its value only when a read of the line it makes gives every field back (while
// the database has no name or path yet, the line is read with stand-ins for them).
template <typename Change>
bool pv_databaseoptions::changeReadingBack(Change change) {
  // Works on copies, so a refused change leaves this object untouched. On a BLAST index database,
  // setLocalRefFile(true) writes a 1 that readLine turns into false; the comparison fails and the
  // change is refused.
  pv_databaseoptions candidate(*this);
  change(candidate);
  pv_databaseoptions named(candidate);
  if (named.name_.empty()) named.name_ = "db";
  if (named.path_.empty()) named.path_ = "path";
  named.rebuildLine();
  pv_databaseoptions read;
  std::string firstWord;
  if (!read.readLine(named.line_.c_str(), firstWord) || !read.sameLine(named)) return false;
  candidate.rebuildLine();
  *this = candidate;
  return true;
}

std::string pv_databaseoptions::getName() const { return name_; }
// A name that opens no database line is refused: empty, a comment ("#"), the section's end.
bool pv_databaseoptions::setName(const char* name) {
  const std::string text = textOf(name);
  if (text.empty() || text[0] == '#' || pv_section_source::isEndLine((text + "\t").c_str())) return false;
  return changeReadingBack([&text](pv_databaseoptions& d) { d.name_ = text; });
}

std::string pv_databaseoptions::getPath() const { return path_; }
bool pv_databaseoptions::setPath(const char* path) {
  const std::string text = textOf(path);
  // Without this test an empty path would be checked as "path" and accepted.
  if (text.empty()) return false;
  return changeReadingBack([&text](pv_databaseoptions& d) { d.path_ = text; });
}

int pv_databaseoptions::getDBType() const { return dbType_; }
bool pv_databaseoptions::setDBType(int type) {
  // rebuildLine writes anything but 0 as "NA", so a 2 could only come back as 1.
  if (type != 0 && type != 1) return false;
  return changeReadingBack([type](pv_databaseoptions& d) { d.dbType_ = type; });
}

bool pv_databaseoptions::isMemoryMapFiles() const { return memoryMapFiles_; }
void pv_databaseoptions::setMemoryMapFiles(bool value) {
  memoryMapFiles_ = value;
  rebuildLine();
}

bool pv_databaseoptions::isBlastIndexFiles() const { return blastIndexFiles_; }
// A database of BLAST index files has no local reference file and no taxonomy rule: a read of
// its line gives them so, and so does the setter.
void pv_databaseoptions::setBlastIndexFiles(bool value) {
  // Sets the dependent fields directly, so that the rebuilt line agrees with what readLine would
  // make of it. Passing false later does not bring the earlier values back.
  blastIndexFiles_ = value;
  if (value) {
    localRefFile_ = false;
    taxonomyRule_ = -1;
  }
  rebuildLine();
}

int pv_databaseoptions::getNumberOfThreads() const { return threads_; }
void pv_databaseoptions::setNumberOfThreads(int threads) {
  // The number is held as given, with no range check here.
  threads_ = threads;
  rebuildLine();
}

bool pv_databaseoptions::isLockMemory() const { return lockMemory_; }
void pv_databaseoptions::setLockMemory(bool value) {
  lockMemory_ = value;
  rebuildLine();
}

bool pv_databaseoptions::isLocalRefFile() const { return localRefFile_; }
bool pv_databaseoptions::setLocalRefFile(bool value) {
  return changeReadingBack([value](pv_databaseoptions& d) { d.localRefFile_ = value; });
}

int pv_databaseoptions::getAccessionParseRuleIndex() const { return accessionRule_; }
void pv_databaseoptions::setAccessionParseRuleIndex(int rule) {
  accessionRule_ = rule;
  rebuildLine();
}

int pv_databaseoptions::getDescriptionParseRuleIndex() const { return descriptionRule_; }
void pv_databaseoptions::setDescriptionParseRuleIndex(int rule) {
  descriptionRule_ = rule;
  rebuildLine();
}

int pv_databaseoptions::getAccessionRefParseRuleIndex() const { return accessionRefRule_; }
void pv_databaseoptions::setAccessionRefParseRuleIndex(int rule) {
  accessionRefRule_ = rule;
  rebuildLine();
}

int pv_databaseoptions::getTaxonomyParseRuleIndex() const { return taxonomyRule_; }
// With BLAST index files only -1 reads back unchanged, so another rule is refused.
bool pv_databaseoptions::setTaxonomyParseRuleIndex(int rule) {
  return changeReadingBack([rule](pv_databaseoptions& d) { d.taxonomyRule_ = rule; });
}

std::string pv_databaseoptions::getStringValue() const { return line_; }

std::string pv_databaseoptions::getInactivePrefix() const { return inactivePrefix_; }

// The prefix outlasts changes of activity: a database made active and later inactive again is
// written with the same prefix.
void pv_databaseoptions::setInactivePrefix(const std::string& prefix) { inactivePrefix_ = prefix; }

}  // namespace halvorn
