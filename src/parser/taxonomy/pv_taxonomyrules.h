#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/pv_customproperty.h"
#include "config/pv_parserule.h"
#include "taxonomy/pv_parserule_plus.h"
#include "taxonomy/pv_taxnodesfiles.h"
#include "taxonomy/pv_taxspeciesfiles.h"

namespace halvorn {

class pv_section_source;

// One "Taxonomy_<n>" section of the main configuration file: how the taxonomy of a database's
// sequences is found (species and node files, rules that pick a species out of a title line,
// description-line handling) or a fixed taxonomy id for the whole database.
//
// The property list keeps every line of the section as read (default delimiter a tab) and is
// what a save writes; setters and list operations keep the typed members and the lines in
// step. readSection reports to the reader's error list and goes on with the next line: 1551
// (bad value or file item), 1553/1554/1555 (too many prefixes, suffixes, no-break entries),
// 1552 (a TaxID beside rules it excludes), 1539/1540 (a rule that does not compile).
// Getters with an index do not check it: it must lie in 0 .. count - 1.
class pv_taxonomyrules : public pv_customproperty {
 public:
  static constexpr int maxNoBreakDescLineIf = 300;
  static constexpr int maxPrefixRemoves = 100;
  static constexpr int maxSuffixRemoves = 100;

  pv_taxonomyrules();
  pv_taxonomyrules(const pv_taxonomyrules& src);
  pv_taxonomyrules& operator=(const pv_taxonomyrules& src);
  virtual ~pv_taxonomyrules();

  // defaultValues, then the lines and every member of `src`, list elements duplicated.
  void copyFrom(const pv_taxonomyrules* src);
  // No lines (default delimiter a tab), every member at its default, list elements deleted.
  virtual void defaultValues();

  // Marks the section available and reads its lines up to the end line; the main file has
  // already taken the header line and its number.
  void readSection(pv_section_source& in);

  bool isSectionAvailable() const;
  void setSectionAvailable(bool available);

  bool isEnabled() const;
  void setEnabled(bool value);
  // The setters that return a bool hold a value only when a read of the section's lines gives
  // it back, and refuse it otherwise (false, nothing changed): no line break, no blanks or tabs
  // a read would drop, no double quote inside a quoted value, no item a read would split.
  std::string getIdentifier() const;
  // An empty identifier deletes the line; blanks or tabs at either end are refused.
  bool setIdentifier(const char* value);
  int getErrorLevel() const;
  // A negative level (which a read replaces by 1) is refused.
  bool setErrorLevel(int value);
  bool isFromRefFile() const;
  void setFromRefFile(bool value);
  bool isConcatRefFileLines() const;
  void setConcatRefFileLines(bool value);
  // Written as its decimal code.
  char getDescriptionLineSep() const;
  void setDescriptionLineSep(char value);
  bool isMitochondrialTranslation() const;
  void setMitochondrialTranslation(bool value);

  // Rules written as their expression in double quotes; an empty expression deletes the line.
  const pv_parserule* getSrcDatabaseRule() const;
  bool setSrcDatabaseRule(const pv_parserule* rule);
  const pv_parserule* getDoThisRuleFirst() const;
  bool setDoThisRuleFirst(const pv_parserule* rule);
  const pv_parserule* getAccFromSpeciesLine() const;
  bool setAccFromSpeciesLine(const pv_parserule* rule);
  // Rules with file type and chop flags, written as their textual value (deleted when empty),
  // and held as a read of that line gives them back.
  const pv_parserule_plus* getDefaultRule() const;
  bool setDefaultRule(const pv_parserule_plus* rule);
  const pv_parserule_plus* getStrRule() const;
  bool setStrRule(const pv_parserule_plus* rule);

  std::string getQuickRefSearch() const;
  // Written in double quotes; an empty value deletes the line.
  bool setQuickRefSearch(const char* value);

  // The database-level taxonomy id: a value of 0 or more is written to the line TaxID, a
  // negative one deletes that line and holds -1. isDBLevelTaxId is true exactly when the line
  // exists.
  int getDBLevelTaxId() const;
  void setDBLevelTaxId(int value);
  bool isDBLevelTaxId() const;
  void clearDBLevelTaxId();

  // File lists: an append copies the element and rewrites the list's line as the textual
  // values of all elements joined by ","; a clear deletes the elements and the line. A file
  // whose name holds a blank, tab, comma or line break (a read splits it) is refused.
  int getNumberOfSpeciesFiles() const;
  const pv_taxspeciesfiles* getSpeciesFile(int index) const;
  bool appendSpeciesFile(const pv_taxspeciesfiles* file);
  void clearSpeciesFiles();
  int getNumberOfStrFiles() const;
  const pv_taxspeciesfiles* getStrFile(int index) const;
  bool appendStrFile(const pv_taxspeciesfiles* file);
  void clearStrFiles();
  int getNumberOfNodesFiles() const;
  const pv_taxnodesfiles* getNodesFile(int index) const;
  bool appendNodesFile(const pv_taxnodesfiles* file);
  void clearNodesFiles();
  int getNumberOfGencodeFiles() const;
  const pv_taxnodesfiles* getGencodeFile(int index) const;
  bool appendGencodeFile(const pv_taxnodesfiles* file);
  void clearGencodeFiles();

  // Per-database rules: an append copies the rule and, when its textual value is not empty,
  // sets the line "RULE_<database name>" to it; a clear deletes every element and every line
  // whose name begins with "RULE_".
  int getNumberOfPerDbSrcRules() const;
  const pv_parserule_plus* getPerDbSrcRule(int index) const;
  bool appendPerDbSrcRule(const pv_parserule_plus* rule);
  void clearPerDbSrcRules();

  // The list appends take one item (no blank, tab, comma or line break) and hold it as a read
  // gives it back: in upper case, a prefix followed by a blank, a suffix after one.
  // An append writes the NoBreakDescLineIf lines anew at the end of the section, at most five
  // entries to a line.
  int getNumberOfNoBreakDescLineIf() const;
  std::string getNoBreakDescLineIf(int index) const;
  bool appendNoBreakDescLineIf(const char* text);
  void clearNoBreakDescLineIf();

  // An append rewrites the line as all entries joined by a blank.
  int getNumberOfPrefixRemoves() const;
  std::string getPrefixRemove(int index) const;
  bool appendPrefixRemove(const char* text);
  void clearPrefixRemoves();
  int getNumberOfSuffixRemoves() const;
  std::string getSuffixRemove(int index) const;
  bool appendSuffixRemove(const char* text);
  void clearSuffixRemoves();

 private:
  struct ReadState;

  void readLine(const char* line, pv_section_source& in, ReadState& state);
  bool readKeyedLine(const char* line, pv_section_source& in, ReadState& state);
  bool readRuleLine(const char* line, pv_section_source& in, ReadState& state);
  bool readListLine(const char* line, pv_section_source& in, ReadState& state);
  void readSpeciesItems(const char* line, const char* after, bool allowGi2TaxId,
                        std::vector<std::unique_ptr<pv_taxspeciesfiles>>& list, pv_section_source& in);
  void readNodeItems(const char* line, const char* after, std::vector<std::unique_ptr<pv_taxnodesfiles>>& list,
                     pv_section_source& in);
  void readQuotedRule(const char* line, pv_parserule& rule, pv_section_source& in);
  void writeQuotedRule(const char* key, const pv_parserule& rule);
  void writeRulePlus(const char* key, const pv_parserule_plus& rule);
  void writeFileList(const char* key, const std::vector<std::unique_ptr<pv_taxspeciesfiles>>& list);
  void writeFileList(const char* key, const std::vector<std::unique_ptr<pv_taxnodesfiles>>& list);
  bool setTextKey(std::string pv_taxonomyrules::*member, const char* key, const char* value, bool quoted);
  bool setQuotedRule(pv_parserule pv_taxonomyrules::*member, const char* key, const pv_parserule* rule);
  bool setRulePlus(pv_parserule_plus pv_taxonomyrules::*member, const char* key, const pv_parserule_plus* rule);
  template <typename File>
  bool appendFile(std::vector<std::unique_ptr<File>> pv_taxonomyrules::*member, const char* key, const File* file);
  template <typename Write>
  bool appendEntry(std::vector<std::string> pv_taxonomyrules::*member, const char* text, Write write);
  void writeJoined(const char* key, const std::vector<std::string>& entries);
  void setLineValue(int index, const std::string& value);
  void setKeyLine(const char* key, const std::string& value);
  void setListLine(const char* key, const std::string& value);
  void deleteKeyLines(const char* key);

  bool sectionAvailable_ = false;
  bool enabled_ = false;
  std::string identifier_;
  int32_t errorLevel_ = 1;
  bool fromRefFile_ = false;
  bool concatRefFileLines_ = true;
  char descriptionLineSep_ = 0;
  std::vector<std::string> noBreakDescLineIf_;
  std::vector<std::unique_ptr<pv_taxspeciesfiles>> speciesFiles_;
  std::vector<std::unique_ptr<pv_taxspeciesfiles>> strStrFiles_;
  std::vector<std::unique_ptr<pv_taxnodesfiles>> nodesFiles_;
  std::vector<std::unique_ptr<pv_taxnodesfiles>> gencodeFiles_;
  std::vector<std::unique_ptr<pv_parserule_plus>> perDbSrcRules_;
  std::vector<std::string> prefixRemoves_;
  std::vector<std::string> suffixRemoves_;
  pv_parserule srcDatabaseRule_;
  pv_parserule doThisRuleFirst_;
  pv_parserule accFromSpeciesLine_;
  pv_parserule_plus defaultRule_;
  pv_parserule_plus strStrRule_;
  std::string quickRefSearch_;
  bool mitochondrialTranslation_ = false;
  int32_t dbLevelTaxId_ = -1;
};

}  // namespace halvorn
