#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "results/pv_sequence_key.h"

namespace halvorn {

class pv_parvexresults;
class pv_parvexresfile;

// One protein of a results summary: its accession, its score and the peptide matches
// assigned to it, with where they lie in the protein, which query and rank they come from
// and how they duplicate one another. Peptide numbers of every getter are 1-based positions
// in the display list that sortPeptides builds; outside the list getters give -1, 0, "?" or
// false. A record whose score comes from its peptides is scored by sortPeptides; one read
// with its score keeps it.
class pv_protein {
 public:
  enum GROUP { GROUP_NONE = 0, GROUP_HIT = 1, GROUP_SUBSET = 2, GROUP_SAMESET = 3 };
  enum DUPLICATE : uint8_t { DUPE_NONE = 0, DUPE_DUPLICATE = 1, DUPE_SAME_QUERY = 2, DUPE_HAS_DUPLICATES = 3 };

  pv_protein(double score, std::string accession, bool scoreFromPeptides, int proteinSummaryHit);
  pv_protein(const pv_protein& src);
  pv_protein& operator=(const pv_protein& src);
  virtual ~pv_protein();

  std::string getAccession() const;
  double getScore() const;
  double getNonMudpitScore() const;
  bool isUnigene() const;
  void setIsUnigeneEntry();
  bool isPMFMixture() const;
  void setIsPMFMixture(bool value);
  int getProteinSummaryHit() const;
  int getHitNumber() const;
  void setHitNumber(int hit);
  int getLongestPeptideLen() const;
  GROUP getGrouping() const;
  void setGrouping(GROUP grouping);
  std::string getSimilarProteinName() const;
  int getNumPeptides() const;
  int getNumComponents() const;
  const pv_protein* getComponent(int n) const;

  int getPeptideQuery(int n) const;
  int getPeptideP(int n) const;
  int getPeptideFrame(int n) const;
  int getPeptideStart(int n) const;
  int getPeptideEnd(int n) const;
  int getPeptideMultiplicity(int n) const;
  DUPLICATE getPeptideDuplicate(int n) const;
  double getPeptideIonsScore(int n) const;
  char getPeptideResidueBefore(int n) const;
  char getPeptideResidueAfter(int n) const;
  bool getPeptideIsBold(int n) const;
  bool getPeptideShowCheckbox(int n) const;
  int getPeptideComponentID(int n) const;
  void setPeptideIsBold(int n);
  void setPeptideShowCheckbox(int n);

  void addOnePeptide(const pv_parvexresults& results, int frame, int32_t start, int32_t end, int32_t multiplicity,
                     int query, int rank, double ionsScore, double orderingScore, char before, char after,
                     double observedMr, const pv_protein* component, bool fromErrorTolerant);
  // The same for a match whose sequence key the caller has worked out from the table peptide
  // at (query, rank); the hit ranking (sortByScore) uses it in place of the table's while the
  // table cannot change, and so does not reach the peptide again.
  void addOnePeptide(const pv_parvexresults& results, int frame, int32_t start, int32_t end, int32_t multiplicity,
                     int query, int rank, double ionsScore, double orderingScore, char before, char after,
                     double observedMr, const pv_protein* component, bool fromErrorTolerant,
                     const pv_sequence_key& key);
  // While matches wait to be added together: counts one more, and makes room for all counted
  // at once, so that the match list is not reallocated as it grows.
  void expectMatch();
  void reserveExpected();
  void sortPeptides(const pv_parvexresults& results);
  bool isASimilarProtein(const pv_protein* hit, const pv_parvexresults* results, bool byQuery);
  // What the same-set test looks up in a hit, gathered once when one hit is tested against
  // many candidates: the sequences (or with byQuery the queries) of its listed matches. The
  // sequences are views of the table's peptides, valid while those are unchanged.
  struct similarity_keys {
    std::unordered_set<std::string_view> sequences;
    std::unordered_set<int> queries;
    std::vector<uint32_t> hashes;  // the sequences' hashes, sorted
  };
  similarity_keys similarityKeys(const pv_parvexresults& results, bool byQuery) const;
  bool isASimilarProtein(const pv_protein* hit, const pv_parvexresults* results, bool byQuery,
                         const similarity_keys& hitKeys);
  // The key of the first listed match that the same-set test counts (one at least as long as
  // the results' shortest peptide), or a key without a match.
  pv_sequence_key firstCountedKey(const pv_parvexresults& results) const;
  bool anyMatchToQuery(int query) const;
  bool anyMatchToQueryAndP(int query, int rank) const;

  int getCoverage() const;
  int getFrame() const;
  int getNumDisplayPeptides(const pv_parvexresults& results) const;
  bool anyBoldRedPeptides(const pv_parvexresults& results) const;
  double getRMSDeltas(const pv_parvexresults& results) const;
  std::string getUnmatchedMasses(pv_parvexresfile& file, int precision) const;

 private:
  // Ordered by size: a large file's proteins hold millions of these.
  struct record {
    double ionsScore = 0.0;
    double orderingScore = 0.0;
    double observedMr = 0.0;
    pv_sequence_key key;  // valid when keyKnown
    int32_t start = 0;
    int32_t end = 0;
    int32_t multiplicity = 0;
    int query = 0;
    int rank = 0;
    int frame = 0;
    int component = 0;
    uint16_t duplicateCode = 0;
    uint16_t scoreCode = 0;
    DUPLICATE duplicate = DUPE_NONE;
    DUPLICATE scoreDuplicate = DUPE_NONE;
    bool bold = false;
    bool showCheckbox = false;
    bool fromErrorTolerant = false;
    bool keyKnown = false;
    char before = '?';
    char after = '?';
  };

  // A record kept by the duplicate marking, with what tells it apart from others cheaply.
  struct kept_record {
    int index;
    int query;
    pv_sequence_key key;
  };
  // The first kept position, and the first standard (not error-tolerant) one, of a kind of
  // kept record; -1 while there is none.
  struct first_kept {
    int any = -1;
    int standard = -1;
    void note(int position, bool isStandard) {
      if (any < 0) any = position;
      if (isStandard && standard < 0) standard = position;
    }
  };
  // The kept records of one sequence (ambiguity substitutions applied): the first of them,
  // the first with each modification string and the first at each place in the protein.
  struct sequence_firsts {
    first_kept sequence;
    std::unordered_map<std::string_view, first_kept> modifications;
    std::map<std::pair<int32_t, int32_t>, first_kept> places;
  };
  // A kept position at which a record's duplicate code or score code gains bits.
  struct code_step {
    int position;
    uint16_t duplicateBits;
    uint16_t scoreBits;
  };
  // The working lists of the duplicate marking: the kept records, how many standard ones
  // stand before each position, the marks as range starts (+1) and ends (-1) by position, the
  // kept positions of each query and the firsts of each sequence, and the steps of the record
  // at hand.
  struct duplicate_walk {
    std::vector<kept_record> kept;
    std::vector<int> standardBefore;
    std::vector<int> duplicateMarks;
    std::vector<int> scoreMarks;
    std::unordered_map<int, std::vector<int>> keptOfQuery;
    std::unordered_map<std::string_view, sequence_firsts> keptOfSequence;
    std::vector<code_step> steps;
  };

  const record* listed(int n) const;
  // The sequence key of a record's match (see pv_parvexresults::sequenceKey).
  static pv_sequence_key keyOf(const pv_parvexresults& results, const record& r);
  record* listed(int n);
  void buildOrderedSet(const pv_parvexresults& results);
  void markDuplicates(const pv_parvexresults& results);
  uint16_t duplicateCode(const pv_parvexresults& results, const kept_record& mine, const kept_record& earlier) const;
  void collectCodeSteps(const pv_parvexresults& results, const kept_record& mine, duplicate_walk& walk) const;
  bool removedAgainstKept(const pv_parvexresults& results, const kept_record& mine, duplicate_walk& walk);
  void noteKept(const pv_parvexresults& results, const kept_record& mine, duplicate_walk& walk) const;
  void scoreFromPeptides(const pv_parvexresults& results);
  bool matchesPeptide(const pv_parvexresults& results, int query, int rank, const pv_sequence_key& key,
                      const record& other, bool byQuery) const;
  // Whether a hit lists a match the same as `mine` (see matchesPeptide).
  bool listedIn(const pv_parvexresults& results, const record& mine, const pv_sequence_key& key, const pv_protein* hit,
                bool byQuery, const similarity_keys* hitKeys) const;
  bool similarTo(const pv_protein* hit, const pv_parvexresults* results, bool byQuery, const similarity_keys* hitKeys);

  std::vector<int> display_;     // indices into records_, in display order
  // In the order they were added; beside it what adding a match also changes, so that
  // adding reaches few cache lines.
  std::vector<record> records_;
  bool sorted_ = false;
  int longestPeptideLen_ = 0;
  std::size_t expected_ = 0;  // matches counted by expectMatch
  std::vector<int> ordered_;     // the working order of the last sort
  std::string accession_;
  double score_ = 0.0;
  double nonMudpitScore_ = 0.0;
  GROUP grouping_ = GROUP_NONE;
  std::string similarProteinName_;
  bool scoreFromPeptides_ = false;
  bool unigene_ = false;
  bool pmfMixture_ = false;
  std::vector<const pv_protein*> components_;
  int proteinSummaryHit_ = 0;
  int hitNumber_ = 0;
};

}  // namespace halvorn
