/*
 * Turns the caller's flag bits into the file sections to read and the lists of duplicate codes,
 * then keeps a table of peptide match pointers by query and rank. The table is dense (a pointer
 * for every slot) or sparse (slots that were set, plus a default per rank), and one of the two
 * sizing methods must run before entries are stored. Reads go through tableEntry. Where it yields
 * the shared no-match record, slotPeptide makes and keeps a match for that slot, while
 * copyOfPeptide only builds a temporary one. dropResults empties everything, so a table must be
 * sized again afterwards.
 */
#include "results/pv_parvexresults.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "results/pv_parvexresults_internal.h"

// The results base: construction from the caller's flags and limits, the flags' accessors,
// and the table of peptide matches. Its other jobs live beside it in pv_parvexresults_*.cpp.

namespace halvorn {
namespace {

// Remove bits and score bits name their duplicate codes in this order.
constexpr int16_t kCodeOrder[9] = {7, 11, 3, 1, 14, 6, 10, 2, 0};

}  // namespace

// The format must take exactly one int; a result longer than 63 characters is cut to fit the
// buffer.
std::string pv_parvexresults_internal::numbered(const char* format, int n) {
  char key[64];
  std::snprintf(key, sizeof key, format, n);
  return key;
}

pv_parvexresults::pv_parvexresults(pv_parvexresfile& file, uint32_t flags, double minProbability,
                                   int maxHitsToReport, const char* unigeneIndexFile, const char* singleHit)
    : file_(file), flags_(flags), minProbability_(minProbability), maxHitsToReport_(maxHitsToReport) {
  std::fill(std::begin(histogram_), std::end(histogram_), -1.0);
  if (singleHit != nullptr && *singleHit != '\0') singleHit_ = singleHit;
  // Decoy wins when both flags are set, so the error tolerant flag then has no effect on the
  // sections.
  if (flags & FLAG_DECOY) {
    summarySection_ = pv_parvexresfile::SECTION_DECOY_SUMMARY;
    mixtureSection_ = pv_parvexresfile::SECTION_DECOY_MIXTURE;
    peptidesSection_ = pv_parvexresfile::SECTION_DECOY_PEPTIDES;
    proteinsSection_ = pv_parvexresfile::SECTION_DECOY_PROTEINS;
  } else {
    // Error tolerant reading swaps only the summary and peptides sections; mixture and proteins
    // stay the ordinary ones.
    const bool errorTolerant = (flags & FLAG_ERROR_TOLERANT) != 0;
    summarySection_ = errorTolerant ? pv_parvexresfile::SECTION_ET_SUMMARY : pv_parvexresfile::SECTION_SUMMARY;
    mixtureSection_ = pv_parvexresfile::SECTION_MIXTURE;
    peptidesSection_ = errorTolerant ? pv_parvexresfile::SECTION_ET_PEPTIDES : pv_parvexresfile::SECTION_PEPTIDES;
    proteinsSection_ = pv_parvexresfile::SECTION_PROTEINS;
  }
  const std::string version = file_.getParvexVer();
  // Only the first four characters count, so "1.01.05" matches too. Construction goes on after the
  // error, with unsupportedVersion_ left as the mark.
  if (version.compare(0, 4, "1.00") == 0 || version.compare(0, 4, "1.01") == 0) {
    file_.setError(25, version.c_str());
    unsupportedVersion_ = true;
  }
  if (unigeneIndexFile != nullptr && *unigeneIndexFile != '\0') {
    unigeneIndexFile_ = unigeneIndexFile;
    unigene_ = std::make_unique<pv_unigene>(file_, unigeneIndexFile);
  }
  numQueries_ = file_.getNumQueries();
  errorTolerantFile_ = file_.isErrorTolerant();
  double itol = file_.getSectionValueDouble(pv_parvexresfile::SECTION_PARAMETERS, "ITOL");
  // A tolerance in mmu is brought to the scale of the other units first: 600 becomes 0.6, and the
  // factor below is sqrt(0.36 + 0.0625) = 0.65. A missing ITOL reads as 0 and gives 0.25, the
  // smallest possible factor.
  if (file_.getSectionValueStr(pv_parvexresfile::SECTION_PARAMETERS, "ITOLU") == "mmu") itol *= 0.001;
  ionToleranceFactor_ = std::sqrt(itol * itol + 0.0625);
  // The mask covers bits 22 to 31, but the loop below reads only 23 to 31. Bit 22 alone therefore
  // gives an empty list instead of the default codes 7 and 1.
  if ((flags & 0xFFC00000u) == 0) {
    removeList_ = {7, 1};
  } else {
    for (int bit = 0; bit < 9; ++bit) {
      // Bit n above 0x800000 selects kCodeOrder[n]: 0x2000000 is n = 2 and adds code 3.
      if (flags & (0x800000u << bit)) removeList_.push_back(kCodeOrder[bit]);
    }
  }
  // Code 0 is scored whatever the flags say; the bits from 0x2000 upwards add further codes in the
  // same order as the remove bits.
  scoreList_.push_back(0);
  for (int bit = 0; bit < 9; ++bit) {
    if (flags & (0x2000u << bit)) scoreList_.push_back(kCodeOrder[bit]);
  }
}

pv_parvexresults::~pv_parvexresults() = default;

uint32_t pv_parvexresults::getFlags() const { return flags_; }
int pv_parvexresults::getMinPepLenInPepSummary() const { return minPepLen_; }

// Values outside the open range 0 to 0.1 fall back to 0.05, so 0.1 itself gives 0.05.
double pv_parvexresults::getProbabilityThreshold() const {
  return minProbability_ > 0 && minProbability_ < 0.1 ? minProbability_ : 0.05;
}

// A value outside 0 to 1, or NaN, is ignored and the earlier threshold stays.
void pv_parvexresults::setSubsetsThreshold(double threshold) {
  if (threshold >= 0 && threshold <= 1) subsetsThreshold_ = threshold;
}

bool pv_parvexresults::queryRemoveThisPeptide(unsigned short code) const {
  return std::find(removeList_.begin(), removeList_.end(), static_cast<int16_t>(code)) != removeList_.end();
}

bool pv_parvexresults::queryScoreThisPeptide(unsigned short code) const {
  return std::find(scoreList_.begin(), scoreList_.end(), static_cast<int16_t>(code)) != scoreList_.end();
}

// --- peptide table

void pv_parvexresults::setPeptideTableSize(std::size_t size, int ranks) {
  sparseTable_ = false;
  // Swapping with an empty temporary gives the storage back, which clear() need not do.
  std::unordered_map<std::size_t, pv_peptide*>().swap(sparseSlots_);
  std::vector<pv_peptide*>().swap(rankDefaults_);
  peptideTable_.assign(size, nullptr);
  tableRanks_ = size == 0 ? 0 : ranks;
  std::unordered_map<int32_t, query_claims>().swap(claims_);
}

void pv_parvexresults::setSparsePeptideTable(int ranks) {
  std::vector<pv_peptide*>().swap(peptideTable_);
  std::unordered_map<std::size_t, pv_peptide*>().swap(sparseSlots_);
  sparseTable_ = true;
  tableRanks_ = ranks < 0 || numQueries_ < 1 ? 0 : ranks;
  // Indexed by rank from 1, so element 0 stays unused.
  rankDefaults_.assign(static_cast<std::size_t>(tableRanks_) + 1, nullptr);
  std::unordered_map<int32_t, query_claims>().swap(claims_);
}

// Has an effect only after setSparsePeptideTable, which resets the defaults.
void pv_parvexresults::setRankDefault(int rank, pv_peptide* peptide) {
  if (sparseTable_ && rank >= 1 && rank <= tableRanks_) rankDefaults_[static_cast<std::size_t>(rank)] = peptide;
}

pv_peptide* pv_parvexresults::sharedNoMatch() { return &sharedNoMatch_; }

// Reaches the shared record and matches made later; those slotPeptide has already made keep their
// old setting.
void pv_parvexresults::setNoMatchesErrorTolerant(bool errorTolerant) {
  noMatchesErrorTolerant_ = errorTolerant;
  sharedNoMatch_.setIsFromErrorTolerant(errorTolerant);
}

pv_peptide* pv_parvexresults::tableEntry(int query, int rank) const {
  lookUps_.fetch_add(1, std::memory_order_relaxed);
  if (query < 1 || query > numQueries_ || rank < 1 || rank > tableRanks_) return nullptr;
  const std::size_t at = slotIndex(query, rank);
  if (sparseTable_) {
    const auto found = sparseSlots_.find(at);
    // A stored slot wins over the rank default even when it holds null.
    return found != sparseSlots_.end() ? found->second : rankDefaults_[static_cast<std::size_t>(rank)];
  }
  return at < peptideTable_.size() ? peptideTable_[at] : nullptr;
}

// A slot without a line of its own reads as this match: no match, with the query's observed
// value and charge.
pv_peptide pv_parvexresults::noMatchAt(int query, int rank) const {
  pv_peptide match(query, rank, -1, 0, 0, file_.getObservedMass(query), file_.getObservedCharge(query), 0, "", 0, "",
                   0, "", 0, 0);
  match.setIsFromErrorTolerant(noMatchesErrorTolerant_);
  return match;
}

pv_peptide* pv_parvexresults::slotPeptide(int query, int rank) const {
  pv_peptide* entry = tableEntry(query, rank);
  // The shared record is recognised by its address and must not be handed out for changing, since
  // many slots can point to it.
  if (entry != &sharedNoMatch_) return entry;
  const std::size_t at = slotIndex(query, rank);
  const auto found = ownNoMatches_.find(at);
  if (found != ownNoMatches_.end()) return found->second.get();
  try {
    auto own = std::make_unique<pv_peptide>(noMatchAt(query, rank));
    pv_peptide* made = own.get();
    // The map owns the match through a pointer, so the address given out survives rehashing and
    // stays valid until dropResults.
    ownNoMatches_.emplace(at, std::move(own));
    return made;
  } catch (const std::bad_alloc&) {
  }
  file_.setError(1, 0);
  return nullptr;
}

void pv_parvexresults::dropResults() {
  std::vector<pv_protein*>().swap(hitList_);
  std::vector<pv_protein*>().swap(hits_);
  std::vector<pv_peptide*>().swap(unassigned_);
  std::vector<std::vector<pending_match>>().swap(pendingMatches_);
  std::vector<std::pair<pv_sequence_key, int>>().swap(groupingFilter_);
  std::vector<pv_sequence_key>().swap(sequenceKeys_);
  std::vector<pv_peptide*>().swap(peptideTable_);
  std::unordered_map<std::size_t, pv_peptide*>().swap(sparseSlots_);
  std::vector<pv_peptide*>().swap(rankDefaults_);
  std::unordered_map<std::size_t, std::unique_ptr<pv_peptide>>().swap(ownNoMatches_);
  std::unordered_map<int32_t, query_claims>().swap(claims_);
  // With no ranks, tableEntry returns null before it can index the emptied rankDefaults_;
  // sparseTable_ itself keeps its value.
  tableRanks_ = 0;
  proteinIndex_ = pv_protein_index();
  proteins_.clear();
  components_.clear();
  unkeyedMatches_ = 0;
  deferMatches_ = false;
  rankingHits_ = false;
}

const pv_peptide* pv_parvexresults::tablePeptide(int query, int rank) const { return tableEntry(query, rank); }

void pv_parvexresults::setTablePeptide(int query, int rank, pv_peptide* peptide) {
  const std::size_t at = slotIndex(query, rank);
  if (!sparseTable_) {
    if (at < peptideTable_.size()) peptideTable_[at] = peptide;
    return;
  }
  if (query < 1 || query > numQueries_ || rank < 1 || rank > tableRanks_) return;
  sparseSlots_[at] = peptide;
}

int pv_parvexresults::truncateToInt(double value) {
  // Only NaN differs from itself. It and the limits are handled first because casting a double
  // outside the int range is undefined; otherwise the fraction is dropped, so -2.9 gives -2.
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT_MAX;
  if (value <= -2147483648.0) return INT_MIN;
  return static_cast<int>(value);
}

// On failure `peptide` is left untouched. Error 6 is recorded only for an invalid pair; an empty
// slot gives false without it.
bool pv_parvexresults::tablePeptideOrError(int query, int rank, pv_peptide*& peptide, const char* function) const {
  if (!isValidQandP(query, rank)) {
    file_.setError(6, query, rank, function);
    return false;
  }
  pv_peptide* slot = slotPeptide(query, rank);
  if (slot == nullptr) return false;
  peptide = slot;
  return true;
}

// A slot that shares the no-match record reads as the match of its own once a caller holds
// one (and may have changed it), else as a fresh no-match match, without making one to keep.
// When memory does not suffice for the copy: error 1 and a default peptide.
pv_peptide pv_parvexresults::copyOfPeptide(int query, int rank) const {
  try {
    // Tested before getPeptide so that copying an unmatched slot adds nothing to ownNoMatches_.
    if (isValidQandP(query, rank) && tableEntry(query, rank) == &sharedNoMatch_) {
      const std::size_t at = slotIndex(query, rank);
      const auto own = ownNoMatches_.find(at);
      return own != ownNoMatches_.end() ? *own->second : noMatchAt(query, rank);
    }
    pv_peptide* peptide = nullptr;
    return getPeptide(query, rank, peptide) ? *peptide : pv_peptide();
  } catch (const std::bad_alloc&) {
  }
  file_.setError(1, 0);
  return pv_peptide();
}

}  // namespace halvorn
