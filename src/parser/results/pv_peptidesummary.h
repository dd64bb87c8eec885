#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "results/pv_parvexresults.h"
#include "results/pv_peptide_pool.h"

namespace halvorn {

// The peptide-centred view of a search results file: every query's ranked peptide matches
// (ten per query, twenty when standard and error-tolerant matches are merged), the protein
// records built from the proteins each match was found in, and the hit list the base orders
// from them. Error-tolerant matches are checked against the standard matches they were
// derived from: in the same file, or in the parent search's results file, which is opened
// only when it lies inside the folder two levels above this file (or the working folder).
// Ranks without a match share one no-match record until a caller asks for one, so a file of
// many queries without matches costs what it holds.
class pv_peptidesummary : public pv_parvexresults {
 public:
  pv_peptidesummary(pv_parvexresfile& file, uint32_t flags, double minProbability, int maxHitsToReport,
                    const char* unigeneIndexFile, double minIonsScore, int minPepLenInPepSummary,
                    const char* singleHit);
  ~pv_peptidesummary() override;

  bool getPeptide(int query, int rank, pv_peptide*& peptide) const override;
  pv_peptide getPeptide(int query, int rank) const override;
  int getProteinScoreCutoff(double oneInX) const override;
  std::string getProteinsWithThisPepMatch(int query, int rank, bool quoted) override;
  std::string getErrTolModString(int query, int rank) override;
  std::string getErrTolModMasterString(int query, int rank) override;
  std::string getErrTolModSlaveString(int query, int rank) override;
  std::string getErrTolModPepString(int query, int rank) override;
  std::string getErrTolModReqPepString(int query, int rank) override;
  std::string getTagString(int query, int rank) override;
  int getTagDeltaRangeStart(int query, int rank) override;
  int getTagDeltaRangeEnd(int query, int rank) override;
  std::string getTerminalResiduesString(int query, int rank) override;
  std::string getComponentString(int query, int rank) override;
  int getMaxRankValue() const override;

  int getSrcRank(int query, int rank);
  pv_parvexresfile::section getSrcSection(int query, int rank);

 protected:
  void calculateDecoyStats(double oneInX) override;
  bool isValidQandP(int query, int rank) const override;

 private:
  void build();
  void dropOwn();
  // A match read from the file: a table match, owned by the pool (or, for a rank without a
  // match outside merging, the shared no-match record), or with `pooled` false one that the
  // caller deletes.
  pv_peptide* loadPepRes(pv_parvexresfile::section s, int query, int rank, double minScore, bool loadProteins,
                         pv_parvexresfile::section proteinSection, bool pooled);
  template <typename... Args>
  pv_peptide* makePeptide(bool pooled, Args&&... args);
  void loadIntoProteins(pv_parvexresfile::section s, const std::string& line, std::string::size_type position,
                        int query, int keyRank, int proteinRank, double ionsScore,
                        const std::string* givenTerms = nullptr);  // the line's "_terms" value, if read
  void addMatchToProteins(const std::string& accession, int frame, int32_t start, int32_t end, int32_t multiplicity,
                          int query, int rank, double corrected, double ionsScore, char before, char after,
                          bool fromErrorTolerant);
  bool checkErrorTolerantStatus(int query, int rank, double score, bool errorTolerant);
  void openParent();
  std::string parentPath() const;
  void mergeQuery(int query, double minScore);
  void setPrettyRanks(int query);
  void setSrcRank(int query, int mergedRank, int sourceRank, pv_parvexresfile::section s);
  std::string companion(const char* suffix, int query, int rank);
  int deltaRange(int query, int rank, bool end);
  void countSide(bool decoy, double oneInX, int32_t& identity, int32_t& homology);

  double minIonsScore_ = 0.0;
  std::unique_ptr<pv_parvexresfile> parentFile_;
  std::unique_ptr<pv_peptidesummary> parentSummary_;
  int32_t errorTolerantMode_ = 0;
  bool parentMissing_ = false;
  std::vector<uint8_t> srcRanks_;
  bool loaded_ = false;
  double mergedIdentityThreshold_ = 0.0;
  int observedQuery_ = 0;  // the query whose observed value and charge are held below
  double observedMass_ = 0.0;
  int observedCharge_ = 0;
  // Texts that loading reuses from match to match, so it allocates once and not per line.
  struct load_buffers {
    std::string line;
    std::string reread;
    std::string companions[4];  // kCompanionSuffixes' values
    std::string terms;
    std::string accession;
    std::string item;
    std::string field;
    std::string fields[11];
  };
  load_buffers buffers_;
  pv_peptide_pool peptides_;  // the table's matches
};

}  // namespace halvorn
