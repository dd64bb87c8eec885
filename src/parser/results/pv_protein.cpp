/*
 * Collects the peptide matches of one protein and turns them into its score, its peptide list and
 * its grouping against other proteins. Matches are appended to records_ by addOnePeptide;
 * sortPeptides then orders them, drops duplicates, scores what is left and fills display_, the
 * list of indices that the numbered getters, the coverage and the similarity tests read. Adding a
 * match clears sorted_, so sortPeptides has to run again before those readers can see it.
 * Sequences and modifications are not held here but looked up in the results object by query and
 * rank, so that object must be the one the matches came from.
 */
#include "results/pv_protein.h"

#include <algorithm>
#include <cmath>

#include "core/pv_number_text.h"
#include "results/pv_parvexresfile.h"
#include "results/pv_parvexresults.h"

namespace halvorn {
namespace {

constexpr std::size_t kFirstRecords = 8;

// The match of a record as the sequence grouping sees it: null when it has none.
const pv_peptide* groupedMatch(const pv_parvexresults& results, int query, int rank, const pv_sequence_key& key) {
  // A negative length marks a record without a match, so the table is not consulted for it.
  // collectCodeSteps and noteKept both go through this test, so a record that is not filed under a
  // sequence is not looked up under one either.
  return key.length < 0 ? nullptr : results.tablePeptide(query, rank);
}

}  // namespace

pv_protein::pv_protein(double score, std::string accession, bool scoreFromPeptides, int proteinSummaryHit)
    : accession_(std::move(accession)),
      score_(score),
      nonMudpitScore_(score),
      scoreFromPeptides_(scoreFromPeptides),
      proteinSummaryHit_(proteinSummaryHit) {}

// The display list holds indices into the records, so a plain copy refers to the copy's own
// records; the working order is not shared.
pv_protein::pv_protein(const pv_protein& src) = default;
pv_protein& pv_protein::operator=(const pv_protein& src) = default;
pv_protein::~pv_protein() = default;

std::string pv_protein::getAccession() const { return accession_; }
double pv_protein::getScore() const { return score_; }
double pv_protein::getNonMudpitScore() const { return nonMudpitScore_; }
bool pv_protein::isUnigene() const { return unigene_; }
void pv_protein::setIsUnigeneEntry() { unigene_ = true; }
bool pv_protein::isPMFMixture() const { return pmfMixture_; }
void pv_protein::setIsPMFMixture(bool value) { pmfMixture_ = value; }
int pv_protein::getProteinSummaryHit() const { return proteinSummaryHit_; }
int pv_protein::getHitNumber() const { return hitNumber_; }
void pv_protein::setHitNumber(int hit) { hitNumber_ = hit; }
int pv_protein::getLongestPeptideLen() const { return longestPeptideLen_; }
pv_protein::GROUP pv_protein::getGrouping() const { return grouping_; }
void pv_protein::setGrouping(GROUP grouping) { grouping_ = grouping; }
std::string pv_protein::getSimilarProteinName() const { return similarProteinName_; }
int pv_protein::getNumPeptides() const { return static_cast<int>(display_.size()); }
int pv_protein::getNumComponents() const { return static_cast<int>(components_.size()); }

// Components are numbered from 1, the same numbers getPeptideComponentID returns. They are held by
// address and not owned, so each component protein must outlive this one and any copy of it.
const pv_protein* pv_protein::getComponent(int n) const {
  return n >= 1 && n <= getNumComponents() ? components_[n - 1] : nullptr;
}

// Position n counts from 1 in display order, not in the order of adding; outside the list the
// result is null. The pointer goes into records_, so adding another match may invalidate it.
const pv_protein::record* pv_protein::listed(int n) const {
  return n >= 1 && n <= getNumPeptides() ? &records_[display_[n - 1]] : nullptr;
}

pv_protein::record* pv_protein::listed(int n) {
  return n >= 1 && n <= getNumPeptides() ? &records_[display_[n - 1]] : nullptr;
}

// An n outside the list gives -1 here and in the other integer getters below, except the component
// ID, which gives 0. Before the first sortPeptides the list is empty, so every n gets these
// fallback values.
int pv_protein::getPeptideQuery(int n) const { return listed(n) ? listed(n)->query : -1; }
int pv_protein::getPeptideP(int n) const { return listed(n) ? listed(n)->rank : -1; }
int pv_protein::getPeptideFrame(int n) const { return listed(n) ? listed(n)->frame : -1; }
int pv_protein::getPeptideStart(int n) const { return listed(n) ? listed(n)->start : -1; }
int pv_protein::getPeptideEnd(int n) const { return listed(n) ? listed(n)->end : -1; }
int pv_protein::getPeptideMultiplicity(int n) const { return listed(n) ? listed(n)->multiplicity : -1; }
pv_protein::DUPLICATE pv_protein::getPeptideDuplicate(int n) const {
  return listed(n) ? listed(n)->duplicate : DUPE_NONE;
}
double pv_protein::getPeptideIonsScore(int n) const { return listed(n) ? listed(n)->ionsScore : 0.0; }
char pv_protein::getPeptideResidueBefore(int n) const { return listed(n) ? listed(n)->before : '?'; }
char pv_protein::getPeptideResidueAfter(int n) const { return listed(n) ? listed(n)->after : '?'; }
bool pv_protein::getPeptideIsBold(int n) const { return listed(n) ? listed(n)->bold : false; }
bool pv_protein::getPeptideShowCheckbox(int n) const { return listed(n) ? listed(n)->showCheckbox : false; }
int pv_protein::getPeptideComponentID(int n) const { return listed(n) ? listed(n)->component : 0; }

// The mark is stored in the record and not in the list position, so it stays with the match when a
// later sort moves it. Numbers outside the list are ignored.
void pv_protein::setPeptideIsBold(int n) {
  if (record* r = listed(n)) r->bold = true;
}

void pv_protein::setPeptideShowCheckbox(int n) {
  if (record* r = listed(n)) r->showCheckbox = true;
}

// For callers without a sequence key: the record is added with an empty key that is then flagged
// as unknown, which makes keyOf ask the results object each time.
void pv_protein::addOnePeptide(const pv_parvexresults& results, int frame, int32_t start, int32_t end,
                               int32_t multiplicity, int query, int rank, double ionsScore, double orderingScore,
                               char before, char after, double observedMr, const pv_protein* component,
                               bool fromErrorTolerant) {
  addOnePeptide(results, frame, start, end, multiplicity, query, rank, ionsScore, orderingScore, before, after,
                observedMr, component, fromErrorTolerant, pv_sequence_key());
  // This must follow the call above, which appends the record at the back and flags its key as
  // known.
  records_.back().keyKnown = false;
}

void pv_protein::addOnePeptide(const pv_parvexresults&, int frame, int32_t start, int32_t end,
                               int32_t multiplicity, int query, int rank, double ionsScore, double orderingScore,
                               char before, char after, double observedMr, const pv_protein* component,
                               bool fromErrorTolerant, const pv_sequence_key& key) {
  record r;
  if (component != nullptr) {
    // A component gets its number when it is first seen and keeps it: matches from components A, B
    // and A again are numbered 1, 2 and 1. The linear search keeps components_ free of duplicates.
    auto found = std::find(components_.begin(), components_.end(), component);
    if (found == components_.end()) found = components_.insert(components_.end(), component);
    r.component = static_cast<int>(found - components_.begin()) + 1;
  }
  r.ionsScore = ionsScore;
  r.orderingScore = orderingScore;
  r.observedMr = observedMr;
  r.start = start;
  r.end = end;
  r.multiplicity = multiplicity;
  r.query = query;
  r.rank = rank;
  r.frame = frame;
  r.fromErrorTolerant = fromErrorTolerant;
  r.key = key;
  r.keyKnown = true;
  r.before = before;
  r.after = after;
  // Most proteins collect a few matches; starting with room for several saves the first
  // few reallocations.
  if (records_.capacity() == 0) records_.reserve(kFirstRecords);
  records_.push_back(r);
  // display_ still describes the earlier records after this, and its indices stay valid because
  // records are only appended, but the new match is not listed until the next sort.
  sorted_ = false;
  // Both ends are inclusive, so start 11 and end 20 give 10 residues. The subtraction is done in
  // 64 bits because two extreme 32-bit positions could overflow. The maximum covers every record
  // added, including those that sorting later removes as duplicates.
  const int64_t length = static_cast<int64_t>(end) - start + 1;
  if (length > longestPeptideLen_) longestPeptideLen_ = static_cast<int>(std::min<int64_t>(length, INT32_MAX));
}

// The key given at adding is used only while the results object reports that placed keys still
// hold; otherwise it is asked for a fresh one. Code that compares sequences should come through
// here and not read r.key directly.
pv_sequence_key pv_protein::keyOf(const pv_parvexresults& results, const record& r) {
  return r.keyKnown && results.placedKeysHold() ? r.key : results.sequenceKey(r.query, r.rank);
}

void pv_protein::expectMatch() { ++expected_; }

// Used after a counting pass of expectMatch calls, so that the matches that follow fit in one
// allocation. The count is reset, which lets another round of counting start from zero.
void pv_protein::reserveExpected() {
  if (expected_ > 0) records_.reserve(records_.size() + expected_);
  expected_ = 0;
}

// Ordering score descending, query descending, rank ascending and (unless records equal in
// the first three keys count as one) start ascending.
void pv_protein::buildOrderedSet(const pv_parvexresults& results) {
  const uint32_t flags = results.getFlags();
  // Merging applies when its own flag is set, and also when the top ten flag bits are all clear.
  // Without it, one match found at starts 10 and 50 stays as two records; with it, only the one
  // added first remains.
  const bool mergeEqual = (flags & pv_parvexresults::FLAG_REMOVE_CODE_7) != 0 || (flags & 0xFFC00000u) == 0;
  ordered_.resize(records_.size());
  for (std::size_t i = 0; i < records_.size(); ++i) ordered_[i] = static_cast<int>(i);
  auto firstThree = [this](int a, int b) {
    const record& x = records_[a];
    const record& y = records_[b];
    if (x.orderingScore != y.orderingScore) return x.orderingScore > y.orderingScore;
    if (x.query != y.query) return x.query > y.query;
    return x.rank < y.rank;
  };
  auto all = [this, &firstThree](int a, int b) {
    if (firstThree(a, b) || firstThree(b, a)) return firstThree(a, b);
    return records_[a].start < records_[b].start;
  };
  if (!mergeEqual) {
    std::stable_sort(ordered_.begin(), ordered_.end(), all);
    return;
  }
  // The sort has to be stable, since it leaves records with equal keys in the order of adding and
  // so decides which one survives. It also brings equals next to each other, which std::unique
  // needs.
  std::stable_sort(ordered_.begin(), ordered_.end(), firstThree);
  auto same = [&firstThree](int a, int b) { return !firstThree(a, b) && !firstThree(b, a); };
  // Only the index is dropped. The record stays in records_, but it is neither displayed nor
  // scored.
  ordered_.erase(std::unique(ordered_.begin(), ordered_.end(), same), ordered_.end());
}

// Compares every ordered record with the records kept before it, with the outcome of doing
// so one by one but less work. A record's codes only gain bits, and only at kept records of
// the same query or the same sequence; of those of the same sequence only the first, the first
// with the same modifications and the first at the same place add bits (2, 2+4 and 2+8; the
// first standard ones for the score code). So a record is compared in full only with the kept
// records of its own query, and walks the kept list from step to step, not record by record.
// The marks it leaves on kept records (which only ever turn DUPE_NONE into
// DUPE_HAS_DUPLICATES) are collected as ranges and set once at the end.
void pv_protein::markDuplicates(const pv_parvexresults& results) {
  duplicate_walk walk;
  walk.kept.reserve(ordered_.size());
  // standardBefore[k] counts the records among the first k kept that are not error-tolerant, so it
  // is always one entry longer than the kept list and starts with a zero. Two entries that differ
  // mean that a standard record lies between them.
  walk.standardBefore.assign(1, 0);
  walk.duplicateMarks.assign(ordered_.size() + 1, 0);
  walk.scoreMarks.assign(ordered_.size() + 1, 0);
  for (int index : ordered_) {
    record& r = records_[index];
    const kept_record mine{index, r.query, keyOf(results, r)};
    if (removedAgainstKept(results, mine, walk)) continue;
    noteKept(results, mine, walk);
  }
  // The marks are stored as differences, +1 where a range starts and -1 where it ends, so the
  // running sum is the number of ranges covering a position. Ranges 0 to 2 and 1 to 3, ends
  // excluded, give +1, +1, -1, -1 and the sums 1, 2, 1, 0.
  int duplicateDepth = 0;
  int scoreDepth = 0;
  ordered_.clear();
  for (std::size_t k = 0; k < walk.kept.size(); ++k) {
    record& e = records_[walk.kept[k].index];
    duplicateDepth += walk.duplicateMarks[k];
    scoreDepth += walk.scoreMarks[k];
    if (duplicateDepth > 0 && e.duplicate == DUPE_NONE) e.duplicate = DUPE_HAS_DUPLICATES;
    // Score ranges are laid over whole segments and may cover error-tolerant records, so those are
    // filtered out here.
    if (scoreDepth > 0 && !e.fromErrorTolerant && e.scoreDuplicate == DUPE_NONE) {
      e.scoreDuplicate = DUPE_HAS_DUPLICATES;
    }
    ordered_.push_back(walk.kept[k].index);
  }
}

// The duplicate code of a record against an earlier one: 1 for the same query, 2 for the same
// sequence, 4 for the same sequence and modifications, 8 for the same sequence and place.
uint16_t pv_protein::duplicateCode(const pv_parvexresults& results, const kept_record& mine,
                                   const kept_record& earlier) const {
  const record& r = records_[mine.index];
  const record& e = records_[earlier.index];
  uint16_t code = 0;
  if (r.query == e.query) code |= 1;
  // Different hashes prove different sequences and spare the table lookups. Equal hashes prove
  // nothing, so the texts are still compared below.
  if (mine.key.hash != earlier.key.hash) return code;
  const pv_peptide* ours = results.tablePeptide(r.query, r.rank);
  const pv_peptide* theirs = results.tablePeptide(e.query, e.rank);
  if (ours != nullptr && theirs != nullptr && ours->isSamePeptideStr(theirs, true)) {
    code |= 2;
    if (ours->isSameVarModsStr(theirs)) code |= 4;
    if (r.start == e.start && r.end == e.end) code |= 8;
  }
  return code;
}

// The kept positions at which the record's codes gain bits, in kept order: every kept record
// of its query (compared in full), and the firsts of its sequence.
void pv_protein::collectCodeSteps(const pv_parvexresults& results, const kept_record& mine,
                                  duplicate_walk& walk) const {
  const record& r = records_[mine.index];
  walk.steps.clear();
  const auto isStandard = [&walk](int position) {
    return walk.standardBefore[position + 1] != walk.standardBefore[position];
  };
  const auto sameQuery = walk.keptOfQuery.find(r.query);
  if (sameQuery != walk.keptOfQuery.end()) {
    for (int position : sameQuery->second) {
      const uint16_t code = duplicateCode(results, mine, walk.kept[position]);
      // The score bits are zero when the kept record is error-tolerant. The other half of the
      // rule, that the new record must be standard too, is applied in removedAgainstKept.
      walk.steps.push_back({position, code, isStandard(position) ? code : uint16_t(0)});
    }
  }
  const pv_peptide* match = groupedMatch(results, r.query, r.rank, mine.key);
  if (match != nullptr) {
    const auto group = walk.keptOfSequence.find(match->peptideStrRef(true));
    if (group != walk.keptOfSequence.end()) {
      // The first record and the first standard one can differ, so each gets its own step. If a
      // sequence was first kept at position 0 by an error-tolerant match and at 3 by a standard
      // one, the duplicate bits arrive at 0 and the score bits at 3.
      const auto add = [&walk](const first_kept& first, uint16_t bits) {
        if (first.any >= 0) walk.steps.push_back({first.any, bits, 0});
        if (first.standard >= 0) walk.steps.push_back({first.standard, 0, bits});
      };
      const sequence_firsts& firsts = group->second;
      add(firsts.sequence, 2);
      const auto modifications = firsts.modifications.find(match->varModsRef());
      if (modifications != firsts.modifications.end()) add(modifications->second, 2 | 4);
      const auto place = firsts.places.find({r.start, r.end});
      if (place != firsts.places.end()) add(place->second, 2 | 8);
    }
  }
  // Steps from the query and from the sequence interleave, and the walk consumes only those at its
  // current position, so they must be in ascending order. Several steps may share a position;
  // their bits are combined, so their order among themselves does not matter.
  std::sort(walk.steps.begin(), walk.steps.end(),
            [](const code_step& a, const code_step& b) { return a.position < b.position; });
}

// One record against the kept records in order: its codes accumulate over them (the score
// code only where neither record is error-tolerant) and, once not zero, mark every kept record
// passed, until the accumulated code is one the remove list names. The codes change only at
// the first kept record and at the steps, so the walk goes from segment to segment, each from
// such a position to the next. True when the record is removed.
bool pv_protein::removedAgainstKept(const pv_parvexresults& results, const kept_record& mine, duplicate_walk& walk) {
  record& r = records_[mine.index];
  r.duplicateCode = 0;
  r.scoreCode = 0;
  const int keptCount = static_cast<int>(walk.kept.size());
  if (keptCount == 0) return false;
  collectCodeSteps(results, mine, walk);
  std::size_t next = 0;
  // With five kept records, the same query at position 1 and the same sequence first at 3, the
  // segments are 0 to 1 with code 0, 1 to 3 with code 1, and 3 to 5 with code 3, ends excluded.
  for (int from = 0; from < keptCount;) {
    for (; next < walk.steps.size() && walk.steps[next].position == from; ++next) {
      r.duplicateCode |= walk.steps[next].duplicateBits;
      if (!r.fromErrorTolerant) r.scoreCode |= walk.steps[next].scoreBits;
    }
    const int to = next < walk.steps.size() ? walk.steps[next].position : keptCount;
    const bool anyStandard = walk.standardBefore[to] != walk.standardBefore[from];
    // The test comes before the marking, so the segment that triggers removal gets no marks from
    // this record. Marks on earlier segments remain, even though the record itself is dropped.
    // Proteins whose score does not come from peptides never lose a record here.
    if (scoreFromPeptides_ && results.queryRemoveThisPeptide(r.duplicateCode)) return true;
    if (r.duplicateCode != 0) {
      ++walk.duplicateMarks[from];
      --walk.duplicateMarks[to];
      // Sharing a query outranks any other kind of duplicate: once set, it is not replaced by a
      // later segment.
      if (r.duplicate != DUPE_SAME_QUERY) r.duplicate = (r.duplicateCode & 1) ? DUPE_SAME_QUERY : DUPE_DUPLICATE;
    }
    if (!r.fromErrorTolerant && anyStandard && r.scoreCode != 0) {
      ++walk.scoreMarks[from];
      --walk.scoreMarks[to];
      if (r.scoreDuplicate != DUPE_SAME_QUERY) {
        r.scoreDuplicate = (r.scoreCode & 1) ? DUPE_SAME_QUERY : DUPE_DUPLICATE;
      }
    }
    from = to;
  }
  return false;
}

// Files a record that stays in the set under its query and its sequence.
void pv_protein::noteKept(const pv_parvexresults& results, const kept_record& mine, duplicate_walk& walk) const {
  const record& r = records_[mine.index];
  // The position is taken before the push, so it is the index the record is about to get. All the
  // structures filled below refer to records by this index.
  const int position = static_cast<int>(walk.kept.size());
  walk.kept.push_back(mine);
  walk.standardBefore.push_back(walk.standardBefore.back() + (r.fromErrorTolerant ? 0 : 1));
  const bool standard = !r.fromErrorTolerant;
  walk.keptOfQuery[r.query].push_back(position);
  const pv_peptide* match = groupedMatch(results, r.query, r.rank, mine.key);
  if (match == nullptr) return;
  sequence_firsts& firsts = walk.keptOfSequence[match->peptideStrRef(true)];
  firsts.sequence.note(position, standard);
  firsts.modifications[match->varModsRef()].note(position, standard);
  firsts.places[{r.start, r.end}].note(position, standard);
}

void pv_protein::scoreFromPeptides(const pv_parvexresults& results) {
  score_ = 0.0;
  nonMudpitScore_ = 0.0;
  // A probability threshold of 0.05 becomes 20, that is, one in 20.
  const double oneInX = 1.0 / results.getProbabilityThreshold();
  double thresholdSum = 0.0;
  int thresholds = 0;
  for (int index : ordered_) {
    const record& r = records_[index];
    if (r.fromErrorTolerant) continue;
    const int threshold = results.scoringThreshold(r.query, r.rank, oneInX);
    if (results.queryScoreThisPeptide(r.scoreCode) && r.ionsScore > 0) nonMudpitScore_ += r.ionsScore;
    // Only the part above the threshold counts, and the average threshold is added back once at
    // the end. Ordering scores 50 and 45 with thresholds 30 and 20 give 20 + 25 + 25 = 70. A
    // record that shares its query with an earlier standard one adds nothing.
    if (r.orderingScore > threshold && r.scoreDuplicate != DUPE_SAME_QUERY) {
      score_ += r.orderingScore - threshold;
      thresholdSum += threshold;
      ++thresholds;
    }
  }
  if (thresholds > 0) score_ += thresholdSum / thresholds;
  // Both scores are worked out in every case; without the flag the plain sum of ions scores
  // replaces the other as the protein's score.
  if ((results.getFlags() & pv_parvexresults::FLAG_MUDPIT_SCORE) == 0) score_ = nonMudpitScore_;
}

void pv_protein::sortPeptides(const pv_parvexresults& results) {
  if (sorted_) return;
  display_.clear();
  ordered_.clear();
  buildOrderedSet(results);
  // The order of these steps matters: marking relies on the best record coming first, since later
  // ones are judged against it, and scoring reads the codes that marking sets. The display order
  // is made last, from a copy, because it sorts by other keys.
  markDuplicates(results);
  if (scoreFromPeptides_) scoreFromPeptides(results);
  display_ = ordered_;
  std::stable_sort(display_.begin(), display_.end(), [this](int a, int b) {
    const record& x = records_[a];
    const record& y = records_[b];
    // Observed mass decides only when both records have one and the two differ; otherwise the
    // query and then the rank decide.
    if (x.observedMr != 0 && y.observedMr != 0 && x.observedMr != y.observedMr) return x.observedMr < y.observedMr;
    if (x.query != y.query) return x.query < y.query;
    return x.rank < y.rank;
  });
  sorted_ = true;
}

// Whether the match at (query, rank), whose sequence key is `key`, is the same as the other
// record's: the same query with `byQuery`, else the same substituted sequence.
bool pv_protein::matchesPeptide(const pv_parvexresults& results, int query, int rank, const pv_sequence_key& key,
                                const record& other, bool byQuery) const {
  if (byQuery) return query == other.query;
  const pv_sequence_key otherKey = keyOf(results, other);
  if (key.length < 0 || otherKey.length < 0 || key.hash != otherKey.hash) return false;
  const pv_peptide* mine = results.tablePeptide(query, rank);
  const pv_peptide* theirs = results.tablePeptide(other.query, other.rank);
  return mine != nullptr && theirs != nullptr && mine->isSamePeptideStr(theirs, true);
}

bool pv_protein::isASimilarProtein(const pv_protein* hit, const pv_parvexresults* results, bool byQuery) {
  return similarTo(hit, results, byQuery, nullptr);
}

bool pv_protein::isASimilarProtein(const pv_protein* hit, const pv_parvexresults* results, bool byQuery,
                                   const similarity_keys& hitKeys) {
  return similarTo(hit, results, byQuery, &hitKeys);
}

// Only the set that belongs to byQuery is filled, so the keys must later be used with the same
// byQuery value and for the same hit. They are a snapshot of the display list: take them after the
// hit is sorted.
pv_protein::similarity_keys pv_protein::similarityKeys(const pv_parvexresults& results, bool byQuery) const {
  similarity_keys keys;
  for (int index : display_) {
    const record& r = records_[index];
    if (byQuery) {
      keys.queries.insert(r.query);
    } else if (const pv_peptide* match = results.tablePeptide(r.query, r.rank)) {
      keys.sequences.insert(match->peptideStrRef(true));
      keys.hashes.push_back(keyOf(results, r).hash);
    }
  }
  std::sort(keys.hashes.begin(), keys.hashes.end());
  return keys;
}

bool pv_protein::listedIn(const pv_parvexresults& results, const record& mine, const pv_sequence_key& key,
                          const pv_protein* hit, bool byQuery, const similarity_keys* hitKeys) const {
  if (hitKeys == nullptr) {
    for (int j = 1; j <= hit->getNumPeptides(); ++j) {
      if (matchesPeptide(results, mine.query, mine.rank, key, *hit->listed(j), byQuery)) return true;
    }
    return false;
  }
  if (byQuery) return hitKeys->queries.count(mine.query) != 0;
  // The sorted hashes serve as a cheap first test, so the sequence text is looked up only for a
  // possible find.
  if (!std::binary_search(hitKeys->hashes.begin(), hitKeys->hashes.end(), key.hash)) return false;
  const pv_peptide* match = results.tablePeptide(mine.query, mine.rank);
  return match != nullptr && hitKeys->sequences.count(match->peptideStrRef(true)) != 0;
}

bool pv_protein::similarTo(const pv_protein* hit, const pv_parvexresults* results, bool byQuery,
                           const similarity_keys* hitKeys) {
  if (hit == nullptr || results == nullptr) return false;
  const int minLength = results->getMinPepLenInPepSummary();
  // A protein already placed as a same set or subset of a hit keeps that placing. Each early
  // return leaves the grouping and the similar protein's name untouched.
  if (grouping_ != GROUP_NONE && grouping_ != GROUP_HIT) return false;
  if (longestPeptideLen_ < minLength) return false;
  if (pmfMixture_ != hit->pmfMixture_) return false;
  bool same = getNumPeptides() == hit->getNumPeptides();
  bool counted = false;
  for (int i = 1; i <= getNumPeptides(); ++i) {
    const record& mine = *listed(i);
    const pv_sequence_key key = keyOf(*results, mine);
    // Records without a match or shorter than the minimum are passed over, so they neither prevent
    // similarity nor establish it.
    if (key.length < 0 || key.length < minLength) continue;
    counted = true;
    if (same) {
      const record& theirs = *hit->listed(i);
      if (keyOf(*results, theirs).length < 0) continue;
      if (matchesPeptide(*results, mine.query, mine.rank, key, theirs, byQuery)) continue;
    }
    // From the first mismatch the protein can be a subset at best, and each remaining counted
    // record is searched for in the hit's whole list. One that is not found there ends the test.
    same = false;
    if (!listedIn(*results, mine, key, hit, byQuery, hitKeys)) return false;
  }
  // Without this, a protein whose records were all passed over would count as similar to any hit.
  if (!counted) return false;
  grouping_ = same ? GROUP_SAMESET : GROUP_SUBSET;
  similarProteinName_ = hit->accession_;
  return true;
}

pv_sequence_key pv_protein::firstCountedKey(const pv_parvexresults& results) const {
  const int minLength = results.getMinPepLenInPepSummary();
  for (int index : display_) {
    const record& r = records_[index];
    const pv_sequence_key key = keyOf(results, r);
    if (key.length >= 0 && key.length >= minLength) return key;
  }
  return pv_sequence_key();
}

bool pv_protein::anyMatchToQuery(int query) const {
  for (int index : display_) {
    if (records_[index].query == query) return true;
  }
  return false;
}

bool pv_protein::anyMatchToQueryAndP(int query, int rank) const {
  for (int index : display_) {
    if (records_[index].query == query && records_[index].rank == rank) return true;
  }
  return false;
}

int pv_protein::getCoverage() const {
  if (unigene_ || pmfMixture_) return 0;
  std::vector<std::pair<int64_t, int64_t>> spans;
  for (int index : display_) {
    if (records_[index].end >= records_[index].start) spans.emplace_back(records_[index].start, records_[index].end);
  }
  std::sort(spans.begin(), spans.end());
  int64_t covered = 0;
  int64_t reached = INT64_MIN;
  for (const auto& span : spans) {
    // Overlapping stretches are counted once, by starting after the furthest residue reached so
    // far. Spans 5 to 14 and 10 to 20 give 10 + 6 = 16 residues; a span wholly inside an earlier
    // one adds nothing. Sorting by start is what makes this single pass sufficient.
    const int64_t from = std::max(span.first, reached + 1);
    if (span.second >= from) covered += span.second - from + 1;
    reached = std::max(reached, span.second);
  }
  return static_cast<int>(std::min<int64_t>(covered, INT32_MAX));
}

// The result is the frame shared by all listed matches, or -1 when the list is empty or the frames
// differ.
int pv_protein::getFrame() const {
  if (display_.empty()) return -1;
  const int frame = records_[display_[0]].frame;
  for (int index : display_) {
    if (records_[index].frame != frame) return -1;
  }
  return frame;
}

int pv_protein::getNumDisplayPeptides(const pv_parvexresults& results) const {
  int count = 0;
  for (int index : display_) {
    const record& r = records_[index];
    if (results.tablePeptide(r.query, r.rank) != nullptr && r.duplicate != DUPE_SAME_QUERY) ++count;
  }
  return count;
}

bool pv_protein::anyBoldRedPeptides(const pv_parvexresults& results) const {
  for (int index : display_) {
    const record& r = records_[index];
    const pv_peptide* match = results.tablePeptide(r.query, r.rank);
    if (r.bold && match != nullptr && match->getPrettyRank() == 1) return true;
  }
  return false;
}

double pv_protein::getRMSDeltas(const pv_parvexresults& results) const {
  double sum = 0.0;
  int count = 0;
  for (int index : display_) {
    const record& r = records_[index];
    if (r.duplicate == DUPE_SAME_QUERY) continue;
    const pv_peptide* match = results.tablePeptide(r.query, r.rank);
    // Matches without a positive calculated mass cannot be expressed in ppm, and a delta of
    // exactly zero is left out of both the sum and the count.
    if (match == nullptr || match->getMrCalc() <= 0 || match->getDelta() == 0) continue;
    // Deltas of 0.003 and 0.004 on a mass of 1000 are 3 and 4 ppm, and the result is the root of
    // 25 / 2, about 3.54.
    const double ppm = match->getDelta() / match->getMrCalc() * 1000000.0;
    sum += ppm * ppm;
    ++count;
  }
  return count == 0 ? 0.0 : std::sqrt(sum / count);
}

std::string pv_protein::getUnmatchedMasses(pv_parvexresfile& file, int precision) const {
  std::string text;
  for (int query = 1; query <= file.getNumQueries(); ++query) {
    // The match test scans the display list for every query, so the cost grows with queries times
    // listed peptides. Before sorting, every query would count as unmatched.
    if (anyMatchToQuery(query)) continue;
    if (!text.empty()) text += ", ";
    text += fixedText(file.getObservedMass(query), precision);
    if (precision <= 0) text += '.';
  }
  return text;
}

}  // namespace halvorn
