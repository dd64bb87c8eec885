#include "results/pv_parvexresults.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string_view>

#include "results/pv_parvexresults_internal.h"

// The caching machinery of the results base, apart from the algorithms it serves: per-query
// numbers and thresholds read or worked out once, the sequence keys of the table while hits
// are ranked, and the matches that wait in blocks to be placed in their proteins together.

namespace halvorn {
namespace {

// Blocks stay below the size the C library maps on its own, so they come from its heap and
// their memory is used again once they are placed.
constexpr std::size_t kPendingBlock = 1024;

}  // namespace

using pv_parvexresults_internal::numbered;

// --- per-query numbers and thresholds

double pv_parvexresults::queryNumber(pv_parvexresfile::section s, int kind, int query) const {
  const char* format = kind == 0 ? "qmatch%d" : "qplughole%d";
  if (query < 1 || query > numQueries_) return file_.getSectionValueDouble(s, numbered(format, query).c_str());
  std::vector<double>& values = queryNumbers_[{s, kind}];
  if (values.empty()) {
    values.assign(static_cast<std::size_t>(numQueries_) + 1, 0.0);
    file_.getNumberedSectionDoubles(s, kind == 0 ? "qmatch" : "qplughole", values);
  }
  double& value = values[query];
  if (std::isnan(value)) value = file_.getSectionValueDouble(s, numbered(format, query).c_str());
  return value;
}

// Every match of a query shares the query's two thresholds, so they are worked out once per
// query for the oneInX of the last call.
int pv_parvexresults::scoringThreshold(int query, int rank, double oneInX) const {
  if (query < 1 || query > numQueries_) {
    const int homology = getHomologyThreshold(query, oneInX, rank);
    return homology != 0 ? homology : getPeptideIdentityThreshold(query, oneInX);
  }
  if (thresholds_.empty() || !(thresholdsOneInX_ == oneInX)) {
    thresholds_.assign(static_cast<std::size_t>(numQueries_) + 1, {INT_MIN, INT_MIN});
    thresholdsOneInX_ = oneInX;
  }
  std::pair<int, int>& known = thresholds_[query];
  if (known.first == INT_MIN) {
    known.second = truncateToInt(homologyBeforeErrorTolerant(query, oneInX, summarySection_));
    known.first = getPeptideIdentityThreshold(query, oneInX);
  }
  const int homology = isErrorTolerantMatch(query, rank) ? 0 : known.second;
  return homology != 0 ? homology : known.first;
}

// --- sequence keys

pv_sequence_key pv_parvexresults::keyOf(const pv_peptide* peptide) {
  pv_sequence_key key;
  if (peptide == nullptr) return key;
  const std::string_view sequence = peptide->peptideStrRef(true);
  key.hash = static_cast<uint32_t>(std::hash<std::string_view>()(sequence));
  key.length = static_cast<int32_t>(std::min<std::size_t>(sequence.size(), INT32_MAX));
  return key;
}

pv_sequence_key pv_parvexresults::sequenceKey(int query, int rank) const {
  if (sequenceKeys_.empty() || query < 1 || query > numQueries_ || rank < 1 || rank > tableRanks_) {
    return keyOf(tableEntry(query, rank));
  }
  const std::size_t at = slotIndex(query, rank);
  return at < sequenceKeys_.size() ? sequenceKeys_[at] : pv_sequence_key();
}

bool pv_parvexresults::placedKeysHold() const { return rankingHits_; }

// --- matches placed in their proteins

void pv_parvexresults::addProtein(const std::string& accession, int frame, int32_t start, int32_t end,
                                  int32_t multiplicity, int query, int rank, double correctedScore, double ionsScore,
                                  char before, char after, const pv_protein* component, bool fromErrorTolerant) {
  pv_protein& protein = proteinRecord(accession);
  const double mr = observedMr(query);
  if (!deferMatches_) {
    ++unkeyedMatches_;
    protein.addOnePeptide(*this, frame, start, end, multiplicity, query, rank, correctedScore, ionsScore, before,
                          after, mr, component, fromErrorTolerant);
    return;
  }
  if (pendingMatches_.empty() || pendingMatches_.back().size() == kPendingBlock) {
    pendingMatches_.emplace_back();
    pendingMatches_.back().reserve(kPendingBlock);
  }
  pendingMatches_.back().push_back({&protein, component, correctedScore, ionsScore, mr, start, end, multiplicity, query,
                                    rank, frame, before, after, fromErrorTolerant});
}

void pv_parvexresults::deferProteinMatches(bool defer) {
  deferMatches_ = defer;
  if (!defer) placePendingMatches();
}

// The protein of a match some places ahead is fetched into the cache while this one is
// placed, so that the loop does not wait on memory match after match.
void pv_parvexresults::placePendingMatches() {
  constexpr std::size_t kAhead = 8;
  for (const std::vector<pending_match>& block : pendingMatches_) {
    for (const pending_match& m : block) m.protein->expectMatch();
  }
  for (auto& entry : proteins_) entry.second.reserveExpected();
  for (std::vector<pending_match>& block : pendingMatches_) {
    for (std::size_t i = 0; i < block.size(); ++i) {
      if (i + kAhead < block.size()) {
        const char* ahead = reinterpret_cast<const char*>(block[i + kAhead].protein);
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + 64);
      }
      const pending_match& m = block[i];
      m.protein->addOnePeptide(*this, m.frame, m.start, m.end, m.multiplicity, m.query, m.rank, m.correctedScore,
                               m.ionsScore, m.before, m.after, m.observedMr, m.component, m.fromErrorTolerant,
                               keyOf(tableEntry(m.query, m.rank)));
    }
    std::vector<pending_match>().swap(block);
  }
  pendingMatches_.clear();
}

void pv_parvexresults::prefetchProtein(const std::string& accession) const { proteinIndex_.prefetch(accession); }

pv_protein& pv_parvexresults::proteinRecord(const std::string& accession) {
  if (pv_protein* known = proteinIndex_.find(accession)) return *known;
  pv_protein& made = proteins_.try_emplace(accession, 0.0, accession, true, 0).first->second;
  proteinIndex_.insert(accession, &made);
  return made;
}

double pv_parvexresults::observedMr(int query) {
  if (query < 1 || query > numQueries_) return file_.getObservedMrValue(query);
  if (observedMr_.empty()) {
    observedMr_.assign(static_cast<std::size_t>(numQueries_) + 1, 0.0);
    file_.getNumberedSectionDoubles(pv_parvexresfile::SECTION_SUMMARY, "qmass", observedMr_);
  }
  double& value = observedMr_[query];
  if (std::isnan(value)) value = file_.getObservedMrValue(query);
  return value;
}

}  // namespace halvorn
