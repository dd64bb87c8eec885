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
  std::string getIdentifier() const;
  // An empty identifier deletes the line.
  void setIdentifier(const char* value);
  int getErrorLevel() const;
  void setErrorLevel(int value);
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
  void setSrcDatabaseRule(const pv_parserule* rule);
  const pv_parserule* getDoThisRuleFirst() const;
  void setDoThisRuleFirst(const pv_parserule* rule);
  const pv_parserule* getAccFromSpeciesLine() const;
  void setAccFromSpeciesLine(const pv_parserule* rule);
  // Rules with file type and chop flags, written as their textual value (deleted when empty).
  const pv_parserule_plus* getDefaultRule() const;
  void setDefaultRule(const pv_parserule_plus* rule);
  const pv_parserule_plus* getStrRule() const;
  void setStrRule(const pv_parserule_plus* rule);

  std::string getQuickRefSearch() const;
  // Written in double quotes; an empty value deletes the line.
  void setQuickRefSearch(const char* value);

  // The database-level taxonomy id: a value of 0 or more is written to the line TaxID, a
  // negative one deletes that line. isDBLevelTaxId is true exactly when the line exists.
  int getDBLevelTaxId() const;
  void setDBLevelTaxId(int value);
  bool isDBLevelTaxId() const;
  void clearDBLevelTaxId();

  // File lists: an append copies the element and rewrites the list's line as the textual
  // values of all elements joined by ","; a clear deletes the elements and the line.
  int getNumberOfSpeciesFiles() const;
  const pv_taxspeciesfiles* getSpeciesFile(int index) const;
  void appendSpeciesFile(const pv_taxspeciesfiles* file);
  void clearSpeciesFiles();
  int getNumberOfStrFiles() const;
  const pv_taxspeciesfiles* getStrFile(int index) const;
  void appendStrFile(const pv_taxspeciesfiles* file);
  void clearStrFiles();
  int getNumberOfNodesFiles() const;
  const pv_taxnodesfiles* getNodesFile(int index) const;
  void appendNodesFile(const pv_taxnodesfiles* file);
  void clearNodesFiles();
  int getNumberOfGencodeFiles() const;
  const pv_taxnodesfiles* getGencodeFile(int index) const;
  void appendGencodeFile(const pv_taxnodesfiles* file);
  void clearGencodeFiles();

  // Per-database rules: an append copies the rule and, when its textual value is not empty,
  // sets the line "RULE_<database name>" to it; a clear deletes every element and every line
  // whose name begins with "RULE_".
  int getNumberOfPerDbSrcRules() const;
  const pv_parserule_plus* getPerDbSrcRule(int index) const;
  void appendPerDbSrcRule(const pv_parserule_plus* rule);
  void clearPerDbSrcRules();

  // An append adds the text unchanged and writes the lines anew at the end of the section,
  // at most five entries to a line.
  int getNumberOfNoBreakDescLineIf() const;
  std::string getNoBreakDescLineIf(int index) const;
  void appendNoBreakDescLineIf(const char* text);
  void clearNoBreakDescLineIf();

  // An append adds the text unchanged and rewrites the line as all entries joined by a blank.
  int getNumberOfPrefixRemoves() const;
  std::string getPrefixRemove(int index) const;
  void appendPrefixRemove(const char* text);
  void clearPrefixRemoves();
  int getNumberOfSuffixRemoves() const;
  std::string getSuffixRemove(int index) const;
  void appendSuffixRemove(const char* text);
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
  void writeSpeciesList(const char* key, const std::vector<std::unique_ptr<pv_taxspeciesfiles>>& list);
  void writeNodesList(const char* key, const std::vector<std::unique_ptr<pv_taxnodesfiles>>& list);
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
