/*
 * Loads the ranked peptide matches of a search results file into a table by query and rank and
 * feeds them into the protein list. The constructor picks an error-tolerant mode and runs build,
 * where loadPepRes parses a line per query and rank and passes its protein entries to
 * loadIntoProteins. In merged mode (8) the matches are loaded without proteins first; mergeQuery
 * then sorts them, records their origin in srcRanks_ and adds the proteins. The companion text
 * getters go back through srcRanks_ to the original key in the file, and the decoy counts compare
 * rank 1 scores with thresholds.
 */
#include "results/pv_peptidesummary.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/pv_fileutilities.h"
#include "core/pv_number_text.h"
#include "results/pv_searchparams.h"

namespace halvorn {
namespace {

using section = pv_parvexresfile::section;

constexpr int kStandardRanks = 10;
constexpr const char* kNoProteinAccession = "you_wont_find_me";

// "q%d_p%d" with the query and rank, followed by the suffix, in a buffer of its own.
struct line_key {
  char text[64];
  line_key(int query, int rank, const char* suffix = "") {
    char* at = text;
    *at++ = 'q';
    // An int takes at most 11 characters, so the query ends by offset 12 and the rank by offset
    // 25, within the limits given here. A suffix too long for the rest is cut, leaving room for
    // the terminator.
    at = std::to_chars(at, text + 16, query).ptr;
    *at++ = '_';
    *at++ = 'p';
    at = std::to_chars(at, text + 32, rank).ptr;
    const std::size_t length = ::strnlen(suffix, static_cast<std::size_t>(text + sizeof text - 1 - at));
    std::memcpy(at, suffix, length);
    at[length] = '\0';
  }
};

// A match line's companion keys that loading reads with it.
constexpr const char* kCompanionSuffixes[4] = {"_primary_nl", "_subst", "_comp", "_terms"};

// Source codes of the merged source-rank table.
uint8_t sourceCode(section s) {
  switch (s) {
    case pv_parvexresfile::SECTION_DECOY_PEPTIDES:
      return 2;
    case pv_parvexresfile::SECTION_ET_PEPTIDES:
      return 3;
    default:
      return 1;
  }
}

section sectionOfCode(int code) {
  switch (code) {
    case 2:
      return pv_parvexresfile::SECTION_DECOY_PEPTIDES;
    case 3:
      return pv_parvexresfile::SECTION_ET_PEPTIDES;
    default:
      return pv_parvexresfile::SECTION_PEPTIDES;
  }
}

// The fields of a peptide line before the protein list, with the labels of error 7.
constexpr const char* kFieldLabels[11] = {"miss cleavages", "mr calc",     "delta",          "ions matched",
                                          "ions1",          "peaks used from ions1",       "var mods string",
                                          "ions score",     "series used", "peaks from ions 2", "peaks from ions 3"};

}  // namespace

pv_peptidesummary::pv_peptidesummary(pv_parvexresfile& file, uint32_t flags, double minProbability,
                                     int maxHitsToReport, const char* unigeneIndexFile, double minIonsScore,
                                     int minPepLenInPepSummary, const char* singleHit)
    : pv_parvexresults(file, flags, minProbability, maxHitsToReport, unigeneIndexFile, singleHit),
      minIonsScore_(minIonsScore) {
  // Mode 1 is a search with accessions given, judged against a parent search; 8 merges standard
  // and error-tolerant matches; 4 judges matches against rank 1 of their own query; 2 applies no
  // such test.
  if (file_.isErrorTolerant()) {
    if (!file_.params().getACCESSION().empty()) {
      errorTolerantMode_ = 1;
    } else if (flags & FLAG_MERGED_ERROR_TOLERANT) {
      errorTolerantMode_ = 8;
    } else if (flags & FLAG_ERROR_TOLERANT) {
      errorTolerantMode_ = 4;
    } else {
      errorTolerantMode_ = 2;
    }
  }
  minPepLen_ = minPepLenInPepSummary;
  setNoMatchesErrorTolerant(errorTolerantMode_ == 1 || errorTolerantMode_ == 4);
  withinMemory([&] { build(); }, [&] { dropOwn(); });
}

// The parent summary refers to the parent file, so it has to go first.
void pv_peptidesummary::dropOwn() {
  std::vector<uint8_t>().swap(srcRanks_);
  parentSummary_.reset();
  parentFile_.reset();
  peptides_.clear();
}

void pv_peptidesummary::build() {
  // Needed before the first load, because checkErrorTolerantStatus compares error-tolerant matches
  // with this threshold.
  if (errorTolerantMode_ == 8) mergedIdentityThreshold_ = getAvePeptideIdentityThreshold(1 / getProbabilityThreshold());
  const std::size_t queries = static_cast<std::size_t>(numQueries_ < 0 ? 0 : numQueries_);
  setPeptideTableSize((static_cast<std::size_t>(getMaxRankValue()) + 1) * (queries + 1), getMaxRankValue());
  // Queries and ranks count from 1, so both dimensions have a spare entry. With n queries the
  // highest index is 20 * n + n, which stays below 21 * (n + 1).
  if (errorTolerantMode_ == 8) srcRanks_.assign(21 * (queries + 1), 0);

  deferProteinMatches(true);
  for (int q = 1; q <= numQueries_; ++q) {
    if (q % 100 == 0) file_.outputKeepAlive();
    double minScore = minIonsScore_;
    // A minimum between 0 and 1 is a probability, turned into a score for the query: 0.05 asks for
    // the identity threshold at 1 in 20.
    if (minScore > 0 && minScore < 1) minScore = getPeptideIdentityThreshold(q, truncateToInt(1 / minScore));
    for (int i = 1; i <= getMaxRankValue(); ++i) {
      // In merged mode ranks 11 to 20 first hold the error-tolerant matches, so table rank 13 is
      // read from rank 3 of that section. Proteins wait for mergeQuery, because the final rank is
      // not known yet.
      const bool standard = i <= kStandardRanks;
      const section s = standard ? peptidesSection_ : pv_parvexresfile::SECTION_ET_PEPTIDES;
      setTablePeptide(q, i,
                      loadPepRes(s, q, standard ? i : i - kStandardRanks, minScore, errorTolerantMode_ != 8, s, true));
    }
    if (errorTolerantMode_ == 8) mergeQuery(q, minScore);
    setPrettyRanks(q);
  }
  deferProteinMatches(false);
  loaded_ = true;
  createHitList(numQueries_ == 1 && file_.anyTag() ? 2 : 0);
  sortByScore();
}

pv_peptidesummary::~pv_peptidesummary() {
  parentSummary_.reset();
  parentFile_.reset();
}

int pv_peptidesummary::getMaxRankValue() const { return errorTolerantMode_ == 8 ? 2 * kStandardRanks : kStandardRanks; }

bool pv_peptidesummary::isValidQandP(int query, int rank) const { return tableEntry(query, rank) != nullptr; }

bool pv_peptidesummary::getPeptide(int query, int rank, pv_peptide*& peptide) const {
  return tablePeptideOrError(query, rank, peptide, "pv_peptidesummary::getPeptide");
}

pv_peptide pv_peptidesummary::getPeptide(int query, int rank) const { return copyOfPeptide(query, rank); }

int pv_peptidesummary::getProteinScoreCutoff(double oneInX) const { return getAvePeptideIdentityThreshold(oneInX); }

// --- loading

template <typename... Args>
pv_peptide* pv_peptidesummary::makePeptide(bool pooled, Args&&... args) {
  // A pooled match and its texts live until the pool is cleared; otherwise the caller owns the
  // match and must delete it, as countSide does through a unique_ptr.
  return pooled ? peptides_.make(std::forward<Args>(args)...) : new pv_peptide(std::forward<Args>(args)...);
}

// Reads one match line and builds the match from it. A missing or damaged line gives a no-match
// record, and damage is also reported as error 7. Proteins are added only on request, continuing
// in the line where the field loop stopped.
pv_peptide* pv_peptidesummary::loadPepRes(section s, int query, int rank, double minScore, bool loadProteins,
                                          section proteinSection, bool pooled) {
  if (query != observedQuery_) {
    observedQuery_ = query;
    observedMass_ = file_.getObservedMass(query);
    observedCharge_ = file_.getObservedCharge(query);
  }
  const double observed = observedMass_;
  const int charge = observedCharge_;
  const bool errorTolerant = errorTolerantMode_ == 1 || errorTolerantMode_ == 4 ||
                             (errorTolerantMode_ == 8 && s == pv_parvexresfile::SECTION_ET_PEPTIDES);
  auto noMatch = [&]() {
    pv_peptide* peptide = makePeptide(pooled, query, rank, -1, 0, 0, observed, charge, 0, "", 0, "", 0, "", 0, 0);
    peptide->setIsFromErrorTolerant(errorTolerant);
    return peptide;
  };
  std::string& line = buffers_.line;
  std::string* companions = buffers_.companions;
  file_.getMatchLineValuesInto(s, query, rank, kStandardRanks, line, kCompanionSuffixes, companions, 4);
  // A rank without a match costs nothing in the table: it shares the no-match record, except
  // when merging, which gives every loaded match a rank of its own.
  if (line.empty() || line == "-1") return pooled && errorTolerantMode_ != 8 ? sharedNoMatch() : noMatch();
  std::string* fields = buffers_.fields;
  std::string::size_type position = 0;
  // The first ten fields end at a comma and the last at the semicolon, which leaves position at
  // the first protein entry.
  for (int f = 0; f < 11; ++f) {
    if (!pv_parvexresfile::getNextSubStr(line, position, fields[f], f < 10 ? "," : ";", false)) {
      file_.setError(7, kFieldLabels[f], query, rank);
      return noMatch();
    }
  }
  // A number of the line that is not finite or beyond a double ("inf", "1e999") is damaged: the
  // line is read as one whose field is missing, never as a score or a mass.
  double numbers[3] = {0.0, 0.0, 0.0};  // mr calc, delta, ions score
  constexpr int kNumberFields[3] = {1, 2, 7};
  for (int n = 0; n < 3; ++n) {
    if (!leadingFiniteDouble(fields[kNumberFields[n]].c_str(), numbers[n])) {
      file_.setError(7, kFieldLabels[kNumberFields[n]], query, rank);
      return noMatch();
    }
  }
  const double score = numbers[2];
  const bool passed = checkErrorTolerantStatus(query, rank, score, errorTolerant);
  // Merged mode replaces a failed match by a no-match record; in the other modes it stays in the
  // table but is kept out of the proteins below.
  if (!passed && errorTolerantMode_ == 8) return noMatch();
  pv_peptide* peptide =
      makePeptide(pooled, query, rank, leadingInt(fields[0].c_str()), numbers[0],
                  numbers[1], observed, charge, leadingInt(fields[3].c_str()), fields[4].c_str(),
                  leadingInt(fields[5].c_str()), fields[6].c_str(), score, fields[8].c_str(),
                  leadingInt(fields[9].c_str()), leadingInt(fields[10].c_str()));
  peptide->setPrimaryNlStr(companions[0].c_str());
  if (!companions[1].empty()) peptide->setAmbiguityString(companions[1].c_str());
  peptide->setComponentStr(companions[2].c_str());
  peptide->setIsFromErrorTolerant(errorTolerant);
  // The comparison is strict: a score equal to the minimum adds no proteins. The terms already
  // read belong to section s, so for another protein section null is passed and they are read from
  // there.
  if (score > minScore && passed && loadProteins) {
    loadIntoProteins(proteinSection, line, position, query, rank, rank, score,
                     proteinSection == s ? &companions[3] : nullptr);
  }
  return peptide;
}

// Walks the protein entries of a match line and adds the match to their proteins. keyRank is the
// rank in the file and proteinRank the one in the table; a merge can make them differ. An empty
// givenLine, as mergeQuery passes, means the line is read again and the walk starts behind its
// first semicolon.
void pv_peptidesummary::loadIntoProteins(section s, const std::string& givenLine, std::string::size_type position,
                                         int query, int keyRank, int proteinRank, double ionsScore,
                                         const std::string* givenTerms) {
  const std::string* given = &givenLine;
  if (givenLine.empty()) {
    std::string& reread = buffers_.reread;
    file_.getMatchLineValuesInto(s, query, keyRank, kStandardRanks, reread, kCompanionSuffixes, buffers_.companions,
                                 4);
    if (reread.empty() || reread == "-1") return;
    position = reread.find(';');
    if (position == std::string::npos) return;
    ++position;
    given = &reread;
    if (givenTerms == nullptr) givenTerms = &buffers_.companions[3];
  }
  const std::string& line = *given;
  if (givenTerms == nullptr) {
    file_.getSectionValueInto(s, line_key(query, keyRank, "_terms").text, buffers_.terms);
    givenTerms = &buffers_.terms;
  }
  const std::string& terms = *givenTerms;
  const bool errorTolerant = errorTolerantMode_ == 8 && s == pv_parvexresfile::SECTION_ET_PEPTIDES;
  std::string::size_type termsPosition = 0;
  std::string& accession = buffers_.accession;
  std::string& item = buffers_.item;
  std::string& field = buffers_.field;
  while (position != std::string::npos && position < line.size() &&
         pv_parvexresfile::getNextSubStr(line, position, accession, ":", true)) {
    prefetchProtein(accession);
    // Taken before an entry can be skipped, so that the n-th terms item stays with the n-th
    // protein. An item such as K,A gives K before and A after; one shorter than three characters
    // leaves both as question marks.
    pv_parvexresfile::getNextSubStr(terms, termsPosition, item, ":", false);
    char before = '?';
    char after = '?';
    if (item.size() > 2) {
      before = item[0];
      after = item[2];
    } else if (!terms.empty()) {
      file_.setError(29, terms.c_str());
    }
    if (accession.empty()) file_.setError(17, query, keyRank);
    int numbers[4] = {0, 0, 0, 0};
    static constexpr const char* kLabels[4] = {"frame", "start", "end", "multiplicity"};
    bool complete = true;
    // An entry ACC:0:12:20:1 gives frame 0, start 12, end 20 and multiplicity 1. An entry cut
    // short is reported as error 8 and adds no match.
    for (int n = 0; n < 4 && complete; ++n) {
      complete = pv_parvexresfile::getNextSubStr(line, position, field, n < 3 ? ":" : ",", false);
      if (!complete) {
        file_.setError(8, kLabels[n], accession.c_str(), query, keyRank);
        break;
      }
      numbers[n] = leadingInt(field.c_str());
    }
    if (!complete) continue;
    const double corrected = getIonsScoreCorrected(ionsScore, numbers[3]);
    if (!singleHit_.empty() && singleHit_ != accession) continue;
    addMatchToProteins(accession, numbers[0], numbers[1], numbers[2], numbers[3], query, proteinRank, corrected,
                       ionsScore, before, after, errorTolerant);
  }
}

// Without a cluster the accession itself becomes the protein. Otherwise it is added first as a
// component, and the match then goes to the clusters found for it, numbered from 1 until an empty
// name comes back, with the component passed along. Marking the cluster relies on addProtein
// having entered it in proteins_ under that name.
void pv_peptidesummary::addMatchToProteins(const std::string& accession, int frame, int32_t start, int32_t end,
                                           int32_t multiplicity, int query, int rank, double corrected,
                                           double ionsScore, char before, char after, bool fromErrorTolerant) {
  std::string cluster = unigene_ ? unigene_->getUnigeneForAccession(accession, 1) : std::string();
  if (cluster.empty()) {
    addProtein(accession, frame, start, end, multiplicity, query, rank, corrected, ionsScore, before, after, nullptr,
               fromErrorTolerant);
    return;
  }
  const pv_protein* component = addComponentProtein(accession, frame, start, end, multiplicity, query, rank, corrected,
                                                    ionsScore, before, after, nullptr, fromErrorTolerant);
  for (int n = 2; !cluster.empty(); ++n) {
    addProtein(cluster, frame, start, end, multiplicity, query, rank, corrected, ionsScore, before, after, component,
               fromErrorTolerant);
    proteins_.find(cluster)->second.setIsUnigeneEntry();
    cluster = unigene_->getUnigeneForAccession(accession, n);
  }
}

// Equal scores share a pretty rank: scores 50, 50, 30, 0 give ranks 2 to 4 the values 1, 3 and 4.
// A score of 0 takes its own rank even next to another 0, and a null entry leaves the running
// value alone.
void pv_peptidesummary::setPrettyRanks(int query) {
  int running = 1;
  for (int r = 2; r <= getMaxRankValue(); ++r) {
    pv_peptide* peptide = tableEntry(query, r);
    const pv_peptide* previous = tableEntry(query, r - 1);
    if (peptide == nullptr) continue;
    if (peptide->getIonsScore() == 0 || (previous != nullptr && peptide->getIonsScore() < previous->getIonsScore())) {
      running = r;
    }
    // The shared no-match record stands for no-match ranks, whose pretty rank is their rank.
    if (peptide != sharedNoMatch()) peptide->setPrettyRank(running);
  }
}

// Gives the matches of a query their final ranks by falling score: standard scores 40 and 20 with
// an error-tolerant 60 become 60, 40, 20. Equal scores go by file rank, with rank 0 last, and then
// standard before error-tolerant, because the sort is stable and the table held them in that
// order.
void pv_peptidesummary::mergeQuery(int query, double minScore) {
  std::vector<pv_peptide*> merged;
  for (int r = 1; r <= getMaxRankValue(); ++r) merged.push_back(tableEntry(query, r));
  std::stable_sort(merged.begin(), merged.end(), [](const pv_peptide* a, const pv_peptide* b) {
    if (a->getIonsScore() != b->getIonsScore()) return a->getIonsScore() > b->getIonsScore();
    if ((a->getRank() == 0) != (b->getRank() == 0)) return a->getRank() != 0;
    return a->getRank() < b->getRank();
  });
  for (int j = 1; j <= static_cast<int>(merged.size()); ++j) {
    pv_peptide* peptide = merged[j - 1];
    const section source =
        peptide->getIsFromErrorTolerant() ? pv_parvexresfile::SECTION_ET_PEPTIDES : pv_parvexresfile::SECTION_PEPTIDES;
    // Read before setRank overwrites it; it is the key under which the line is found again below.
    const int sourceRank = peptide->getRank();
    setSrcRank(query, j, sourceRank, source);
    peptide->setRank(j);
    setTablePeptide(query, j, peptide);
    if (peptide->getAnyMatch() && peptide->getIonsScore() > minScore) {
      loadIntoProteins(source, std::string(), 0, query, sourceRank, j, peptide->getIonsScore());
    }
  }
}

// --- error-tolerant checks

// The parent search's results file: its name joined to this file's folder two levels up when
// that file exists, else the name itself. Taken from the search form, so it is opened only
// when it resolves inside that folder (the working folder when this file has none); "" else.
std::string pv_peptidesummary::parentPath() const {
  const std::string name = file_.params().getErrTolParentFilename();
  if (name.empty()) return std::string();
  const std::string folder = pv_fileutilities::stripLastFolder(pv_fileutilities::stripLastFolder(file_.getFileName()));
  std::string path = name;
  if (!folder.empty() && pv_fileutilities::doesFileExist((folder + "/" + name).c_str())) path = folder + "/" + name;
  // realpath resolves links and parent steps and gives null for a path that does not exist, which
  // then counts as outside.
  char* resolvedFolder = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
  char* resolvedPath = ::realpath(path.c_str(), nullptr);
  bool inside = false;
  if (resolvedFolder != nullptr && resolvedPath != nullptr) {
    std::string base = resolvedFolder;
    // The closing slash keeps a folder /data from matching /database/x.
    if (base.empty() || base.back() != '/') base += '/';
    inside = std::strncmp(resolvedPath, base.c_str(), base.size()) == 0;
  }
  std::free(resolvedFolder);
  std::free(resolvedPath);
  return inside ? path : std::string();
}

// Opens the parent search for comparison. The flag passed makes the parent's own error-tolerant
// checks succeed at once, so it does not open a parent in turn, and the single-hit accession
// filters out proteins of other names. A failure sets parentMissing_, which stops further
// attempts.
void pv_peptidesummary::openParent() {
  const std::string path = parentPath();
  if (!path.empty()) {
    parentFile_ = std::make_unique<pv_parvexresfile>(path.c_str(), 0, "<!-- %d seconds -->\n");
    if (parentFile_->isValid()) {
      parentSummary_ = std::make_unique<pv_peptidesummary>(*parentFile_, FLAG_SHOW_ALL_ERROR_TOLERANT, 0, 1, nullptr,
                                                           0, 0, kNoProteinAccession);
      return;
    }
    parentFile_.reset();
  }
  parentMissing_ = true;
  file_.setError(16, file_.params().getErrTolParentFilename().c_str());
}

// Decides whether an error-tolerant match counts. Mode 4 asks for at least the score of rank 1 of
// the same query, which build loads before the higher ranks. Mode 8 asks for more than that score
// and for the merged threshold: with rank 1 at 45 and a threshold of 38, 45 fails and 46 passes.
bool pv_peptidesummary::checkErrorTolerantStatus(int query, int, double score, bool errorTolerant) {
  if (!errorTolerant || (flags_ & FLAG_SHOW_ALL_ERROR_TOLERANT)) return true;
  if (errorTolerantMode_ == 1 && !parentFile_ && !parentMissing_) openParent();
  double threshold = 0;
  const pv_peptide* comparison = nullptr;
  if (errorTolerantMode_ == 4 || errorTolerantMode_ == 8) {
    threshold = errorTolerantMode_ == 8 ? mergedIdentityThreshold_ : 0;
    comparison = tablePeptide(query, 1);
  } else if (!parentMissing_) {
    // Reached in mode 1 only. A minimum of 0 or less means the identity threshold at 1 in 20, one
    // below 1 is a probability, and a larger one is the score itself. With the parent missing, the
    // threshold stays 0 and no comparison is made.
    threshold = minIonsScore_;
    if (threshold <= 0) {
      threshold = getPeptideIdentityThreshold(query, 20);
    } else if (threshold < 1) {
      threshold = getPeptideIdentityThreshold(query, truncateToInt(1 / threshold));
    }
    if (parentSummary_) comparison = parentSummary_->tablePeptide(query, 1);
  }
  if (comparison != nullptr) {
    if (score < comparison->getIonsScore()) return false;
    if (errorTolerantMode_ == 8 && score == comparison->getIonsScore()) return false;
  }
  return score >= threshold;
}

// --- source ranks and companion texts

void pv_peptidesummary::setSrcRank(int query, int mergedRank, int sourceRank, section s) {
  if (errorTolerantMode_ != 8) return;
  if (query < 1 || query > numQueries_ || mergedRank < 1 || mergedRank > getMaxRankValue()) {
    file_.setError(6, query, mergedRank, "pv_peptidesummary::setSrcRank");
    return;
  }
  // With 100 queries, rank 2 of query 5 is at 2 * 100 + 5 = 205. The section code goes into the
  // high four bits and the source rank, at most 10, into the low four: error-tolerant rank 3
  // becomes 3 * 16 + 3 = 51.
  const std::size_t at = static_cast<std::size_t>(mergedRank) * numQueries_ + query;
  srcRanks_[at] = static_cast<uint8_t>((sourceCode(s) << 4) | (sourceRank & 0x0F));
}

int pv_peptidesummary::getSrcRank(int query, int rank) {
  if (errorTolerantMode_ != 8 || !loaded_) return rank;
  if (query < 1 || query > numQueries_ || rank < 1 || rank > getMaxRankValue()) {
    file_.setError(6, query, rank, "pv_peptidesummary::getSrcRank");
    return 0;
  }
  return srcRanks_[static_cast<std::size_t>(rank) * numQueries_ + query] & 0x0F;
}

pv_parvexresfile::section pv_peptidesummary::getSrcSection(int query, int rank) {
  if (errorTolerantMode_ != 8 || !loaded_) return peptidesSection_;
  if (query < 1 || query > numQueries_ || rank < 1 || rank > getMaxRankValue()) {
    file_.setError(6, query, rank, "pv_peptidesummary::getSrcSection");
    return peptidesSection_;
  }
  return sectionOfCode(srcRanks_[static_cast<std::size_t>(rank) * numQueries_ + query] >> 4);
}

// The key uses the source rank, not the table rank: if rank 1 of query 7 came from error-tolerant
// rank 3, the suffix _tag reads q7_p3_tag in the error-tolerant section.
std::string pv_peptidesummary::companion(const char* suffix, int query, int rank) {
  const section s = getSrcSection(query, rank);
  return file_.getSectionValueStr(s, line_key(query, getSrcRank(query, rank), suffix).text);
}

std::string pv_peptidesummary::getErrTolModString(int q, int r) { return companion("_et_mods", q, r); }
std::string pv_peptidesummary::getErrTolModMasterString(int q, int r) { return companion("_et_mods_master", q, r); }
std::string pv_peptidesummary::getErrTolModSlaveString(int q, int r) { return companion("_et_mods_slave", q, r); }
std::string pv_peptidesummary::getErrTolModPepString(int q, int r) { return companion("_et_mods_pep", q, r); }
std::string pv_peptidesummary::getErrTolModReqPepString(int q, int r) { return companion("_et_mods_reqpep", q, r); }
std::string pv_peptidesummary::getTagString(int q, int r) { return companion("_tag", q, r); }
std::string pv_peptidesummary::getTerminalResiduesString(int q, int r) { return companion("_terms", q, r); }
std::string pv_peptidesummary::getComponentString(int q, int r) { return companion("_comp", q, r); }

int pv_peptidesummary::deltaRange(int query, int rank, bool end) {
  return deltaRangeField(companion("_drange", query, rank), end);
}

int pv_peptidesummary::getTagDeltaRangeStart(int query, int rank) { return deltaRange(query, rank, false); }
int pv_peptidesummary::getTagDeltaRangeEnd(int query, int rank) { return deltaRange(query, rank, true); }

std::string pv_peptidesummary::getProteinsWithThisPepMatch(int query, int rank, bool quoted) {
  const pv_peptide* peptide = tablePeptide(query, rank);
  if (peptide == nullptr) return std::string();
  std::string text;
  for (int i = 1; i <= peptide->getNumProteins(); ++i) {
    const pv_protein* protein = peptide->getProtein(i);
    text += std::to_string(protein->getHitNumber()) + ":";
    text += quoted ? "\"" + protein->getAccession() + "\" " : protein->getAccession() + "  ";
  }
  return text;
}

// --- decoy counts

void pv_peptidesummary::countSide(bool decoy, double oneInX, int32_t& identity, int32_t& homology) {
  const bool own = decoy == ((flags_ & FLAG_DECOY) != 0);
  const section peptides = decoy ? pv_parvexresfile::SECTION_DECOY_PEPTIDES : pv_parvexresfile::SECTION_PEPTIDES;
  const section summary = decoy ? pv_parvexresfile::SECTION_DECOY_SUMMARY : pv_parvexresfile::SECTION_SUMMARY;
  identity = 0;
  homology = 0;
  for (int q = 1; q <= numQueries_; ++q) {
    std::unique_ptr<pv_peptide> loaded;
    const pv_peptide* peptide = own ? tablePeptide(q, 1) : nullptr;
    if (!own) {
      // Proteins are not loaded here, so the minimum score passed has no effect.
      loaded.reset(loadPepRes(peptides, q, 1, 10000, false, peptides, false));
      peptide = loaded.get();
    }
    if (peptide == nullptr) continue;
    const double score = peptide->getIonsScore();
    // Reaching identity counts as homology too: with thresholds of 40 and 30, a score of 45 counts
    // for both and 35 for homology alone. A homology threshold of 0 or less adds nothing.
    if (score >= getPepIdentThreshProtected(q, oneInX, summary, nullptr)) {
      ++identity;
      ++homology;
      continue;
    }
    const int h = getHomologyThreshProtected(q, oneInX, summary, 1);
    if (h > 0 && h <= score) ++homology;
  }
}

// Keeps the counts of the last oneInX only. Values below 10 are treated as 10, so a call with 5
// after one with 10 reuses the counts.
void pv_peptidesummary::calculateDecoyStats(double oneInX) {
  if (oneInX < 10) oneInX = 10;
  if (decoyStatsComputed_ && decoyStatsOneInX_ == oneInX) return;
  countSide(false, oneInX, hitsAboveIdentity_, hitsAboveHomology_);
  countSide(true, oneInX, decoyHitsAboveIdentity_, decoyHitsAboveHomology_);
  decoyStatsComputed_ = true;
  decoyStatsOneInX_ = oneInX;
}

}  // namespace halvorn
