#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "results/pv_parvexresults.h"

namespace halvorn {

// The protein-summary view of a search results file: the protein hits as the search wrote
// them ("h%d" with accession and score), one peptide slot per query and hit ("h%d_q%d"), the
// PMF mixture hits, and the queries a fingerprint search used. The base's peptide table is
// indexed by query and hit; getMaxRankValue is the number of hits. The number of hits the
// summary states is bounded by the keys its section really holds, and only the slots with a
// line in the file hold matches of their own: memory follows the file, not hits x queries.
// Memory running out while the summary is built records error 1 and leaves no hits.
class pv_proteinsummary : public pv_parvexresults {
 public:
  pv_proteinsummary(pv_parvexresfile& file, uint32_t flags, double minProbability, int maxHitsToReport,
                    const char* unigeneIndexFile, const char* singleHit);
  ~pv_proteinsummary() override;

  bool getPeptide(int query, int hit, pv_peptide*& peptide) const override;
  pv_peptide getPeptide(int query, int hit) const override;
  int getProteinScoreCutoff(double oneInX) const override;
  std::string getProteinsWithThisPepMatch(int query, int hit, bool quoted) override;
  std::string getErrTolModString(int query, int hit) override;
  std::string getErrTolModMasterString(int query, int hit) override;
  std::string getErrTolModSlaveString(int query, int hit) override;
  std::string getErrTolModPepString(int query, int hit) override;
  std::string getErrTolModReqPepString(int query, int hit) override;
  std::string getTagString(int query, int hit) override;
  int getTagDeltaRangeStart(int query, int hit) override;
  int getTagDeltaRangeEnd(int query, int hit) override;
  std::string getTerminalResiduesString(int query, int hit) override;
  std::string getComponentString(int query, int hit) override;
  int getMaxRankValue() const override;

  int getNumPmfQueriesUsed() const;
  bool isPmfQueryUsed(int query) const;

 protected:
  void calculateDecoyStats(double oneInX) override;
  bool isValidQandP(int query, int hit) const override;

 private:
  void build(const char* singleHit);
  void dropOwn();
  void sizeTable();
  void readObservedValues();
  void parseProtein(int hit);
  void loadPepRes(int hit, const std::string& accession, int frame);
  // Where a match lies in its protein, read from its line beside the peptide.
  struct placement {
    int32_t start = 0;
    int32_t end = 0;
    int32_t multiplicity = 0;
    char before = '?';
    char after = '?';
  };
  pv_peptide* readMatch(int hit, int query, placement& where);
  void addMixtureHits();
  void readPmfQueries();
  std::string hitValue(int hit, int query, const char* suffix) const;
  int deltaRange(int query, int hit, bool end);
  int32_t hitsAboveThreshold(uint32_t flags, double oneInX) const;

  int32_t singleHit_ = 0;
  pv_peptide emptyPeptide_;
  bool pmfListPresent_ = false;
  int32_t numPmfQueriesUsed_ = 0;
  std::vector<int32_t> pmfQueriesUsed_;
  int32_t numHits_ = 0;
  std::vector<std::unique_ptr<pv_peptide>> created_;
  // While the hits are parsed: (hit, query) of every slot the file holds a line for, sorted.
  std::vector<std::pair<int, int>> matchLines_;
  bool anyEmptySlot_ = false;  // a parsed hit has a slot without a line
  // Per query, the numbers (ascending) of the hits that list a match to it; made the first
  // time getProteinsWithThisPepMatch is asked, when the hits no longer change.
  std::unordered_map<int32_t, std::vector<int32_t>> hitsByQuery_;
  bool hitsByQueryMade_ = false;
};

}  // namespace halvorn
