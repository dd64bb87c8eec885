/*
 * Builds a results summary from the hit lines of a file's summary section, with a peptide table
 * addressed by query and hit number, the hit standing where other code speaks of rank.
 * Construction sizes the table, turns each hit line and its match lines into a protein record with
 * matches, adds mixtures put together from those proteins, then sorts and reads which queries were
 * used. The records made for match lines are owned here, while the table and the proteins refer to
 * them by pointer or by number. Texts of a match are looked up in the file at each call.
 */
#include "results/pv_proteinsummary.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include "core/pv_number_text.h"

namespace halvorn {
namespace {

using section = pv_parvexresfile::section;

// The format must take exactly one int. hitKey(3) gives "h3" and hitKey(3, "h%d_frame") gives
// "h3_frame"; a key of 64 characters or more would be cut short.
std::string hitKey(int hit, const char* format = "h%d") {
  char key[64];
  std::snprintf(key, sizeof key, format, hit);
  return key;
}

// The companion lines read with a hit's match line: a slot with any of them gets a match of
// its own.
constexpr const char* kLineSuffixes[2] = {"_primary_nl", "_subst"};

// Items of a hit's match line, with the labels of error 10.
constexpr const char* kItemLabels[14] = {
    "missed cle",        "mrCalc",          "delta",      "start",       "end",
    "ions matched",      "peptide string",  "peaks from ions 1",          "var mods string",
    "ions score",        "multiplicity",    "series used", "peaks from ions 2", "peaks from ions 3"};

}  // namespace

// Whatever flags the caller passes, the bold red requirement is cleared and subsets are shown, so
// flags_ can differ from the argument.
pv_proteinsummary::pv_proteinsummary(pv_parvexresfile& file, uint32_t flags, double minProbability,
                                     int maxHitsToReport, const char* unigeneIndexFile, const char* singleHit)
    : pv_parvexresults(file, (flags & ~FLAG_REQUIRE_BOLD_RED) | FLAG_SHOW_SUBSETS, minProbability, maxHitsToReport,
                       unigeneIndexFile, singleHit) {
  if (unsupportedVersion_) return;
  withinMemory([&] { build(singleHit); }, [&] { dropOwn(); });
}

pv_proteinsummary::~pv_proteinsummary() = default;

// The order matters: sizeTable sets numHits_ and the match lines that parsing uses, mixtures look
// up proteins that parsing has made, and sorting comes after both so that mixtures are ranked with
// the rest.
void pv_proteinsummary::build(const char* singleHit) {
  showFirstBelowCutoff_ = true;
  createHitList(1);
  compareByQuery_ = !file_.anyMSMS() && !file_.anySQ() && !file_.anyTag();
  sizeTable();
  // Hit numbers start at 1, so 0 can stand for "load every hit".
  singleHit_ = singleHit == nullptr ? 0 : leadingInt(singleHit);
  for (int hit = 1; hit <= numHits_; ++hit) parseProtein(hit);
  readObservedValues();
  // Only parsing needs the line list; swapping with an empty vector gives its memory back, which
  // clear() need not do.
  std::vector<std::pair<int, int>>().swap(matchLines_);
  if ((flags_ & FLAG_NO_MIXTURES) == 0) addMixtureHits();
  sortByScore();
  readPmfQueries();
}

// The slots without a line of their own carry their query's observed value and charge (read
// when a caller takes hold of one): they are read here once per query, so that a file that
// lacks them is reported while the summary is built, as for the slots with a line.
void pv_proteinsummary::readObservedValues() {
  // loadPepRes sets this flag, so the hits must have been parsed before this call.
  if (!anyEmptySlot_) return;
  for (int q = 1; q <= numQueries_; ++q) {
    file_.getObservedMass(q);
    file_.getObservedCharge(q);
  }
}

// Empties what build filled, swapping so that the capacity is released too. With numHits_ at 0,
// isValidQandP rejects every pair, so no slot is reached through it afterwards.
void pv_proteinsummary::dropOwn() {
  numHits_ = 0;
  std::vector<std::pair<int, int>>().swap(matchLines_);
  std::vector<std::unique_ptr<pv_peptide>>().swap(created_);
  std::vector<int32_t>().swap(pmfQueriesUsed_);
  pmfListPresent_ = false;
  std::unordered_map<int32_t, std::vector<int32_t>>().swap(hitsByQuery_);
  hitsByQueryMade_ = false;
}

// The stated number of hits, cut to the keys of the section (each hit has its own key), and
// the lines "h<hit>_q<query>" (or their companions) that the section really holds: only
// those slots get matches of their own, the others of a parsed hit share one no-match
// record, so the table costs what the file holds and not hits x queries.
void pv_proteinsummary::sizeTable() {
  const int stated = file_.getNumHits(summarySection_);
  const int keys = file_.getNumberOfSectionKeys(summarySection_);
  // A stated 500 hits in a section of 120 keys gives 120, and a negative count gives 0, so a
  // damaged count cannot inflate the table or the parsing loop.
  numHits_ = stated < 0 ? 0 : std::min(stated, keys);
  setSparsePeptideTable(numHits_);
  // The pairs are (hit, query) and must be ordered by hit, because loadPepRes finds the lines of a
  // hit by binary search.
  matchLines_ = file_.getNumberedPairKeys(summarySection_, "h", "_q", numHits_, numQueries_, kLineSuffixes,
                                         sizeof kLineSuffixes / sizeof kLineSuffixes[0]);
}

// The hit number takes the place of the rank in this table, so the highest rank is the number of
// hits.
int pv_proteinsummary::getMaxRankValue() const { return numHits_; }

// Reads "accession,score" from the hit's line and then loads its matches. A missing line, or a
// missing or damaged score, is reported and ends the hit before a protein is made or its slots are
// given a default.
void pv_proteinsummary::parseProtein(int hit) {
  const std::string value = file_.getSectionValueStr(summarySection_, hitKey(hit).c_str());
  if (value.empty()) {
    file_.setError(12, hit);
    return;
  }
  std::string accession;
  std::string score;
  std::string::size_type position = 0;
  if (!pv_parvexresfile::getNextSubStr(value, position, accession, ",", false)) {
    file_.setError(9, "accession", hit);
    return;
  }
  // An empty accession is reported, but the hit is still loaded under that empty name.
  if (accession.empty()) file_.setError(18, hit);
  double scoreValue = 0.0;
  // A score that is not finite or beyond a double ("inf", "1e999") is damaged, as a missing one.
  if (!pv_parvexresfile::getNextSubStr(value, position, score, ",", false) ||
      !leadingFiniteDouble(score.c_str(), scoreValue)) {
    file_.setError(9, "score", hit);
    return;
  }
  // try_emplace leaves an existing record alone: if two hits carry the same accession, the score
  // and summary hit number of the first remain. The false marks the score as read from the file,
  // so sorting the peptides does not replace it.
  if (singleHit_ == 0 || singleHit_ == hit) proteins_.try_emplace(accession, scoreValue, accession, false, hit);
  int frame = file_.getSectionValueInt(summarySection_, hitKey(hit, "h%d_frame").c_str());
  if (frame == -1) frame = 0;
  loadPepRes(hit, accession, frame);
}

// Makes one peptide record from a match line and its companions, and fills in where it lies in the
// protein. A record is made even when the match line is missing or "-1", since a companion line
// alone can bring a slot here; its missed cleavages then stay -1.
pv_peptide* pv_proteinsummary::readMatch(int hit, int query, placement& where) {
  std::string items[14];
  double numbers[14] = {};  // the items mrCalc, delta and ions score
  int missedCleavages = -1;
  const std::string value = hitValue(hit, query, "");
  if (!value.empty() && value != "-1") {
    std::string::size_type position = 0;
    for (int n = 0; n < 14; ++n) {
      // A number that is not finite or beyond a double ("inf", "1e999") is damaged: it and
      // the items after it are read as missing, so it never becomes a score or a mass.
      const bool read = pv_parvexresfile::getNextSubStr(value, position, items[n], ",", false);
      // Only mrCalc, delta and the ions score (items 1, 2 and 9) are checked as doubles. A damaged
      // ions score, for example, clears items 9 to 13 while items 0 to 8 still go into the record.
      if (!read || ((n == 1 || n == 2 || n == 9) && !leadingFiniteDouble(items[n].c_str(), numbers[n]))) {
        file_.setError(10, kItemLabels[n], hit, query);
        for (int rest = n; rest < 14; ++rest) items[rest].clear();
        break;
      }
      if (n == 0) {
        missedCleavages = leadingInt(items[0].c_str());
        // A first item of -1 ends the reading, so that the items after it are not demanded and
        // reported as error 10.
        if (missedCleavages == -1) break;
      }
    }
  }
  auto peptide = std::make_unique<pv_peptide>(
      query, hit, missedCleavages, numbers[1], numbers[2], file_.getObservedMass(query),
      file_.getObservedCharge(query), leadingInt(items[5].c_str()), items[6].c_str(), leadingInt(items[7].c_str()),
      items[8].c_str(), numbers[9], items[11].c_str(), leadingInt(items[12].c_str()), leadingInt(items[13].c_str()));
  peptide->setPrimaryNlStr(hitValue(hit, query, "_primary_nl").c_str());
  const std::string ambiguity = hitValue(hit, query, "_subst");
  if (!ambiguity.empty()) peptide->setAmbiguityString(ambiguity.c_str());
  created_.push_back(std::move(peptide));
  // created_ owns the record. The raw pointer stays valid while created_ grows, because growth
  // moves the unique_ptr and not the peptide.
  pv_peptide* match = created_.back().get();
  where.start = leadingInt(items[3].c_str());
  where.end = leadingInt(items[4].c_str());
  where.multiplicity = leadingInt(items[10].c_str());
  if (match->getAnyMatch()) {
    // The residues are the first and third characters: "K,A" gives 'K' before and 'A' after. A
    // shorter text gives '?' for both.
    const std::string terms = getTerminalResiduesString(query, hit);
    where.before = terms.size() > 2 ? terms[0] : '?';
    where.after = terms.size() > 2 ? terms[2] : '?';
  }
  return match;
}

// Fills the slots of one hit: a default for the whole hit first, then a record of its own for each
// query with a line, which is also added to the protein if it is a real match.
void pv_proteinsummary::loadPepRes(int hit, const std::string& accession, int frame) {
  if (singleHit_ != 0 && hit != singleHit_) {
    // When a single hit is asked for, the other hits keep their place in the table but none of
    // their lines are read.
    setRankDefault(hit, &emptyPeptide_);
    return;
  }
  setRankDefault(hit, sharedNoMatch());
  // The comparison looks at the hit alone, so the 0 in the search pair plays no part and the range
  // covers all lines of the hit.
  const auto lines = std::equal_range(matchLines_.begin(), matchLines_.end(), std::make_pair(hit, 0),
                                      [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
                                        return a.first < b.first;
                                      });
  // With 10 queries and 3 lines, 7 slots stay on the shared no-match record; readObservedValues
  // then has work to do.
  if (lines.second - lines.first < numQueries_) anyEmptySlot_ = true;
  int read = 0;
  for (auto line = lines.first; line != lines.second; ++line) {
    const int q = line->second;
    if (++read % 600 == 0) file_.outputKeepAlive();
    placement where;
    pv_peptide* match = readMatch(hit, q, where);
    // Set before the match test, so that a line without a match still gets its own record in the
    // table.
    setTablePeptide(q, hit, match);
    if (!match->getAnyMatch()) continue;
    addProtein(accession, frame, where.start, where.end, where.multiplicity, q, hit, match->getIonsScore(),
               match->getIonsScore(), where.before, where.after, nullptr, false);
  }
  auto found = proteins_.find(accession);
  // Sorting builds the display list, without which the numbered getters that addMixtureHits uses
  // would find no peptides.
  if (found != proteins_.end()) found->second.sortPeptides(*this);
}

// Makes a protein named "Mixture m" for each mixture with a positive score and at least one
// component, and copies into it the listed matches of its components. The copies keep their query
// and hit numbers, so they still point to the table slots of the component.
void pv_proteinsummary::addMixtureHits() {
  const int keys = file_.getNumberOfSectionKeys(mixtureSection_);
  // Both counts are capped by the number of keys, so a damaged count cannot make the loops run far
  // beyond what the section holds.
  const int mixtures = std::min(file_.getSectionValueInt(mixtureSection_, "num_hits"), keys);
  for (int m = 1; m <= mixtures; ++m) {
    const double score = file_.getSectionValueDouble(mixtureSection_, hitKey(m, "h%d_score").c_str());
    const int components = std::min(file_.getSectionValueInt(mixtureSection_, hitKey(m, "h%d_numprot").c_str()), keys);
    // Written as a negation so that a score that is not a number is skipped too.
    if (!(score > 0) || components < 1) continue;
    const std::string name = "Mixture " + std::to_string(m);
    // Summary hit 0 tells that the record has no hit line of its own.
    pv_protein& mixture = proteins_.try_emplace(name, score, name, false, 0).first->second;
    for (int k = 1; k <= components; ++k) {
      char key[64];
      std::snprintf(key, sizeof key, "h%d_m%d", m, k);
      const pv_protein* component = getProtein(file_.getSectionValueStr(mixtureSection_, key));
      // A component whose accession has no protein is passed over and the others are still added,
      // as happens when only a single hit was loaded.
      if (component == nullptr) continue;
      for (int i = 1; i <= component->getNumPeptides(); ++i) {
        addProtein(name, component->getPeptideFrame(i), component->getPeptideStart(i), component->getPeptideEnd(i),
                   component->getPeptideMultiplicity(i), component->getPeptideQuery(i), component->getPeptideP(i),
                   component->getPeptideIonsScore(i), component->getPeptideIonsScore(i),
                   component->getPeptideResidueBefore(i), component->getPeptideResidueAfter(i), component, false);
      }
    }
    mixture.setIsPMFMixture(true);
  }
}

void pv_proteinsummary::readPmfQueries() {
  const std::string used = file_.getSectionValueStr(pv_parvexresfile::SECTION_HEADER, "pmf_queries_used");
  if (used.empty()) {
    pmfListPresent_ = false;
    // Without a list, every query counts as used; isPmfQueryUsed answers true on the same ground.
    numPmfQueriesUsed_ = numQueries_;
    return;
  }
  pmfListPresent_ = true;
  numPmfQueriesUsed_ = file_.getSectionValueInt(pv_parvexresfile::SECTION_HEADER, "pmf_num_queries_used");
  // One element more than there are queries, so that the 1-based query number is the index.
  pmfQueriesUsed_.assign(static_cast<std::size_t>(numQueries_) + 1, 0);
  std::string item;
  std::string::size_type position = 0;
  while (pv_parvexresfile::getNextSubStr(used, position, item, ",", false)) {
    int query = 0;
    // Items that are not numbers or lie out of range are ignored: with 5 queries, "1,3,9" marks 1
    // and 3. The count above comes from its own header entry and is not adjusted.
    if (std::sscanf(item.c_str(), "%d", &query) == 1 && query >= 0 && query <= numQueries_) {
      pmfQueriesUsed_[query] = 1;
    }
  }
}

int pv_proteinsummary::getNumPmfQueriesUsed() const { return numPmfQueriesUsed_; }

bool pv_proteinsummary::isPmfQueryUsed(int query) const {
  if (!pmfListPresent_) return true;
  return query >= 1 && query <= numQueries_ && pmfQueriesUsed_[query] == 1;
}

// --- peptides

bool pv_proteinsummary::isValidQandP(int query, int hit) const {
  return query >= 1 && query <= numQueries_ && hit >= 1 && hit <= numHits_ && tableEntry(query, hit) != nullptr;
}

bool pv_proteinsummary::getPeptide(int query, int hit, pv_peptide*& peptide) const {
  return tablePeptideOrError(query, hit, peptide, "pv_proteinsummary::getPeptide");
}

pv_peptide pv_proteinsummary::getPeptide(int query, int hit) const { return copyOfPeptide(query, hit); }

int pv_proteinsummary::getProteinScoreCutoff(double oneInX) const { return getProteinThreshold(oneInX); }

// Lists the ranked hits that match this query with the same peptide as the given slot. The first
// call gathers the hits of each query into hitsByQuery_, and later calls reuse it, so it relies on
// the hit list staying unchanged.
std::string pv_proteinsummary::getProteinsWithThisPepMatch(int query, int hit, bool quoted) {
  pv_peptide* reference = nullptr;
  if (!getPeptide(query, hit, reference)) return std::string();
  if (!hitsByQueryMade_) {
    for (int c = 1; c <= getNumberOfHits(); ++c) {
      const pv_protein* protein = getHit(c);
      for (int i = 1; i <= protein->getNumPeptides(); ++i) {
        std::vector<int32_t>& hits = hitsByQuery_[protein->getPeptideQuery(i)];
        // Hits are visited in rising order, so comparing with the last entry is enough to list a
        // hit once, even if several of its peptides come from the same query.
        if (hits.empty() || hits.back() != c) hits.push_back(c);
      }
    }
    hitsByQueryMade_ = true;
  }
  const auto listing = hitsByQuery_.find(query);
  if (listing == hitsByQuery_.end()) return std::string();
  std::string text;
  for (const int32_t c : listing->second) {
    const pv_protein* protein = getHit(c);
    // The hit's own match sits in the slot of the summary hit it was read from.
    const pv_peptide* own = tablePeptide(query, protein->getProteinSummaryHit());
    if (own == nullptr || !own->isSamePeptideStr(reference, true)) continue;
    // The number is the position in the ranked list, not the summary hit. Hit 2 gives 2:"ACC" and
    // one space when quoted, or 2:ACC and two spaces when not.
    text += std::to_string(c) + ":";
    text += quoted ? "\"" + protein->getAccession() + "\" " : protein->getAccession() + "  ";
  }
  return text;
}

// --- texts of a match

std::string pv_proteinsummary::hitValue(int hit, int query, const char* suffix) const {
  // Takes the hit before the query, the reverse of the public getters below. Hit 2, query 5 and
  // "_subst" read the key "h2_q5_subst".
  char key[96];
  std::snprintf(key, sizeof key, "h%d_q%d%s", hit, query, suffix);
  return file_.getSectionValueStr(summarySection_, key);
}

std::string pv_proteinsummary::getErrTolModString(int q, int h) { return hitValue(h, q, "_et_mods"); }
std::string pv_proteinsummary::getErrTolModMasterString(int q, int h) { return hitValue(h, q, "_et_mods_master"); }
std::string pv_proteinsummary::getErrTolModSlaveString(int q, int h) { return hitValue(h, q, "_et_mods_slave"); }
std::string pv_proteinsummary::getErrTolModPepString(int q, int h) { return hitValue(h, q, "_et_mods_pep"); }
std::string pv_proteinsummary::getErrTolModReqPepString(int q, int h) { return hitValue(h, q, "_et_mods_reqpep"); }
std::string pv_proteinsummary::getTagString(int q, int h) { return hitValue(h, q, "_tag"); }
std::string pv_proteinsummary::getTerminalResiduesString(int q, int h) { return hitValue(h, q, "_terms"); }
std::string pv_proteinsummary::getComponentString(int, int) { return std::string(); }

int pv_proteinsummary::deltaRange(int query, int hit, bool end) {
  return deltaRangeField(hitValue(hit, query, "_drange"), end);
}

int pv_proteinsummary::getTagDeltaRangeStart(int query, int hit) { return deltaRange(query, hit, false); }
int pv_proteinsummary::getTagDeltaRangeEnd(int query, int hit) { return deltaRange(query, hit, true); }

// --- decoy counts

int32_t pv_proteinsummary::hitsAboveThreshold(uint32_t flags, double oneInX) const {
  pv_proteinsummary side(file_, flags, 0, 200, nullptr, nullptr);
  const int threshold = getProteinThreshold(oneInX);
  int32_t taken = 0;
  while (taken < side.getNumberOfHits() && side.getHit(taken + 1)->getScore() > threshold) ++taken;
  return taken;
}

// Values below 10 are raised first, so 5 and 10 share one cached result. Only the last value is
// remembered; another one builds both side summaries again.
void pv_proteinsummary::calculateDecoyStats(double oneInX) {
  if (oneInX < 10) oneInX = 10;
  if (decoyStatsComputed_ && decoyStatsOneInX_ == oneInX) return;
  // -1 stands for a count that was not made. The homology counts keep it here, and so do the
  // identity counts when the file has MS/MS, SQ or tag data.
  hitsAboveIdentity_ = -1;
  decoyHitsAboveIdentity_ = -1;
  hitsAboveHomology_ = -1;
  decoyHitsAboveHomology_ = -1;
  if (!file_.anyMSMS() && !file_.anySQ() && !file_.anyTag()) {
    try {
      hitsAboveIdentity_ = hitsAboveThreshold(flags_ & ~FLAG_DECOY, oneInX);
      decoyHitsAboveIdentity_ = hitsAboveThreshold(flags_ | FLAG_DECOY, oneInX);
    } catch (const std::bad_alloc&) {
      // The first count may have succeeded before memory ran out in the second; both are reset so
      // that a target count never stands without its decoy count.
      hitsAboveIdentity_ = decoyHitsAboveIdentity_ = -1;
      file_.setError(1, 0);
    }
  }
  decoyStatsComputed_ = true;
  decoyStatsOneInX_ = oneInX;
}

}  // namespace halvorn
