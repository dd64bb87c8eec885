#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

class pv_protein;
class pv_peptide_pool;

// One peptide match: the sequence matched to one query at one rank, with its masses, matched
// ions, score, variable modifications and the proteins it was found in (not owned). A
// default match has missed cleavages -1, which means "no match". The four optional texts
// (primary neutral loss, component, ambiguity, unambiguous sequence) are absent until set
// and read as "" then.
class pv_peptide {
 public:
  pv_peptide();
  pv_peptide(int query, int rank, int missedCleavages, double mrCalc, double delta, double observed, int charge,
             int numIonsMatched, const char* peptideStr, int peaksUsedFromIons1, const char* varModsStr,
             double ionsScore, const char* seriesUsedStr, int peaksUsedFromIons2, int peaksUsedFromIons3,
             pv_peptide_pool* textsFrom = nullptr);  // with a pool, the texts are kept in its memory
  pv_peptide(const pv_peptide& src);
  pv_peptide& operator=(const pv_peptide& src);
  ~pv_peptide();

  void copyFrom(const pv_peptide* src);

  int getQuery() const;
  int getRank() const;
  void setRank(int rank);
  int getPrettyRank() const;
  void setPrettyRank(int rank);
  int getMissedCleavages() const;
  bool getAnyMatch() const;
  double getMrCalc() const;
  double getDelta() const;
  double getObserved() const;
  double getMrExperimental() const;
  int getCharge() const;
  int getNumIonsMatched() const;
  // The sequence with the ambiguity substitutions applied when `substituted` is true and
  // they could be applied, else the sequence as matched.
  std::string getPeptideStr(bool substituted = false) const;
  // The same text without a copy; valid while the match is alive and unchanged.
  std::string_view peptideStrRef(bool substituted = false) const;
  int getPeaksUsedFromIons1() const;
  std::string getVarModsStr() const;
  // The same text without a copy; valid while the match is alive and unchanged.
  std::string_view varModsRef() const;
  void setVarModsStr(const char* text);
  double getIonsScore() const;
  std::string getSeriesUsedStr() const;
  int getPeaksUsedFromIons2() const;
  int getPeaksUsedFromIons3() const;
  int getFirstProtAppearedIn() const;
  void setFirstProtAppearedIn(int hit);
  double getIonsIntensity() const;
  void setIonsIntensity(double intensity);
  int getNumProteins() const;
  // The i-th protein (from 1), or null.
  const pv_protein* getProtein(int i) const;
  void addProtein(const pv_protein* protein);
  bool getIsFromErrorTolerant() const;
  void setIsFromErrorTolerant(bool value);
  std::string getPrimaryNlStr() const;
  void setPrimaryNlStr(const char* text);  // "" removes it
  std::string getComponentStr() const;
  void setComponentStr(const char* text);  // "" removes it
  std::string getAmbiguityString() const;
  // Stores the substitutions (triples of position, expected residue, replacement, separated
  // by blanks, tabs or commas) and applies them to the sequence; false, keeping the earlier
  // substituted sequence, when they do not apply.
  bool setAmbiguityString(const char* text);

  bool isSamePeptideStr(const pv_peptide* other, bool substituted) const;
  bool isSameVarModsStr(const pv_peptide* other) const;

 private:
  // The texts most matches lack, held apart so that a match without them stays small.
  struct extras {
    std::string primaryNl;
    std::string component;
    std::unique_ptr<std::string> ambiguity;
    std::unique_ptr<std::string> unambiguous;
  };

  std::string getUnambiguousStr(const std::string& substitutions) const;
  extras& extrasToSet();
  std::string_view sequenceView() const;
  std::string_view varModsView() const;
  std::string_view seriesUsedView() const;
  // Places the three texts in one block: from the pool when one is given, else the match's own.
  void setTexts(std::string_view sequence, std::string_view varMods, std::string_view seriesUsed,
                pv_peptide_pool* pool = nullptr);
  void releaseTexts();

  // Ordered by size so that the many matches of a large file hold no padding.
  double mrCalc_ = 0.0;
  double delta_ = 0.0;
  double observed_ = 0.0;
  double mrExperimental_ = 0.0;
  double ionsScore_ = 0.0;
  double ionsIntensity_ = 0.0;
  // The sequence, the variable modifications string and the series used string, one after
  // another in one block: owned by the match (new[]) when ownsTexts_, else by the pool it was
  // made in, which outlives it.
  char* texts_ = nullptr;
  std::vector<const pv_protein*> proteins_;
  std::unique_ptr<extras> extras_;
  int query_ = 0;
  int rank_ = 0;
  int prettyRank_ = 0;
  int missedCleavages_ = -1;
  int charge_ = 0;
  int numIonsMatched_ = 0;
  int peaksUsedFromIons1_ = 0;
  int peaksUsedFromIons2_ = 0;
  int peaksUsedFromIons3_ = 0;
  int firstProtAppearedIn_ = 0;
  uint32_t sequenceLength_ = 0;
  uint32_t varModsLength_ = 0;
  uint32_t seriesUsedLength_ = 0;
  bool ownsTexts_ = false;
  bool fromErrorTolerant_ = false;
};

}  // namespace halvorn
