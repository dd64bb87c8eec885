/*
 * Turns the protein records into a ranked hit list and answers questions about it. Matches are
 * added to the records first; createHitList then arms the list, and sortByScore, which does
 * nothing before that, sorts, accepts and groups. While ranking, accepted proteins claim peptide
 * matches in the shared table, and those claims decide what later proteins may show in bold or
 * with a check box. The result is kept twice: hitList_ holds hits and grouped proteins, and hits_
 * is the numbered view that getHit serves. Texts and masses are looked up in the results file on
 * demand.
 */
#include "results/pv_parvexresults.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/pv_number_text.h"
#include "results/pv_parvexresults_internal.h"
#include "results/pv_searchparams.h"

// The protein records of the results base and the hit list built from them: ordering,
// acceptance and same-set or subset grouping, the readers of the list, and the protein texts.

namespace halvorn {

using pv_parvexresults_internal::kHistogramSize;
using pv_parvexresults_internal::numbered;

// --- protein records

const pv_protein* pv_parvexresults::getProtein(const std::string& accession) const {
  auto found = proteins_.find(accession);
  return found == proteins_.end() ? nullptr : &found->second;
}

const pv_protein* pv_parvexresults::getComponentProtein(const std::string& accession) const {
  auto found = components_.find(accession);
  return found == components_.end() ? nullptr : &found->second;
}

const pv_protein* pv_parvexresults::addComponentProtein(const std::string& accession, int frame, int32_t start,
                                                        int32_t end, int32_t multiplicity, int query, int rank,
                                                        double correctedScore, double ionsScore, char before,
                                                        char after, const pv_protein* component,
                                                        bool fromErrorTolerant) {
  // An accession seen before keeps its record and gains one more peptide; the constructor
  // arguments count only for the first call.
  auto found = components_.try_emplace(accession, 0.0, accession, true, 0).first;
  // A count above zero makes sortByScore build the sequence keys of the table before it ranks.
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

// Orders by the first run of digits, so "P9" comes before "P10" (9 < 10), which a plain text
// comparison would reverse. An accession without digits counts as 0, and equal numbers fall back
// to text order.
bool pv_parvexresults::precedesByAccession(const std::string& a, const std::string& b) const {
  const std::string::size_type digitA = a.find_first_of("0123456789");
  const std::string::size_type digitB = b.find_first_of("0123456789");
  if (digitA == std::string::npos && digitB == std::string::npos) return a < b;
  // strtoll stops at the first non-digit and saturates at the largest value, so two overlong
  // numbers tie and are then compared as text.
  const long long numberA = digitA == std::string::npos ? 0 : std::strtoll(a.c_str() + digitA, nullptr, 10);
  const long long numberB = digitB == std::string::npos ? 0 : std::strtoll(b.c_str() + digitB, nullptr, 10);
  if (numberA == numberB) return a < b;
  return numberA < numberB;
}

// The comparison behind the hit order: higher score first, then higher non-Mudpit score, then the
// mode given to createHitList. Mode 1 puts mixtures first and then the lower summary hit number;
// mode 2 prefers the smaller absolute delta of the first peptide.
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
      // Neither protein precedes the other, so the stable sort leaves them in the order in which
      // proteins_ delivered them.
      return false;
  }
}

// Lets a protein claim its still unclaimed matches for claimingHit, which must not be 0 because 0
// marks a match as unclaimed. With FLAG_REQUIRE_BOLD_RED a dry pass runs first and looks for one
// bold match of pretty rank 1; without one the method returns false and has changed nothing. The
// second pass visits each peptide and writes the claims.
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
      const bool top = peptide->getPrettyRank() == 1;
      bool checkbox = top && peptide->getFirstProtAppearedIn() == 0;
      bool bold = peptide->getFirstProtAppearedIn() == 0;
      // Neither bold nor a check box when another match of the query is claimed already (a
      // check box is kept when none of the claimed ones is of pretty rank 1). While this match
      // is unclaimed, every claim counted is another match's.
      if (bold) {
        const auto counted = claims_.find(query);
        if (counted != claims_.end()) {
          if (counted->second.claimedTop > 0) checkbox = false;
          if (counted->second.claimed > 0) bold = false;
        }
        // The claim is entered after the counts were read. If a protein holds two unclaimed
        // matches of one query, the first raises claimed to 1 and may be bold; the second is
        // claimed as well but finds that count and stays plain.
        if (assign) {
          peptide->setFirstProtAppearedIn(claimingHit);
          query_claims& claims = claims_[query];
          ++claims.claimed;
          if (top) ++claims.claimedTop;
        }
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

// A cheap test before the costly isASimilarProtein: false rules the candidate out, true only means
// that the full comparison must decide. The index is a position in hitList_, so groupingFilter_
// has to be in the same order.
bool pv_parvexresults::maySimilar(std::size_t candidate, const pv_protein* hit,
                                  const pv_protein::similarity_keys& keys) const {
  if (compareByQuery_ || candidate >= groupingFilter_.size()) return true;
  const std::pair<pv_sequence_key, int>& first = groupingFilter_[candidate];
  if (first.first.length < 0) return false;
  // With equal peptide counts the hash test is skipped and the full comparison decides.
  if (first.second == hit->getNumPeptides()) return true;
  // The binary search needs keys.hashes in ascending order.
  return std::binary_search(keys.hashes.begin(), keys.hashes.end(), first.first.hash);
}

// Compares the head with the entries after it only, since the list is sorted and better proteins
// have had their turn. The head's keys are computed once and reused for each candidate.
void pv_parvexresults::groupUnder(std::size_t head, int visit, bool accepted) {
  file_.outputKeepAlive();
  pv_protein* hit = hitList_[head];
  const pv_protein::similarity_keys keys = hit->similarityKeys(*this, compareByQuery_);
  for (std::size_t k = head + 1; k < hitList_.size(); ++k) {
    pv_protein* candidate = hitList_[k];
    if (!maySimilar(k, hit, keys) || !candidate->isASimilarProtein(hit, this, compareByQuery_, keys)) continue;
    // The return value is ignored on purpose of grouping: a member without a bold top match stays
    // in the group. Under a rejected head no matches are claimed.
    if (accepted) setBoldAndCheckBoxItems(candidate, visit);
    candidate->setHitNumber(visit);
  }
}

void pv_parvexresults::sortByScore() {
  if (!hitListCreated_) return;
  // A sparse table's keys are taken from its matches as they are asked for.
  if (unkeyedMatches_ > 0 && !sparseTable_) {
    // The keys lie parallel to peptideTable_ and are computed once, because ranking compares the
    // same matches many times.
    sequenceKeys_.resize(peptideTable_.size());
    for (std::size_t at = 0; at < peptideTable_.size(); ++at) sequenceKeys_[at] = keyOf(peptideTable_[at]);
  }
  rankingHits_ = true;
  rankHits();
  rankingHits_ = false;
  sequenceKeys_.clear();
  // clear alone keeps the capacity; the keys serve only the ranking, so their memory is offered
  // back here.
  sequenceKeys_.shrink_to_fit();
}

// Works in fixed stages: sort the peptides of each protein, settle the cutoff, sort the proteins,
// walk down the list accepting and grouping, then compact it. The walk relies on descending
// scores, since one protein below the cutoff means that the rest are below it too.
void pv_parvexresults::rankHits() {
  for (auto& entry : proteins_) entry.second.sortPeptides(*this);
  double cutoff = minProbability_;
  // A value between 0 and 1 is a probability and is converted to a score by way of its reciprocal:
  // 0.05 asks for the cutoff of 1 in 20. Other values serve directly as the score cutoff.
  if (minProbability_ > 0 && minProbability_ < 1) cutoff = getProteinScoreCutoff(truncateToInt(1 / minProbability_));
  // With this flag a positive hit limit alone decides, as the cutoff drops to 0. Without such a
  // limit the cutoff stands and the limit is lifted; that change stays in the member after the
  // call.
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
  // Filled after the sort, because maySimilar finds an entry by its position in hitList_.
  groupingFilter_.clear();
  for (const pv_protein* protein : hitList_) {
    groupingFilter_.emplace_back(protein->firstCountedKey(*this), protein->getNumPeptides());
  }

  // Rejected proteins are only marked during the walk. Erasing them at once would shift the
  // positions that groupingFilter_ and the loops depend on.
  std::vector<bool> removed(hitList_.size(), false);
  numAcceptedHits_ = 0;
  int visit = 0;
  bool below = false;
  int filled = 0;
  std::size_t at = 0;
  // Steps over proteins already grouped under an earlier one. They are not marked as removed, so
  // they stay in hitList_, where groupedProtein looks for them.
  auto skipGrouped = [this, &at]() {
    while (at < hitList_.size() && (hitList_[at]->getGrouping() == pv_protein::GROUP_SUBSET ||
                                    hitList_[at]->getGrouping() == pv_protein::GROUP_SAMESET)) {
      ++at;
    }
  };
  while (at < hitList_.size()) {
    pv_protein* protein = hitList_[at];
    // From here on no protein can be accepted and the histogram has no room, so the rest is
    // dropped without the cost of grouping.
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
      // Only the first protein under the cutoff can still be shown. With a cutoff of 50, scores of
      // 80, 60, 40 and 30 and showFirstBelowCutoff_ set, 40 is still a candidate and 30 is not. As
      // include stays true, 30 still enters the histogram.
      candidate = !below && showFirstBelowCutoff_;
      below = true;
    }
    bool accepted = false;
    if (candidate) {
      // The length test comes first, so a protein with too short peptides claims no matches. visit
      // is raised only further down, hence visit + 1, the same number that groupUnder receives for
      // this protein.
      accepted = protein->getLongestPeptideLen() >= minPepLen_ && setBoldAndCheckBoxItems(protein, visit + 1);
      if (!accepted) include = false;
    }
    const pv_protein::GROUP state = protein->getGrouping();
    if (state != pv_protein::GROUP_SUBSET && state != pv_protein::GROUP_SAMESET && include &&
        filled < kHistogramSize) {
      histogram_[filled++] = protein->getScore();
    }
    ++visit;
    // Rejected proteins gather their group too, so that their relatives are not taken for separate
    // hits later in the walk.
    if (flags_ & FLAG_GROUP_PROTEINS) groupUnder(at, visit, accepted);
    protein->setGrouping(pv_protein::GROUP_HIT);
    if (accepted) {
      ++numAcceptedHits_;
      // Matches are linked to accepted heads only; grouped members are skipped by the walk and do
      // not reach this loop.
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
    // With FLAG_SHOW_ALL_PROTEINS the grouped members also take a place in hits_, so getHit can
    // return them under an index of their own.
    if ((flags_ & FLAG_SHOW_ALL_PROTEINS) || protein->getGrouping() == pv_protein::GROUP_HIT) hits_.push_back(protein);
  }
}

// Hits are numbered from 1, and a number out of range gives null. The relaxed increment keeps only
// the count itself correct and orders no other memory access.
pv_protein* pv_parvexresults::getHit(int hit) const {
  lookUps_.fetch_add(1, std::memory_order_relaxed);
  return hit >= 1 && hit <= static_cast<int>(hits_.size()) ? hits_[hit - 1] : nullptr;
}

int pv_parvexresults::getNumberOfHits() const { return static_cast<int>(hits_.size()); }

// Finds the item-th member, counted from 1, of a hit's group by scanning hitList_ from the start.
// A caller can raise item until null comes back.
pv_protein* pv_parvexresults::groupedProtein(int hit, int item, pv_protein::GROUP state) const {
  const pv_protein* head = getHit(hit);
  if (head == nullptr || item < 1) return nullptr;
  const std::string accession = head->getAccession();
  int seen = 0;
  for (pv_protein* protein : hitList_) {
    if (protein->getGrouping() != state || protein->getSimilarProteinName() != accession) continue;
    // Weak subsets are passed over without using up an item number. With a threshold of 0.25 and a
    // head score of 100, subsets scoring under 75 are left out.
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
  // The comma keeps "P1" from matching a line that holds "P12,".
  const std::string wanted = accession + ",";
  for (hit = 1; hit <= hits; ++hit) {
    const std::string line = file_.getSectionValueStr(summarySection_, numbered("h%d", hit).c_str());
    if (line.find(wanted) != std::string::npos) return line;
  }
  hit = 0;
  return std::string();
}

// Drops everything through the first comma, the character after it and the last character, which
// are the quotes in a value such as 1234.5,"Some protein"; that yields Some protein. A value
// without a comma is returned whole. Without an entry in the proteins section, the text of the
// matching summary hit is used.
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

// A mixture is described by its quoted component accessions. For other proteins a UniGene entry
// goes before the results file. FLAG_DECOY then wraps whatever was found, even an empty text.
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
  const std::string key = "\"" + accession + "\"";
  const std::string value = file_.getSectionValueStr(proteinsSection_, key.c_str());
  if (!value.empty()) return file_.checkedNumber(value, "getProteinMass", key.c_str());
  int hit = 0;
  const std::string line = summaryLineWith(accession, hit);
  if (line.empty()) return 0;
  std::string field;
  std::string::size_type position = 0;
  // The mass is the fourth comma-separated field of the summary line; a line that ends earlier
  // gives 0.
  for (int n = 0; n < 4; ++n) {
    if (!pv_parvexresfile::getNextSubStr(line, position, field, ",", false)) return 0;
  }
  return file_.checkedNumber(field, "getProteinMass", numbered("h%d", hit).c_str());
}

double pv_parvexresults::getSequenceMass(const char* sequence) const {
  if (sequence == nullptr) return 0;
  double sum = 0;
  for (const char* c = sequence; *c != '\0'; ++c) {
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
    // first.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    if (upper >= 'A' && upper <= 'Z') sum += file_.params().getResidueMass(upper);
  }
  // The terminal masses are added only when residues contributed, so an empty sequence or one
  // without letters weighs 0.
  if (sum > 0) sum += file_.params().getCTermMass() + file_.params().getNTermMass();
  return sum;
}

// Stops at the first peptide with a frame from 1 to 6. Only proteins in hits_ are examined, so an
// empty hit list gives false.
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

}  // namespace halvorn
