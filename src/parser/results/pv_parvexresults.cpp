#include "results/pv_parvexresults.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>

#include "results/pv_inputquery.h"
#include "core/pv_number_text.h"
#include "results/pv_searchparams.h"

namespace halvorn {
namespace {

constexpr double kSmallestNormal = 2.2250738585072014e-308;
constexpr double kLargestDouble = 1.7976931348623157e308;
constexpr int kHistogramSize = 50;
// Blocks stay below the size the C library maps on its own, so they come from its heap and
// their memory is used again once they are placed.
constexpr std::size_t kPendingBlock = 1024;

std::string numbered(const char* format, int n) {
  char key[64];
  std::snprintf(key, sizeof key, format, n);
  return key;
}

double atLeastTen(double oneInX) { return oneInX < 10 ? 10 : oneInX; }

// Remove bits and score bits name their duplicate codes in this order.
constexpr int16_t kCodeOrder[9] = {7, 11, 3, 1, 14, 6, 10, 2, 0};

}  // namespace

pv_parvexresults::pv_parvexresults(pv_parvexresfile& file, uint32_t flags, double minProbability,
                                   int maxHitsToReport, const char* unigeneIndexFile, const char* singleHit)
    : file_(file), flags_(flags), minProbability_(minProbability), maxHitsToReport_(maxHitsToReport) {
  std::fill(std::begin(histogram_), std::end(histogram_), -1.0);
  if (singleHit != nullptr && *singleHit != '\0') singleHit_ = singleHit;
  if (flags & FLAG_DECOY) {
    summarySection_ = pv_parvexresfile::SECTION_DECOY_SUMMARY;
    mixtureSection_ = pv_parvexresfile::SECTION_DECOY_MIXTURE;
    peptidesSection_ = pv_parvexresfile::SECTION_DECOY_PEPTIDES;
    proteinsSection_ = pv_parvexresfile::SECTION_DECOY_PROTEINS;
  } else {
    const bool errorTolerant = (flags & FLAG_ERROR_TOLERANT) != 0;
    summarySection_ = errorTolerant ? pv_parvexresfile::SECTION_ET_SUMMARY : pv_parvexresfile::SECTION_SUMMARY;
    mixtureSection_ = pv_parvexresfile::SECTION_MIXTURE;
    peptidesSection_ = errorTolerant ? pv_parvexresfile::SECTION_ET_PEPTIDES : pv_parvexresfile::SECTION_PEPTIDES;
    proteinsSection_ = pv_parvexresfile::SECTION_PROTEINS;
  }
  const std::string version = file_.getParvexVer();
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
  if (file_.getSectionValueStr(pv_parvexresfile::SECTION_PARAMETERS, "ITOLU") == "mmu") itol *= 0.001;
  ionToleranceFactor_ = std::sqrt(itol * itol + 0.0625);
  if ((flags & 0xFFC00000u) == 0) {
    removeList_ = {7, 1};
  } else {
    for (int bit = 0; bit < 9; ++bit) {
      if (flags & (0x800000u << bit)) removeList_.push_back(kCodeOrder[bit]);
    }
  }
  scoreList_.push_back(0);
  for (int bit = 0; bit < 9; ++bit) {
    if (flags & (0x2000u << bit)) scoreList_.push_back(kCodeOrder[bit]);
  }
}

pv_parvexresults::~pv_parvexresults() = default;

uint32_t pv_parvexresults::getFlags() const { return flags_; }
int pv_parvexresults::getMinPepLenInPepSummary() const { return minPepLen_; }

double pv_parvexresults::getProbabilityThreshold() const {
  return minProbability_ > 0 && minProbability_ < 0.1 ? minProbability_ : 0.05;
}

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
  std::unordered_map<std::size_t, pv_peptide*>().swap(sparseSlots_);
  std::vector<pv_peptide*>().swap(rankDefaults_);
  peptideTable_.assign(size, nullptr);
  tableRanks_ = size == 0 ? 0 : ranks;
}

void pv_parvexresults::setSparsePeptideTable(int ranks) {
  std::vector<pv_peptide*>().swap(peptideTable_);
  std::unordered_map<std::size_t, pv_peptide*>().swap(sparseSlots_);
  sparseTable_ = true;
  tableRanks_ = ranks < 0 || numQueries_ < 1 ? 0 : ranks;
  rankDefaults_.assign(static_cast<std::size_t>(tableRanks_) + 1, nullptr);
}

void pv_parvexresults::setRankDefault(int rank, pv_peptide* peptide) {
  if (sparseTable_ && rank >= 1 && rank <= tableRanks_) rankDefaults_[static_cast<std::size_t>(rank)] = peptide;
}

pv_peptide* pv_parvexresults::sharedNoMatch() { return &sharedNoMatch_; }

pv_peptide* pv_parvexresults::tableEntry(int query, int rank) const {
  if (query < 1 || query > numQueries_ || rank < 1 || rank > tableRanks_) return nullptr;
  const std::size_t at = static_cast<std::size_t>(rank) * static_cast<std::size_t>(numQueries_) + query;
  if (sparseTable_) {
    const auto found = sparseSlots_.find(at);
    return found != sparseSlots_.end() ? found->second : rankDefaults_[static_cast<std::size_t>(rank)];
  }
  return at < peptideTable_.size() ? peptideTable_[at] : nullptr;
}

// A slot without a line of its own reads as this match: no match, with the query's observed
// value and charge.
pv_peptide pv_parvexresults::noMatchAt(int query, int rank) const {
  return pv_peptide(query, rank, -1, 0, 0, file_.getObservedMass(query), file_.getObservedCharge(query), 0, "", 0, "",
                    0, "", 0, 0);
}

pv_peptide* pv_parvexresults::slotPeptide(int query, int rank) const {
  pv_peptide* entry = tableEntry(query, rank);
  if (entry != &sharedNoMatch_) return entry;
  const std::size_t at = static_cast<std::size_t>(rank) * static_cast<std::size_t>(numQueries_) + query;
  std::unique_ptr<pv_peptide>& own = ownNoMatches_[at];
  if (!own) own = std::make_unique<pv_peptide>(noMatchAt(query, rank));
  return own.get();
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
  tableRanks_ = 0;
  proteinIndex_ = pv_protein_index();
  proteins_.clear();
  components_.clear();
  unkeyedMatches_ = 0;
  deferMatches_ = false;
  rankingHits_ = false;
}

const pv_peptide* pv_parvexresults::tablePeptide(int query, int rank) const { return tableEntry(query, rank); }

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
  const std::size_t at = static_cast<std::size_t>(rank) * static_cast<std::size_t>(numQueries_) + query;
  return at < sequenceKeys_.size() ? sequenceKeys_[at] : pv_sequence_key();
}

void pv_parvexresults::setTablePeptide(int query, int rank, pv_peptide* peptide) {
  const std::size_t at = static_cast<std::size_t>(rank) * static_cast<std::size_t>(numQueries_) + query;
  if (!sparseTable_) {
    if (at < peptideTable_.size()) peptideTable_[at] = peptide;
    return;
  }
  if (query < 1 || query > numQueries_ || rank < 1 || rank > tableRanks_) return;
  sparseSlots_[at] = peptide;
}

int pv_parvexresults::truncateToInt(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT_MAX;
  if (value <= -2147483648.0) return INT_MIN;
  return static_cast<int>(value);
}

bool pv_parvexresults::tablePeptideOrError(int query, int rank, pv_peptide*& peptide, const char* function) const {
  if (!isValidQandP(query, rank)) {
    file_.setError(6, query, rank, function);
    return false;
  }
  peptide = slotPeptide(query, rank);
  return true;
}

pv_peptide pv_parvexresults::copyOfPeptide(int query, int rank) const {
  if (isValidQandP(query, rank) && tableEntry(query, rank) == &sharedNoMatch_) return noMatchAt(query, rank);
  pv_peptide* peptide = nullptr;
  return getPeptide(query, rank, peptide) ? *peptide : pv_peptide();
}

int pv_parvexresults::deltaRangeField(const std::string& value, bool end) const {
  if (value.empty()) return -1;
  int number = 0;
  if (std::sscanf(value.c_str(), end ? "%*d,%d" : "%d,%*d", &number) != 1) {
    file_.setError(27, value.c_str());
    return -1;
  }
  return number;
}

// --- significance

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

int pv_parvexresults::getPepIdentThreshProtected(int query, double oneInX, pv_parvexresfile::section s,
                                                 double* candidates) const {
  oneInX = atLeastTen(oneInX);
  double matches = queryNumber(s, 0, query);
  if (matches < 20) matches = 20;
  const double f = matches * oneInX * 0.05;
  if (candidates != nullptr) *candidates = f;
  return truncateToInt(10 * std::log10(f));
}

int pv_parvexresults::getPeptideIdentityThreshold(int query, double oneInX) const {
  return getPepIdentThreshProtected(query, oneInX, summarySection_, nullptr);
}

int pv_parvexresults::getAvePeptideIdentityThreshold(double oneInX) const {
  oneInX = atLeastTen(oneInX);
  double sum = 0.0;
  int counted = 0;
  for (int q = 1; q <= numQueries_; ++q) {
    const double matches = queryNumber(summarySection_, 0, q);
    if (matches <= 0) continue;
    sum += matches;
    ++counted;
  }
  if (numQueries_ < 1 || counted == 0 || !(sum > 0)) return -1;
  return truncateToInt(10 * std::log10(sum / counted * oneInX * 0.05));
}

int pv_parvexresults::getMaxPeptideIdentityThreshold(double oneInX) const {
  oneInX = atLeastTen(oneInX);
  int greatest = -1;
  for (int q = 1; q <= numQueries_; ++q) greatest = std::max(greatest, getPeptideIdentityThreshold(q, oneInX));
  return greatest;
}

double pv_parvexresults::homologyBeforeErrorTolerant(int query, double oneInX, pv_parvexresfile::section s) const {
  oneInX = atLeastTen(oneInX);
  double h = queryNumber(s, 1, query) + 10 * std::log10(0.05 * oneInX);
  double f = 0.0;
  const int identity = getPepIdentThreshProtected(query, oneInX, s, &f);
  bool tagQuery = false;
  if (file_.anyTag()) {
    tagQuery = !file_.getQuerySectionValueStr(query, "Tag1").empty() ||
               !file_.getQuerySectionValueStr(query, "Etag1").empty();
  }
  if (h > identity || f <= 100 || tagQuery) h = 0;
  return h;
}

bool pv_parvexresults::isErrorTolerantMatch(int query, int rank) const {
  if (!errorTolerantFile_) return false;
  const pv_peptide* peptide = tablePeptide(query, rank);
  return peptide != nullptr && peptide->getIsFromErrorTolerant() && peptide->getAnyMatch();
}

int pv_parvexresults::getHomologyThreshProtected(int query, double oneInX, pv_parvexresfile::section s,
                                                 int rank) const {
  const double h = homologyBeforeErrorTolerant(query, oneInX, s);
  return isErrorTolerantMatch(query, rank) ? 0 : truncateToInt(h);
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

int pv_parvexresults::getHomologyThreshold(int query, double oneInX, int rank) const {
  return getHomologyThreshProtected(query, oneInX, summarySection_, rank);
}

double pv_parvexresults::getPeptideExpectationValue(double score, int query) const {
  double matches = queryNumber(summarySection_, 0, query);
  if (matches < 20) matches = 20;
  if (score <= 0) return matches * 0.05;
  const double p = std::log10(matches) - std::log10(20.0) - 0.1 * score;
  return p <= -307 ? kSmallestNormal : std::pow(10.0, p);
}

double pv_parvexresults::getProbOfPepBeingRandomMatch(double score, int query) const {
  const double e = getPeptideExpectationValue(score, query);
  return e == 0 ? e : 1 / e;
}

int pv_parvexresults::getProteinThreshold(double oneInX) const {
  oneInX = atLeastTen(oneInX);
  const double sequences = file_.getNumSeqsAfterTax();
  if (sequences <= 0) return 0;
  return truncateToInt(10 * std::log10(sequences * oneInX));
}

double pv_parvexresults::getProteinExpectationValue(double score) const {
  const double sequences = file_.getNumSeqsAfterTax();
  if (sequences <= 0 || score <= 0) return 0;
  const double p = std::log10(sequences) - 0.1 * score;
  return p <= -307 ? 0 : std::pow(10.0, p);
}

double pv_parvexresults::getProbOfProteinBeingRandomMatch(double score) const {
  const double sequences = file_.getNumSeqsAfterTax();
  if (sequences <= 0) return kLargestDouble;
  const double p = 0.1 * score - std::log10(sequences);
  return p >= 308 ? kLargestDouble : std::pow(10.0, p);
}

int pv_parvexresults::getProbFromScore(double score) const {
  if (score <= 0) return 1;
  if (0.1 * score >= 308) return INT_MAX;
  const double power = std::pow(10.0, 0.1 * score);
  return power > 2147483647.0 ? INT_MAX : static_cast<int>(power);
}

int pv_parvexresults::getHomologyThresholdForHistogram(double oneInX) const {
  const int h = getHomologyThreshold(1, oneInX, 1);
  if (numQueries_ > 1) return 0;
  return h <= getProteinThreshold(oneInX) ? h : 0;
}

double pv_parvexresults::getIonsScoreCorrected(double score, long multiplicity) const {
  if (ionToleranceFactor_ > 0 && multiplicity > 0) {
    return score - 10 * ionToleranceFactor_ * std::log10(static_cast<double>(multiplicity));
  }
  return score;
}

double pv_parvexresults::getProteinScoreForHistogram(int index) const {
  return index >= 1 && index <= kHistogramSize ? histogram_[index - 1] : 0.0;
}

long pv_parvexresults::getNumHitsAboveIdentity(double oneInX) {
  calculateDecoyStats(oneInX);
  return hitsAboveIdentity_;
}

long pv_parvexresults::getNumDecoyHitsAboveIdentity(double oneInX) {
  calculateDecoyStats(oneInX);
  return decoyHitsAboveIdentity_;
}

long pv_parvexresults::getNumHitsAboveHomology(double oneInX) {
  calculateDecoyStats(oneInX);
  return hitsAboveHomology_;
}

long pv_parvexresults::getNumDecoyHitsAboveHomology(double oneInX) {
  calculateDecoyStats(oneInX);
  return decoyHitsAboveHomology_;
}

// --- protein records

const pv_protein* pv_parvexresults::getProtein(const std::string& accession) const {
  auto found = proteins_.find(accession);
  return found == proteins_.end() ? nullptr : &found->second;
}

const pv_protein* pv_parvexresults::getComponentProtein(const std::string& accession) const {
  auto found = components_.find(accession);
  return found == components_.end() ? nullptr : &found->second;
}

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

const pv_protein* pv_parvexresults::addComponentProtein(const std::string& accession, int frame, int32_t start,
                                                        int32_t end, int32_t multiplicity, int query, int rank,
                                                        double correctedScore, double ionsScore, char before,
                                                        char after, const pv_protein* component,
                                                        bool fromErrorTolerant) {
  auto found = components_.try_emplace(accession, 0.0, accession, true, 0).first;
  ++unkeyedMatches_;
  found->second.addOnePeptide(*this, frame, start, end, multiplicity, query, rank, correctedScore, ionsScore, before,
                              after, observedMr(query), component, fromErrorTolerant);
  return &found->second;
}

// --- hit list

void pv_parvexresults::createHitList(int tieBreakMode) {
  tieBreakMode_ = tieBreakMode;
  hitList_.clear();
  hitListCreated_ = true;
}

bool pv_parvexresults::precedesByAccession(const std::string& a, const std::string& b) const {
  const std::string::size_type digitA = a.find_first_of("0123456789");
  const std::string::size_type digitB = b.find_first_of("0123456789");
  if (digitA == std::string::npos && digitB == std::string::npos) return a < b;
  const long long numberA = digitA == std::string::npos ? 0 : std::strtoll(a.c_str() + digitA, nullptr, 10);
  const long long numberB = digitB == std::string::npos ? 0 : std::strtoll(b.c_str() + digitB, nullptr, 10);
  if (numberA == numberB) return a < b;
  return numberA < numberB;
}

bool pv_parvexresults::precedes(const pv_protein* a, const pv_protein* b) const {
  if (a->getScore() != b->getScore()) return a->getScore() > b->getScore();
  if (a->getNonMudpitScore() != b->getNonMudpitScore()) return a->getNonMudpitScore() > b->getNonMudpitScore();
  switch (tieBreakMode_) {
    case 0:
      return precedesByAccession(a->getAccession(), b->getAccession());
    case 1:
      if (a->isPMFMixture() != b->isPMFMixture()) return a->isPMFMixture();
      return a->getProteinSummaryHit() < b->getProteinSummaryHit();
    case 2: {
      if (a->getNumPeptides() < 1 || b->getNumPeptides() < 1) return false;
      const pv_peptide* first = tablePeptide(a->getPeptideQuery(1), a->getPeptideP(1));
      const pv_peptide* second = tablePeptide(b->getPeptideQuery(1), b->getPeptideP(1));
      if (first == nullptr || second == nullptr) return false;
      return std::fabs(first->getDelta()) < std::fabs(second->getDelta());
    }
    default:
      return false;
  }
}

bool pv_parvexresults::setBoldAndCheckBoxItems(pv_protein* protein, int claimingHit) {
  const bool checkFirst = (flags_ & FLAG_REQUIRE_BOLD_RED) != 0;
  for (int pass = checkFirst ? 0 : 1; pass < 2; ++pass) {
    const bool assign = pass == 1;
    bool boldRedFound = false;
    for (int i = 1; i <= protein->getNumPeptides() && !boldRedFound; ++i) {
      const int query = protein->getPeptideQuery(i);
      const int rank = protein->getPeptideP(i);
      pv_peptide* peptide = tableEntry(query, rank);
      if (peptide == nullptr) continue;
      bool checkbox = peptide->getPrettyRank() == 1 && peptide->getFirstProtAppearedIn() == 0;
      bool bold = peptide->getFirstProtAppearedIn() == 0;
      if (assign && bold) peptide->setFirstProtAppearedIn(claimingHit);
      for (int j = 1; j <= getMaxRankValue() && (bold || checkbox); ++j) {
        const pv_peptide* other = j == rank ? nullptr : tableEntry(query, j);
        if (other == nullptr || other->getFirstProtAppearedIn() == 0) continue;
        if (other->getPrettyRank() == 1) checkbox = false;
        bold = false;
      }
      if (assign) {
        if (checkbox) protein->setPeptideShowCheckbox(i);
        if (bold) protein->setPeptideIsBold(i);
      } else if (bold && peptide->getPrettyRank() == 1) {
        boldRedFound = true;
      }
    }
    if (!assign && !boldRedFound) return false;
  }
  return true;
}

bool pv_parvexresults::maySimilar(std::size_t candidate, const pv_protein* hit,
                                  const pv_protein::similarity_keys& keys) const {
  if (compareByQuery_ || candidate >= groupingFilter_.size()) return true;
  const std::pair<pv_sequence_key, int>& first = groupingFilter_[candidate];
  if (first.first.length < 0) return false;
  if (first.second == hit->getNumPeptides()) return true;
  return std::binary_search(keys.hashes.begin(), keys.hashes.end(), first.first.hash);
}

void pv_parvexresults::groupUnder(std::size_t head, int visit, bool accepted) {
  file_.outputKeepAlive();
  pv_protein* hit = hitList_[head];
  const pv_protein::similarity_keys keys = hit->similarityKeys(*this, compareByQuery_);
  for (std::size_t k = head + 1; k < hitList_.size(); ++k) {
    pv_protein* candidate = hitList_[k];
    if (!maySimilar(k, hit, keys) || !candidate->isASimilarProtein(hit, this, compareByQuery_, keys)) continue;
    if (accepted) setBoldAndCheckBoxItems(candidate, visit);
    candidate->setHitNumber(visit);
  }
}

void pv_parvexresults::sortByScore() {
  if (!hitListCreated_) return;
  // A sparse table's keys are taken from its matches as they are asked for.
  if (unkeyedMatches_ > 0 && !sparseTable_) {
    sequenceKeys_.resize(peptideTable_.size());
    for (std::size_t at = 0; at < peptideTable_.size(); ++at) sequenceKeys_[at] = keyOf(peptideTable_[at]);
  }
  rankingHits_ = true;
  rankHits();
  rankingHits_ = false;
  sequenceKeys_.clear();
  sequenceKeys_.shrink_to_fit();
}

bool pv_parvexresults::placedKeysHold() const { return rankingHits_; }

void pv_parvexresults::rankHits() {
  for (auto& entry : proteins_) entry.second.sortPeptides(*this);
  double cutoff = minProbability_;
  if (minProbability_ > 0 && minProbability_ < 1) cutoff = getProteinScoreCutoff(truncateToInt(1 / minProbability_));
  if (flags_ & FLAG_MAXHITS_OVERRIDES_MINPROB) {
    if (maxHitsToReport_ > 0) {
      cutoff = 0;
    } else {
      maxHitsToReport_ = INT_MAX;
    }
  }
  hitList_.clear();
  hitList_.reserve(proteins_.size());
  for (auto& entry : proteins_) {
    hitList_.push_back(&entry.second);
    if (hitList_.size() % 100 == 0) file_.outputKeepAlive();
  }
  if (hitList_.empty()) return;
  std::stable_sort(hitList_.begin(), hitList_.end(),
                   [this](const pv_protein* a, const pv_protein* b) { return precedes(a, b); });
  groupingFilter_.clear();
  for (const pv_protein* protein : hitList_) {
    groupingFilter_.emplace_back(protein->firstCountedKey(*this), protein->getNumPeptides());
  }

  std::vector<bool> removed(hitList_.size(), false);
  numAcceptedHits_ = 0;
  int visit = 0;
  bool below = false;
  int filled = 0;
  std::size_t at = 0;
  auto skipGrouped = [this, &at]() {
    while (at < hitList_.size() && (hitList_[at]->getGrouping() == pv_protein::GROUP_SUBSET ||
                                    hitList_[at]->getGrouping() == pv_protein::GROUP_SAMESET)) {
      ++at;
    }
  };
  while (at < hitList_.size()) {
    pv_protein* protein = hitList_[at];
    if (below && filled >= kHistogramSize) {
      removed[at++] = true;
      skipGrouped();
      continue;
    }
    bool include = true;
    bool candidate = false;
    if (protein->getScore() >= cutoff) {
      if (numAcceptedHits_ < maxHitsToReport_) {
        candidate = true;
      } else {
        below = true;
        include = false;
      }
    } else {
      candidate = !below && showFirstBelowCutoff_;
      below = true;
    }
    bool accepted = false;
    if (candidate) {
      accepted = protein->getLongestPeptideLen() >= minPepLen_ && setBoldAndCheckBoxItems(protein, visit + 1);
      if (!accepted) include = false;
    }
    const pv_protein::GROUP state = protein->getGrouping();
    if (state != pv_protein::GROUP_SUBSET && state != pv_protein::GROUP_SAMESET && include &&
        filled < kHistogramSize) {
      histogram_[filled++] = protein->getScore();
    }
    ++visit;
    if (flags_ & FLAG_GROUP_PROTEINS) groupUnder(at, visit, accepted);
    protein->setGrouping(pv_protein::GROUP_HIT);
    if (accepted) {
      ++numAcceptedHits_;
      for (int i = 1; i <= protein->getNumPeptides(); ++i) {
        if (pv_peptide* peptide = tableEntry(protein->getPeptideQuery(i), protein->getPeptideP(i))) {
          peptide->addProtein(protein);
        }
      }
      protein->setHitNumber(numAcceptedHits_);
    } else {
      removed[at] = true;
    }
    ++at;
    skipGrouped();
  }
  std::vector<pv_protein*> kept;
  for (std::size_t k = 0; k < hitList_.size(); ++k) {
    if (!removed[k]) kept.push_back(hitList_[k]);
  }
  hitList_.swap(kept);
  groupingFilter_.clear();
  hits_.clear();
  for (pv_protein* protein : hitList_) {
    if ((flags_ & FLAG_SHOW_ALL_PROTEINS) || protein->getGrouping() == pv_protein::GROUP_HIT) hits_.push_back(protein);
  }
}

pv_protein* pv_parvexresults::getHit(int hit) const {
  return hit >= 1 && hit <= static_cast<int>(hits_.size()) ? hits_[hit - 1] : nullptr;
}

int pv_parvexresults::getNumberOfHits() const { return static_cast<int>(hits_.size()); }

pv_protein* pv_parvexresults::groupedProtein(int hit, int item, pv_protein::GROUP state) const {
  const pv_protein* head = getHit(hit);
  if (head == nullptr || item < 1) return nullptr;
  const std::string accession = head->getAccession();
  int seen = 0;
  for (pv_protein* protein : hitList_) {
    if (protein->getGrouping() != state || protein->getSimilarProteinName() != accession) continue;
    if (state == pv_protein::GROUP_SUBSET && protein->getScore() < head->getScore() * (1 - subsetsThreshold_)) {
      continue;
    }
    if (++seen == item) return protein;
  }
  return nullptr;
}

pv_protein* pv_parvexresults::getNextSimilarProtein(int hit, int item) const {
  return groupedProtein(hit, item, pv_protein::GROUP_SAMESET);
}

pv_protein* pv_parvexresults::getNextSubsetProtein(int hit, int item) const {
  if ((flags_ & FLAG_SHOW_SUBSETS) == 0) return nullptr;
  return groupedProtein(hit, item, pv_protein::GROUP_SUBSET);
}

// --- protein texts

// The first summary line "h%d" holding the accession followed by ","; `hit` gets its number.
std::string pv_parvexresults::summaryLineWith(const std::string& accession, int& hit) const {
  const int hits = file_.getNumHits(pv_parvexresfile::SECTION_SUMMARY);
  const std::string wanted = accession + ",";
  for (hit = 1; hit <= hits; ++hit) {
    const std::string line = file_.getSectionValueStr(summarySection_, numbered("h%d", hit).c_str());
    if (line.find(wanted) != std::string::npos) return line;
  }
  hit = 0;
  return std::string();
}

std::string pv_parvexresults::descriptionFromFile(const std::string& accession) const {
  const std::string value = file_.getSectionValueStr(proteinsSection_, ("\"" + accession + "\"").c_str());
  if (!value.empty()) {
    const std::string::size_type comma = value.find(',');
    if (comma == std::string::npos) return value;
    if (comma + 2 > value.size() - 1) return std::string();
    return value.substr(comma + 2, value.size() - 1 - (comma + 2));
  }
  int hit = 0;
  if (summaryLineWith(accession, hit).empty()) return std::string();
  return file_.getSectionValueStr(summarySection_, numbered("h%d_text", hit).c_str());
}

std::string pv_parvexresults::getProteinDescription(const std::string& accession) const {
  std::string description;
  const pv_protein* protein = getProtein(accession);
  if (protein != nullptr && protein->isPMFMixture()) {
    description = "Mixture from proteins:";
    for (int i = 1; i <= protein->getNumComponents(); ++i) {
      if (i > 1) description += ",";
      description += "\"" + protein->getComponent(i)->getAccession() + "\"";
    }
  } else {
    const pv_unigene_entry* entry = unigene_ ? unigene_->findEntry(accession.c_str()) : nullptr;
    if (entry != nullptr) description = entry->getGene() + " " + entry->getTitle();
    if (description.empty()) description = descriptionFromFile(accession);
  }
  if (flags_ & FLAG_DECOY) return description.empty() ? "Random sequence." : "Random sequence, was " + description;
  return description;
}

double pv_parvexresults::getProteinMass(const std::string& accession) const {
  const std::string value = file_.getSectionValueStr(proteinsSection_, ("\"" + accession + "\"").c_str());
  if (!value.empty()) return leadingDouble(value.c_str());
  int hit = 0;
  const std::string line = summaryLineWith(accession, hit);
  if (line.empty()) return 0;
  std::string field;
  std::string::size_type position = 0;
  for (int n = 0; n < 4; ++n) {
    if (!pv_parvexresfile::getNextSubStr(line, position, field, ",", false)) return 0;
  }
  return leadingDouble(field.c_str());
}

double pv_parvexresults::getSequenceMass(const char* sequence) const {
  if (sequence == nullptr) return 0;
  double sum = 0;
  for (const char* c = sequence; *c != '\0'; ++c) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    if (upper >= 'A' && upper <= 'Z') sum += file_.params().getResidueMass(upper);
  }
  if (sum > 0) sum += file_.params().getCTermMass() + file_.params().getNTermMass();
  return sum;
}

bool pv_parvexresults::isNA() const {
  for (int hit = 1; hit <= getNumberOfHits(); ++hit) {
    const pv_protein* protein = getHit(hit);
    for (int i = 1; i <= protein->getNumPeptides(); ++i) {
      const int frame = protein->getPeptideFrame(i);
      if (frame >= 1 && frame <= 6) return true;
    }
  }
  return false;
}

// --- unassigned list

// The top match of a query is unassigned unless a match of the same query scoring as high
// was claimed by a hit.
bool pv_parvexresults::isUnassigned(int query, const pv_peptide* top) const {
  for (int rank = 2; rank <= getMaxRankValue(); ++rank) {
    const pv_peptide* other = tablePeptide(query, rank);
    if (other == nullptr) continue;
    if (other->getIonsScore() < top->getIonsScore()) return true;
    if (other->getFirstProtAppearedIn() != 0) return false;
  }
  return true;
}

bool pv_parvexresults::createUnassignedList(sortBy order) {
  unassigned_.clear();
  unassignedOrder_ = order;
  unassignedCreated_ = true;
  if (unsupportedVersion_) return true;
  try {
    fillUnassignedList(order);
  } catch (const std::bad_alloc&) {
    std::vector<pv_peptide*>().swap(unassigned_);
    file_.setError(1, 0);
  }
  return true;
}

void pv_parvexresults::fillUnassignedList(sortBy order) {
  for (int q = 1; q <= numQueries_; ++q) {
    file_.outputKeepAlive();
    if (!isValidQandP(q, 1)) continue;
    pv_peptide* top = slotPeptide(q, 1);
    if (top == nullptr) continue;
    if (order == SORTBY_INTENSITY) {
      double intensity = file_.getSectionValueDouble(summarySection_, numbered("qintensity%d", q).c_str());
      if (intensity == 0) intensity = pv_inputquery(file_, q).getTotalIonsIntensity();
      top->setIonsIntensity(intensity);
    }
    if (top->getFirstProtAppearedIn() != 0) continue;
    if (isUnassigned(q, top)) unassigned_.push_back(top);
  }
  std::stable_sort(unassigned_.begin(), unassigned_.end(), [order](const pv_peptide* a, const pv_peptide* b) {
    if (order == SORTBY_SCORE) return a->getIonsScore() > b->getIonsScore();
    if (order == SORTBY_INTENSITY) return a->getIonsIntensity() > b->getIonsIntensity();
    return a->getQuery() < b->getQuery();
  });
}

bool pv_parvexresults::unassignedIndexValid(int n) const {
  if (!unassignedCreated_) {
    file_.setError(20);
    return false;
  }
  if (n < 1 || n > static_cast<int>(unassigned_.size())) {
    file_.setError(21, n, static_cast<int>(unassigned_.size()));
    return false;
  }
  return true;
}

int pv_parvexresults::getNumberOfUnassigned() const {
  if (!unassignedCreated_) {
    file_.setError(20);
    return 0;
  }
  return static_cast<int>(unassigned_.size());
}

pv_peptide pv_parvexresults::getUnassigned(int n) const {
  return unassignedIndexValid(n) ? *unassigned_[n - 1] : pv_peptide();
}

bool pv_parvexresults::getUnassignedIsBold(int n) const {
  if (!unassignedIndexValid(n)) return true;
  if (getMaxRankValue() <= 1) return true;
  const int query = unassigned_[n - 1]->getQuery();
  for (int rank = 1; rank <= getMaxRankValue(); ++rank) {
    const pv_peptide* peptide = tablePeptide(query, rank);
    if (peptide != nullptr && peptide->getFirstProtAppearedIn() != 0) return false;
  }
  return true;
}

bool pv_parvexresults::getUnassignedShowCheckbox(int n) const { return unassignedIndexValid(n); }

// --- annotations

double pv_parvexresults::getErrTolModDelta(int query, int rank) {
  const std::string text = getErrTolModString(query, rank);
  if (text.empty()) return 0;
  if (text.find(',') == std::string::npos) {
    file_.setError(15, text.c_str());
    return 0;
  }
  return leadingDouble(text.c_str());
}

double pv_parvexresults::getErrTolModNeutralLoss(int query, int rank) {
  const std::string text = getErrTolModString(query, rank);
  if (text.empty()) return 0;
  const std::string::size_type first = text.find(',');
  if (first == std::string::npos || text.find(',', first + 1) == std::string::npos) {
    file_.setError(15, text.c_str());
    return 0;
  }
  return leadingDouble(text.c_str() + first + 1);
}

std::string pv_parvexresults::getErrTolModName(int query, int rank) {
  const std::string text = getErrTolModString(query, rank);
  if (text.empty()) return std::string();
  const std::string::size_type first = text.find(',');
  const std::string::size_type second = first == std::string::npos ? first : text.find(',', first + 1);
  if (second == std::string::npos) {
    file_.setError(15, text.c_str());
    return std::string();
  }
  return text.substr(second + 1);
}

std::vector<double> pv_parvexresults::neutralLosses(const std::string& text) {
  std::vector<double> losses;
  if (text.empty()) return losses;
  std::string token;
  std::string::size_type position = 0;
  while (pv_parvexresfile::getNextSubStr(text, position, token, ",", false)) {
    if (token.empty()) {
      file_.setError(15, token.c_str());
      continue;
    }
    losses.push_back(leadingDouble(token.c_str()));
  }
  return losses;
}

std::vector<double> pv_parvexresults::getErrTolModMasterNeutralLoss(int query, int rank) {
  return neutralLosses(getErrTolModMasterString(query, rank));
}

std::vector<double> pv_parvexresults::getErrTolModSlaveNeutralLoss(int query, int rank) {
  return neutralLosses(getErrTolModSlaveString(query, rank));
}

std::vector<double> pv_parvexresults::getErrTolModPepNeutralLoss(int query, int rank) {
  return neutralLosses(getErrTolModPepString(query, rank));
}

std::vector<double> pv_parvexresults::getErrTolModReqPepNeutralLoss(int query, int rank) {
  return neutralLosses(getErrTolModReqPepString(query, rank));
}

int pv_parvexresults::tagField(int query, int rank, int tagNumber, const char* format) {
  std::string text = getTagString(query, rank);
  while (!text.empty()) {
    int number = 0;
    int field = 0;
    if (std::sscanf(text.c_str(), format, &number, &field) < 2) {
      file_.setError(26, text.c_str());
    } else if (number == tagNumber) {
      return field;
    }
    const std::string::size_type comma = text.find(',');
    text = comma == std::string::npos ? std::string() : text.substr(comma + 1);
  }
  return -1;
}

int pv_parvexresults::getTagStart(int query, int rank, int tagNumber) {
  return tagField(query, rank, tagNumber, "%d:%d");
}

int pv_parvexresults::getTagEnd(int query, int rank, int tagNumber) {
  return tagField(query, rank, tagNumber, "%d:%*d:%d");
}

int pv_parvexresults::getTagSeries(int query, int rank, int tagNumber) {
  return tagField(query, rank, tagNumber, "%d:%*d:%*d:%d");
}

std::string pv_parvexresults::getReadableVarMods(int query, int rank, int decimalPlaces) {
  const std::string mods = getPeptide(query, rank).getVarModsStr();
  if (mods.empty()) return std::string();
  int counts[33] = {0};
  int errorTolerant = 0;
  for (char c : mods) {
    if (c >= '1' && c <= '9') ++counts[c - '0'];
    if (c >= 'A' && c <= 'W') ++counts[c - 'A' + 10];
    if (c == 'X') ++errorTolerant;
  }
  std::string text;
  auto appendCount = [&text](int count) {
    if (!text.empty()) text += "; ";
    if (count > 1) text += std::to_string(count) + " ";
  };
  for (int i = 1; i <= 32; ++i) {
    if (counts[i] == 0) continue;
    appendCount(counts[i]);
    text += file_.params().getVarModsName(i);
  }
  if (errorTolerant > 0) {
    appendCount(errorTolerant);
    const double delta = getErrTolModDelta(query, rank);
    const std::string sign = std::signbit(delta) ? "" : "+";
    text += getErrTolModName(query, rank) + " [" + sign + fixedText(delta, std::max(decimalPlaces, 0)) + "]";
  }
  return text;
}

}  // namespace halvorn
