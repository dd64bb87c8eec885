#pragma once

#include <cstdint>
#include <string>

namespace halvorn {

// One database line of the Databases section: fourteen columns (name, path, type, two kept
// numbers, memory-map, BLAST-index, threads, lock-memory, local-reference and four parse-rule
// numbers). The line text is what the section writes for the database: the text as read, or,
// after any setter but setActive, the fourteen values joined by single tabs (empty when the
// name is empty). Activity is not part of the line text; it shows on saving as the comment
// prefix: the "#" and blanks that stood before an inactive line read from the file, else "# ".
class pv_databaseoptions {
 public:
  pv_databaseoptions();
  pv_databaseoptions(const pv_databaseoptions& other);
  pv_databaseoptions& operator=(const pv_databaseoptions& other);
  virtual ~pv_databaseoptions();

  void copyFrom(const pv_databaseoptions* other);
  void defaultValues();

  // Reads the columns of `text` (a database line without its "#"). True when thirteen or
  // fourteen columns were read: the fields are then set, the line text becomes `text`, and
  // the activity is left to the caller. `firstWord` receives the first column (empty when
  // none was read).
  bool readLine(const char* text, std::string& firstWord);

  // The setters that return a bool hold a value only when a read of the database's line gives
  // it back, and refuse it otherwise (false, nothing changed): a name is one word of 1 to 19
  // characters that neither begins with "#" nor is "end"; a path one word of 1 to 255
  // characters (no blank, tab or line break); the type 0 or 1; a local reference file or a
  // taxonomy rule not on a database of BLAST index files.
  bool isActive() const;
  void setActive(bool active);
  std::string getName() const;
  bool setName(const char* name);
  std::string getPath() const;
  bool setPath(const char* path);
  // 0 amino acids ("AA"), 1 nucleic acids ("NA").
  int getDBType() const;
  bool setDBType(int type);
  bool isMemoryMapFiles() const;
  void setMemoryMapFiles(bool value);
  bool isBlastIndexFiles() const;
  // True also clears the local reference file and sets the taxonomy rule -1, as a read does.
  void setBlastIndexFiles(bool value);
  int getNumberOfThreads() const;
  void setNumberOfThreads(int threads);
  bool isLockMemory() const;
  void setLockMemory(bool value);
  bool isLocalRefFile() const;
  bool setLocalRefFile(bool value);
  int getAccessionParseRuleIndex() const;
  void setAccessionParseRuleIndex(int rule);
  int getDescriptionParseRuleIndex() const;
  void setDescriptionParseRuleIndex(int rule);
  int getAccessionRefParseRuleIndex() const;
  void setAccessionRefParseRuleIndex(int rule);
  int getTaxonomyParseRuleIndex() const;
  bool setTaxonomyParseRuleIndex(int rule);
  // The text written for this database.
  std::string getStringValue() const;
  // The same fields and line text (activity aside).
  bool sameLine(const pv_databaseoptions& other) const;
  // What is written before the line text of an inactive database.
  std::string getInactivePrefix() const;
  // For the reader: the "#" and blanks that stood before an inactive line.
  void setInactivePrefix(const std::string& prefix);

 private:
  void rebuildLine();
  template <typename Change>
  bool changeReadingBack(Change change);

  bool active_ = false;
  std::string name_;
  std::string path_;
  int32_t dbType_ = 0;
  int32_t column4_ = 1234;
  int32_t column5_ = 1;
  bool memoryMapFiles_ = true;
  bool blastIndexFiles_ = false;
  int32_t threads_ = 1;
  bool lockMemory_ = false;
  bool localRefFile_ = false;
  int32_t accessionRule_ = 0;
  int32_t descriptionRule_ = 0;
  int32_t accessionRefRule_ = 0;
  int32_t taxonomyRule_ = 0;
  std::string line_;
  std::string inactivePrefix_ = "# ";
};

}  // namespace halvorn
