#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <unordered_map>
#include <string>
#include <vector>

#include "results/pv_parvexresfile.h"
#include "results/pv_peptide.h"
#include "results/pv_protein.h"
#include "results/pv_protein_index.h"
#include "results/pv_sequence_key.h"
#include "results/pv_unigene.h"

namespace halvorn {

// The common base of the two views of a search results file (peptide summary and protein
// summary): the caller's flags and limits, the protein records the summary builds from
// peptide matches, the ordered hit list with same-set and subset grouping, the table of
// peptide matches, and the significance arithmetic that turns a score and a query's number of
// candidates into thresholds, expectation values and probabilities.
//
// A summary's constructor fills the peptide table and the protein records, then calls
// sortByScore. Queries, ranks, hits and items are numbered from 1; numbers out of range give
// a neutral value. Nothing throws: errors go to the results file's list, which must outlive
// this object.
class pv_parvexresults {
 public:
  enum FLAGS : uint32_t {
    FLAG_GROUP_PROTEINS = 0x1,
    FLAG_SHOW_SUBSETS = 0x2,
    FLAG_SHOW_ALL_PROTEINS = 0x4,
    FLAG_REQUIRE_BOLD_RED = 0x8,
    FLAG_SHOW_ALL_ERROR_TOLERANT = 0x10,
    FLAG_NO_MIXTURES = 0x20,
    FLAG_MUDPIT_SCORE = 0x40,
    FLAG_DECOY = 0x80,
    FLAG_MERGED_ERROR_TOLERANT = 0x100,
    FLAG_ERROR_TOLERANT = 0x200,
    FLAG_MAXHITS_OVERRIDES_MINPROB = 0x400,
    FLAG_SCORE_CODE_7 = 0x2000,
    FLAG_SCORE_CODE_11 = 0x4000,
    FLAG_SCORE_CODE_3 = 0x8000,
    FLAG_SCORE_CODE_1 = 0x10000,
    FLAG_SCORE_CODE_14 = 0x20000,
    FLAG_SCORE_CODE_6 = 0x40000,
    FLAG_SCORE_CODE_10 = 0x80000,
    FLAG_SCORE_CODE_2 = 0x100000,
    FLAG_SCORE_CODE_0 = 0x200000,
    FLAG_EXPLICIT_REMOVE_LIST = 0x400000,
    FLAG_REMOVE_CODE_7 = 0x800000,
    FLAG_REMOVE_CODE_11 = 0x1000000,
    FLAG_REMOVE_CODE_3 = 0x2000000,
    FLAG_REMOVE_CODE_1 = 0x4000000,
    FLAG_REMOVE_CODE_14 = 0x8000000,
    FLAG_REMOVE_CODE_6 = 0x10000000,
    FLAG_REMOVE_CODE_10 = 0x20000000,
    FLAG_REMOVE_CODE_2 = 0x40000000,
    FLAG_REMOVE_CODE_0 = 0x80000000,
  };
  enum sortBy { SORTBY_QUERY = 0, SORTBY_SCORE = 1, SORTBY_INTENSITY = 2 };

  pv_parvexresults(const pv_parvexresults&) = delete;
  pv_parvexresults& operator=(const pv_parvexresults&) = delete;
  virtual ~pv_parvexresults();

  // --- hit list
  virtual pv_protein* getHit(int hit) const;
  virtual int getNumberOfHits() const;
  // For tests of cost: how many hits (getHit) and slots of the peptide table were looked at
  // since the object was made, by the object itself and its callers. Work that walks every hit
  // or every rank for each match shows here as a count that grows with the square of the file.
  uint64_t getLookUpCount() const { return lookUps_.load(std::memory_order_relaxed); }
  virtual pv_protein* getNextSimilarProtein(int hit, int item) const;
  virtual pv_protein* getNextSubsetProtein(int hit, int item) const;

  // --- peptide matches (supplied by the summary)
  virtual bool getPeptide(int query, int rank, pv_peptide*& peptide) const = 0;
  virtual pv_peptide getPeptide(int query, int rank) const = 0;

  // --- significance
  virtual int getPeptideIdentityThreshold(int query, double oneInX) const;
  virtual int getAvePeptideIdentityThreshold(double oneInX) const;
  virtual int getMaxPeptideIdentityThreshold(double oneInX) const;
  virtual int getProteinScoreCutoff(double oneInX) const = 0;
  virtual int getProteinThreshold(double oneInX) const;
  virtual int getHomologyThreshold(int query, double oneInX, int rank) const;
  virtual int getHomologyThresholdForHistogram(double oneInX) const;
  virtual int getProbFromScore(double score) const;
  virtual double getPeptideExpectationValue(double score, int query) const;
  virtual double getProbOfPepBeingRandomMatch(double score, int query) const;
  virtual double getProteinExpectationValue(double score) const;
  virtual double getProbOfProteinBeingRandomMatch(double score) const;

  // --- texts stored beside a match (supplied by the summary)
  virtual std::string getProteinsWithThisPepMatch(int query, int rank, bool quoted) = 0;
  virtual std::string getErrTolModString(int query, int rank) = 0;
  virtual std::string getErrTolModMasterString(int query, int rank) = 0;
  virtual std::string getErrTolModSlaveString(int query, int rank) = 0;
  virtual std::string getErrTolModPepString(int query, int rank) = 0;
  virtual std::string getErrTolModReqPepString(int query, int rank) = 0;

  // --- annotations parsed from those texts (error 15 or 26 for a malformed text)
  virtual std::string getErrTolModName(int query, int rank);
  virtual double getErrTolModDelta(int query, int rank);
  virtual double getErrTolModNeutralLoss(int query, int rank);
  virtual std::vector<double> getErrTolModMasterNeutralLoss(int query, int rank);
  virtual std::vector<double> getErrTolModSlaveNeutralLoss(int query, int rank);
  virtual std::vector<double> getErrTolModPepNeutralLoss(int query, int rank);
  virtual std::vector<double> getErrTolModReqPepNeutralLoss(int query, int rank);
  virtual std::string getReadableVarMods(int query, int rank, int decimalPlaces);

  virtual std::string getTagString(int query, int rank) = 0;
  virtual int getTagStart(int query, int rank, int tagNumber);
  virtual int getTagEnd(int query, int rank, int tagNumber);
  virtual int getTagSeries(int query, int rank, int tagNumber);
  virtual int getTagDeltaRangeStart(int query, int rank) = 0;
  virtual int getTagDeltaRangeEnd(int query, int rank) = 0;
  virtual std::string getTerminalResiduesString(int query, int rank) = 0;
  virtual std::string getComponentString(int query, int rank) = 0;
  virtual int getMaxRankValue() const = 0;

  // --- histogram and decoy counts
  virtual double getProteinScoreForHistogram(int index) const;
  virtual long getNumHitsAboveIdentity(double oneInX);
  virtual long getNumDecoyHitsAboveIdentity(double oneInX);
  virtual long getNumHitsAboveHomology(double oneInX);
  virtual long getNumDecoyHitsAboveHomology(double oneInX);
  virtual void setSubsetsThreshold(double threshold);
  virtual double getProbabilityThreshold() const;

  uint32_t getFlags() const;
  int getMinPepLenInPepSummary() const;
  bool queryRemoveThisPeptide(unsigned short code) const;
  bool queryScoreThisPeptide(unsigned short code) const;

  // --- protein records
  const pv_protein* getProtein(const std::string& accession) const;
  const pv_protein* getComponentProtein(const std::string& accession) const;
  void addProtein(const std::string& accession, int frame, int32_t start, int32_t end, int32_t multiplicity,
                  int query, int rank, double correctedScore, double ionsScore, char before, char after,
                  const pv_protein* component, bool fromErrorTolerant);
  const pv_protein* addComponentProtein(const std::string& accession, int frame, int32_t start, int32_t end,
                                        int32_t multiplicity, int query, int rank, double correctedScore,
                                        double ionsScore, char before, char after, const pv_protein* component,
                                        bool fromErrorTolerant);
  std::string getProteinDescription(const std::string& accession) const;
  double getProteinMass(const std::string& accession) const;
  double getSequenceMass(const char* sequence) const;
  bool isNA() const;

  // --- unassigned list: queries whose top match no hit claimed (error 20 before it is
  // created, 21 for an index outside 1 to its size)
  bool createUnassignedList(sortBy order);
  int getNumberOfUnassigned() const;
  pv_peptide getUnassigned(int n) const;
  bool getUnassignedIsBold(int n) const;
  bool getUnassignedShowCheckbox(int n) const;

  // The peptide of the table at (query, rank), or null; records nothing.
  const pv_peptide* tablePeptide(int query, int rank) const;

  // The sequence key of the table peptide at (query, rank).
  pv_sequence_key sequenceKey(int query, int rank) const;
  // True while sortByScore runs: the table does not change then, so the sequence keys that
  // matches were placed with (see deferProteinMatches) still hold.
  bool placedKeysHold() const;
  // The threshold a match of (query, rank) is scored against in a protein's score: its
  // homology threshold at oneInX, or where that is 0 its identity threshold.
  int scoringThreshold(int query, int rank, double oneInX) const;

 protected:
  pv_parvexresults(pv_parvexresfile& file, uint32_t flags, double minProbability, int maxHitsToReport,
                   const char* unigeneIndexFile, const char* singleHit);

  virtual void calculateDecoyStats(double oneInX) = 0;
  virtual bool isValidQandP(int query, int rank) const = 0;
  virtual int getPepIdentThreshProtected(int query, double oneInX, pv_parvexresfile::section s,
                                         double* candidates) const;
  virtual int getHomologyThreshProtected(int query, double oneInX, pv_parvexresfile::section s, int rank) const;

  double getIonsScoreCorrected(double score, long multiplicity) const;
  // A double converted towards zero to 32 bits (clamped at the ends; 0 for not-a-number).
  static int truncateToInt(double value);
  // The summaries' peptide access: the table's peptide when isValidQandP holds, else error 6
  // with query, rank and `function`.
  bool tablePeptideOrError(int query, int rank, pv_peptide*& peptide, const char* function) const;
  pv_peptide copyOfPeptide(int query, int rank) const;
  // The start (or with `end` the end) of a tag delta range "start,end"; -1 when empty, and
  // -1 with error 27 when it cannot be read.
  int deltaRangeField(const std::string& value, bool end) const;
  void sortByScore();
  bool setBoldAndCheckBoxItems(pv_protein* protein, int claimingHit);
  // Creates the (empty) hit list, ordered with the given tie-break mode.
  void createHitList(int tieBreakMode);
  // Sizes the table for queries 1 to the number of queries and ranks 1 to `ranks`.
  void setPeptideTableSize(std::size_t size, int ranks);
  // The same for a table that keeps only the slots given with setTablePeptide: every other
  // slot of a rank refers to that rank's default (setRankDefault; none at first). A table
  // whose slots are mostly empty costs what it holds, not queries x ranks.
  void setSparsePeptideTable(int ranks);
  void setRankDefault(int rank, pv_peptide* peptide);
  // The no-match record that the empty slots of a table share (a sparse table's rank default,
  // or an entry of a full one). Wherever a caller gets hold of a slot's match (getPeptide, the
  // unassigned list), the slot is given a no-match match of its own query and rank first
  // (slotPeptide), so callers see the values a match of their own would hold; `errorTolerant`
  // is the error-tolerant flag such matches carry.
  pv_peptide* sharedNoMatch();
  void setNoMatchesErrorTolerant(bool errorTolerant);
  void setTablePeptide(int query, int rank, pv_peptide* peptide);
  pv_peptide* tableEntry(int query, int rank) const;
  // The position of (query, rank) in the table: rank x (number of queries) + query.
  std::size_t slotIndex(int query, int rank) const {
    return static_cast<std::size_t>(rank) * static_cast<std::size_t>(numQueries_) + static_cast<std::size_t>(query);
  }
  // The table's match at (query, rank) as callers may hold it: the entry itself, or for a slot
  // that refers to the shared no-match record, a no-match match of the slot's own, made the
  // first time it is asked for and kept. Null, with error 1, when memory runs out for it.
  pv_peptide* slotPeptide(int query, int rank) const;
  // Runs a summary's `build`; when memory runs out, gives back everything built so far
  // (with `dropOwn`, the summary's own part) and records error 1, so that no exception
  // crosses the library's boundary. False when memory ran out.
  template <typename Build, typename Drop>
  bool withinMemory(Build&& build, Drop&& dropOwn) {
    try {
      build();
      return true;
    } catch (const std::bad_alloc&) {
    }
    dropOwn();
    dropResults();
    file_.setError(1, 0);
    return false;
  }
  // Empties the table, the protein records, the hit list and the unassigned list.
  void dropResults();
  // While true, matches that addProtein gives a protein wait in one list; set false, they
  // are placed in their proteins, in the order they came. Loading a large file adds millions
  // of matches to proteins spread over memory, and placing them all in one tight loop reaches
  // that memory far faster than one match at a time between reading lines. Placed matches
  // carry the sequence key of the table peptide at their query and rank as it stands then,
  // so the table must hold its final peptides when they are placed.
  void deferProteinMatches(bool defer);
  // A hint that a match of the accession is about to be added (see pv_protein_index::prefetch).
  void prefetchProtein(const std::string& accession) const;

  pv_parvexresfile& file_;
  int32_t numQueries_ = 0;
  double ionToleranceFactor_ = 0.0;
  std::map<std::string, pv_protein> proteins_;
  std::map<std::string, pv_protein> components_;
  uint32_t flags_ = 0;
  double minProbability_ = 0.0;
  int32_t maxHitsToReport_ = 0;
  bool showFirstBelowCutoff_ = false;
  bool compareByQuery_ = false;
  int32_t numAcceptedHits_ = 0;
  std::string unigeneIndexFile_;
  std::unique_ptr<pv_unigene> unigene_;
  bool unsupportedVersion_ = false;
  int32_t minPepLen_ = 0;
  std::string singleHit_;
  std::vector<pv_peptide*> peptideTable_;
  int32_t tableRanks_ = 0;
  // The sparse form of the table (see setSparsePeptideTable): slots by position, and per rank
  // the default of the slots not given.
  bool sparseTable_ = false;
  std::unordered_map<std::size_t, pv_peptide*> sparseSlots_;
  std::vector<pv_peptide*> rankDefaults_;
  pv_peptide sharedNoMatch_;
  bool noMatchesErrorTolerant_ = false;
  // Slots' own no-match matches, made on first hand-out (see slotPeptide).
  mutable std::unordered_map<std::size_t, std::unique_ptr<pv_peptide>> ownNoMatches_;
  double histogram_[50];
  std::vector<int16_t> removeList_;
  std::vector<int16_t> scoreList_;
  bool decoyStatsComputed_ = false;
  double decoyStatsOneInX_ = 0.0;
  int32_t hitsAboveIdentity_ = -1;
  int32_t decoyHitsAboveIdentity_ = -1;
  int32_t hitsAboveHomology_ = -1;
  int32_t decoyHitsAboveHomology_ = -1;
  pv_parvexresfile::section summarySection_;
  pv_parvexresfile::section mixtureSection_;
  pv_parvexresfile::section peptidesSection_;
  pv_parvexresfile::section proteinsSection_;
  double subsetsThreshold_ = 1.0;

 private:
  bool precedes(const pv_protein* a, const pv_protein* b) const;
  bool precedesByAccession(const std::string& a, const std::string& b) const;
  // Sorts every protein's matches, then orders, accepts and groups the hits.
  void rankHits();
  void groupUnder(std::size_t head, int visit, bool accepted);
  // False when the protein at `candidate` in the hit list cannot be a same-set or subset
  // protein of the hit whose keys are given, told from the candidate's first counted match
  // alone: one that the hit does not list, where the two hold different numbers of matches.
  bool maySimilar(std::size_t candidate, const pv_protein* hit, const pv_protein::similarity_keys& keys) const;
  pv_protein* groupedProtein(int hit, int item, pv_protein::GROUP state) const;
  std::string descriptionFromFile(const std::string& accession) const;
  std::string summaryLineWith(const std::string& accession, int& hit) const;

  bool unassignedIndexValid(int n) const;
  bool isUnassigned(int query, const pv_peptide* top) const;
  void fillUnassignedList(sortBy order);
  int tagField(int query, int rank, int tagNumber, const char* format);
  std::vector<double> neutralLosses(const std::string& text);
  double errorTolerantNumber(const std::string& text, const char* number) const;

  double observedMr(int query);
  // The homology threshold of a query before the check of an error-tolerant match.
  double homologyBeforeErrorTolerant(int query, double oneInX, pv_parvexresfile::section s) const;
  bool isErrorTolerantMatch(int query, int rank) const;
  static pv_sequence_key keyOf(const pv_peptide* peptide);
  pv_peptide noMatchAt(int query, int rank) const;
  // The protein record of an accession, made when there is none yet.
  pv_protein& proteinRecord(const std::string& accession);
  // "qmatch%d" (kind 0) or "qplughole%d" (kind 1) of a query in a section, read once.
  double queryNumber(pv_parvexresfile::section s, int kind, int query) const;

  // A match waiting for its protein (see deferProteinMatches), with addOnePeptide's values.
  struct pending_match {
    pv_protein* protein;
    const pv_protein* component;
    double correctedScore;
    double ionsScore;
    double observedMr;
    int32_t start;
    int32_t end;
    int32_t multiplicity;
    int query;
    int rank;
    int frame;
    char before;
    char after;
    bool fromErrorTolerant;
  };
  void placePendingMatches();

  std::vector<double> observedMr_;  // per query, read on first use (NaN until then)
  bool deferMatches_ = false;
  // In blocks of a fixed size, so that the list grows without copying.
  std::vector<std::vector<pending_match>> pendingMatches_;
  bool errorTolerantFile_ = false;  // the file's "ERRORTOLERANT" parameter, read once
  // While the hits are grouped, by position in hitList_: the first counted match's key and
  // the number of matches of each protein.
  std::vector<std::pair<pv_sequence_key, int>> groupingFilter_;
  // The table's sequence keys, filled by sortByScore while it sorts and groups (the table
  // does not change then) and empty otherwise, when keys are taken from the peptides.
  std::vector<pv_sequence_key> sequenceKeys_;
  bool rankingHits_ = false;  // sortByScore is running
  // Per query, how many of its table's matches a hit has claimed (setBoldAndCheckBoxItems:
  // their first protein is set), and how many of those are of pretty rank 1. A match sits in
  // one slot and is claimed once, so these tell whether another slot of the query is claimed
  // without walking the query's ranks.
  struct query_claims {
    int32_t claimed = 0;
    int32_t claimedTop = 0;
  };
  std::unordered_map<int32_t, query_claims> claims_;
  // Matches added to a protein without their sequence key: while there are any, sortByScore
  // fills sequenceKeys_.
  std::size_t unkeyedMatches_ = 0;
  // Per query the identity and homology thresholds (before the error-tolerant check) at
  // thresholdsOneInX_, filled on first use (INT_MIN until then).
  mutable std::vector<std::pair<int, int>> thresholds_;
  mutable double thresholdsOneInX_ = 0.0;
  // proteins_ by accession, so that adding a match finds its protein without walking the
  // ordered map.
  pv_protein_index proteinIndex_;
  mutable std::map<std::pair<int, int>, std::vector<double>> queryNumbers_;  // by section and kind
  bool hitListCreated_ = false;
  bool unassignedCreated_ = false;
  sortBy unassignedOrder_ = SORTBY_QUERY;
  std::vector<pv_peptide*> unassigned_;  // in list order
  int tieBreakMode_ = 0;
  std::vector<pv_protein*> hitList_;  // in hit order; equal elements in insertion order
  std::vector<pv_protein*> hits_;     // the elements getHit reports, in list order
  mutable std::atomic<uint64_t> lookUps_{0};  // getLookUpCount
};

}  // namespace halvorn
