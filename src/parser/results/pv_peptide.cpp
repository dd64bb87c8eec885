/*
 * Holds one peptide match of a query: its numbers, three texts and links to proteins. The
 * sequence, modification and series texts lie end to end in one block, and each is found by the
 * lengths before it. The block is either owned by the match or taken from a pool, and ownsTexts_
 * records which. Less common data sits in a separately allocated extras object that is created on
 * first use.
 */
#include "results/pv_peptide.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/pv_number_text.h"
#include "results/pv_peptide_pool.h"

namespace halvorn {
namespace {

std::string textOf(const char* text) { return text == nullptr ? std::string() : std::string(text); }

// A text given to a match, no longer than its 32-bit length fields can hold.
std::string_view viewOf(const char* text) {
  if (text == nullptr) return std::string_view();
  const std::string_view view(text);
  return view.substr(0, std::min<std::size_t>(view.size(), UINT32_MAX));
}

std::unique_ptr<std::string> copyOf(const std::unique_ptr<std::string>& text) {
  return text ? std::make_unique<std::string>(*text) : nullptr;
}

bool isDelimiter(char c) { return c == ' ' || c == '\t' || c == ','; }

}  // namespace

pv_peptide::pv_peptide() = default;

// The experimental mass is derived as mrCalc + delta, and the pretty rank starts out equal to the
// rank. Texts placed in textsFrom are not freed by the match, so the pool must outlive it.
pv_peptide::pv_peptide(int query, int rank, int missedCleavages, double mrCalc, double delta, double observed,
                       int charge, int numIonsMatched, const char* peptideStr, int peaksUsedFromIons1,
                       const char* varModsStr, double ionsScore, const char* seriesUsedStr, int peaksUsedFromIons2,
                       int peaksUsedFromIons3, pv_peptide_pool* textsFrom)
    : mrCalc_(mrCalc),
      delta_(delta),
      observed_(observed),
      mrExperimental_(mrCalc + delta),
      ionsScore_(ionsScore),
      query_(query),
      rank_(rank),
      prettyRank_(rank),
      missedCleavages_(missedCleavages),
      charge_(charge),
      numIonsMatched_(numIonsMatched),
      peaksUsedFromIons1_(peaksUsedFromIons1),
      peaksUsedFromIons2_(peaksUsedFromIons2),
      peaksUsedFromIons3_(peaksUsedFromIons3) {
  setTexts(viewOf(peptideStr), viewOf(varModsStr), viewOf(seriesUsedStr), textsFrom);
}

// A copy that memory does not suffice for gives back the texts it already holds.
pv_peptide::pv_peptide(const pv_peptide& src) {
  // The destructor does not run for an object whose constructor throws, so the block has to be
  // released here.
  try {
    copyFrom(&src);
  } catch (...) {
    releaseTexts();
    throw;
  }
}

pv_peptide& pv_peptide::operator=(const pv_peptide& src) {
  copyFrom(&src);
  return *this;
}

pv_peptide::~pv_peptide() { releaseTexts(); }

// Null and self-copies are ignored, which also makes self-assignment harmless.
void pv_peptide::copyFrom(const pv_peptide* src) {
  if (src == nullptr || src == this) return;
  query_ = src->query_;
  rank_ = src->rank_;
  prettyRank_ = src->prettyRank_;
  missedCleavages_ = src->missedCleavages_;
  mrCalc_ = src->mrCalc_;
  delta_ = src->delta_;
  observed_ = src->observed_;
  mrExperimental_ = src->mrExperimental_;
  charge_ = src->charge_;
  numIonsMatched_ = src->numIonsMatched_;
  peaksUsedFromIons1_ = src->peaksUsedFromIons1_;
  // No pool is passed, so the copy owns its texts even when the source keeps its own in a pool and
  // does not depend on that pool's lifetime.
  setTexts(src->sequenceView(), src->varModsView(), src->seriesUsedView());
  ionsScore_ = src->ionsScore_;
  peaksUsedFromIons2_ = src->peaksUsedFromIons2_;
  peaksUsedFromIons3_ = src->peaksUsedFromIons3_;
  firstProtAppearedIn_ = src->firstProtAppearedIn_;
  ionsIntensity_ = src->ionsIntensity_;
  // Copies the pointers only; both matches then refer to the same protein records.
  proteins_ = src->proteins_;
  fromErrorTolerant_ = src->fromErrorTolerant_;
  // Extras of the old value must not survive when the source has none.
  extras_.reset();
  if (!src->extras_) return;
  extras& mine = extrasToSet();
  mine.primaryNl = src->extras_->primaryNl;
  mine.component = src->extras_->component;
  // These two are held by unique_ptr, so each copy needs a string of its own.
  mine.ambiguity = copyOf(src->extras_->ambiguity);
  mine.unambiguous = copyOf(src->extras_->unambiguous);
}

pv_peptide::extras& pv_peptide::extrasToSet() {
  if (!extras_) extras_ = std::make_unique<extras>();
  return *extras_;
}

std::string_view pv_peptide::sequenceView() const { return std::string_view(texts_, sequenceLength_); }

// No terminators separate the texts, so a view must be used with its length and not as a C string.
std::string_view pv_peptide::varModsView() const {
  return texts_ == nullptr ? std::string_view() : std::string_view(texts_ + sequenceLength_, varModsLength_);
}

std::string_view pv_peptide::seriesUsedView() const {
  return texts_ == nullptr ? std::string_view()
                           : std::string_view(texts_ + sequenceLength_ + varModsLength_, seriesUsedLength_);
}

// The new texts may lie in the block they replace, so they are copied before it is released.
void pv_peptide::setTexts(std::string_view sequence, std::string_view varMods, std::string_view seriesUsed,
                          pv_peptide_pool* pool) {
  const std::size_t size = sequence.size() + varMods.size() + seriesUsed.size();
  char* block = nullptr;
  // Allocation comes before any member changes; if it throws, the match still has its old texts.
  // Three empty texts need no block at all.
  if (size > 0) block = pool != nullptr ? pool->textSpace(size) : new char[size];
  char* at = block;
  for (std::string_view text : {sequence, varMods, seriesUsed}) {
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    at += text.size();
  }
  releaseTexts();
  texts_ = block;
  // Only a block from new[] may be deleted later; pool space belongs to the pool.
  ownsTexts_ = block != nullptr && pool == nullptr;
  sequenceLength_ = static_cast<uint32_t>(sequence.size());
  varModsLength_ = static_cast<uint32_t>(varMods.size());
  seriesUsedLength_ = static_cast<uint32_t>(seriesUsed.size());
}

// Pool space is merely forgotten, not returned. Resetting the pointer, the flag and the lengths
// makes a second call harmless.
void pv_peptide::releaseTexts() {
  if (ownsTexts_) delete[] texts_;
  texts_ = nullptr;
  ownsTexts_ = false;
  sequenceLength_ = varModsLength_ = seriesUsedLength_ = 0;
}

int pv_peptide::getQuery() const { return query_; }
int pv_peptide::getRank() const { return rank_; }
void pv_peptide::setRank(int rank) { rank_ = rank; }
int pv_peptide::getPrettyRank() const { return prettyRank_; }
void pv_peptide::setPrettyRank(int rank) { prettyRank_ = rank; }
int pv_peptide::getMissedCleavages() const { return missedCleavages_; }
// A missed cleavage count of -1 marks an entry that holds no match.
bool pv_peptide::getAnyMatch() const { return missedCleavages_ != -1; }
double pv_peptide::getMrCalc() const { return mrCalc_; }
double pv_peptide::getDelta() const { return delta_; }
double pv_peptide::getObserved() const { return observed_; }
double pv_peptide::getMrExperimental() const { return mrExperimental_; }
int pv_peptide::getCharge() const { return charge_; }
int pv_peptide::getNumIonsMatched() const { return numIonsMatched_; }

std::string pv_peptide::getPeptideStr(bool substituted) const { return std::string(peptideStrRef(substituted)); }

// Falls back to the stored sequence when no substituted one exists. The view points into this
// object, so it ends with the next change of the text it shows.
std::string_view pv_peptide::peptideStrRef(bool substituted) const {
  return substituted && extras_ && extras_->unambiguous ? std::string_view(*extras_->unambiguous) : sequenceView();
}

int pv_peptide::getPeaksUsedFromIons1() const { return peaksUsedFromIons1_; }
std::string pv_peptide::getVarModsStr() const { return std::string(varModsView()); }
std::string_view pv_peptide::varModsRef() const { return varModsView(); }

// Rebuilds the whole block, since the texts are adjacent. The new block is owned by the match,
// even if the old one lay in a pool.
void pv_peptide::setVarModsStr(const char* text) { setTexts(sequenceView(), viewOf(text), seriesUsedView()); }

double pv_peptide::getIonsScore() const { return ionsScore_; }
std::string pv_peptide::getSeriesUsedStr() const { return std::string(seriesUsedView()); }
int pv_peptide::getPeaksUsedFromIons2() const { return peaksUsedFromIons2_; }
int pv_peptide::getPeaksUsedFromIons3() const { return peaksUsedFromIons3_; }
int pv_peptide::getFirstProtAppearedIn() const { return firstProtAppearedIn_; }
void pv_peptide::setFirstProtAppearedIn(int hit) { firstProtAppearedIn_ = hit; }
double pv_peptide::getIonsIntensity() const { return ionsIntensity_; }
void pv_peptide::setIonsIntensity(double intensity) { ionsIntensity_ = intensity; }
int pv_peptide::getNumProteins() const { return static_cast<int>(proteins_.size()); }

// Proteins are numbered from 1, and a number out of range gives null.
const pv_protein* pv_peptide::getProtein(int i) const {
  if (i < 1 || i > getNumProteins()) return nullptr;
  return proteins_[static_cast<std::size_t>(i - 1)];
}

void pv_peptide::addProtein(const pv_protein* protein) { proteins_.push_back(protein); }
bool pv_peptide::getIsFromErrorTolerant() const { return fromErrorTolerant_; }
void pv_peptide::setIsFromErrorTolerant(bool value) { fromErrorTolerant_ = value; }
std::string pv_peptide::getPrimaryNlStr() const { return extras_ ? extras_->primaryNl : std::string(); }

// Null or empty text clears the value without creating extras just to hold nothing.
void pv_peptide::setPrimaryNlStr(const char* text) {
  if (text == nullptr || *text == '\0') {
    if (extras_) extras_->primaryNl.clear();
    return;
  }
  extrasToSet().primaryNl = text;
}

std::string pv_peptide::getComponentStr() const { return extras_ ? extras_->component : std::string(); }

void pv_peptide::setComponentStr(const char* text) {
  if (text == nullptr || *text == '\0') {
    if (extras_) extras_->component.clear();
    return;
  }
  extrasToSet().component = text;
}

std::string pv_peptide::getAmbiguityString() const {
  return extras_ && extras_->ambiguity ? *extras_->ambiguity : std::string();
}

// The text is stored whether or not it can be applied; the return value tells whether a
// substituted sequence came out of it.
bool pv_peptide::setAmbiguityString(const char* text) {
  extras& mine = extrasToSet();
  mine.ambiguity = std::make_unique<std::string>(textOf(text));
  const std::string unambiguous = getUnambiguousStr(*mine.ambiguity);
  if (unambiguous.empty()) return false;
  mine.unambiguous = std::make_unique<std::string>(unambiguous);
  return true;
}

// The sequence with the triples of `substitutions` applied; "" when one does not apply.
std::string pv_peptide::getUnambiguousStr(const std::string& substitutions) const {
  // Each triple is position, expected residue, replacement. For the sequence AAXK, "3,X,L" finds X
  // at position 3 and gives AALK. Without any triples the sequence comes back unchanged.
  std::string result(sequenceView());
  const char* p = substitutions.c_str();
  const auto skip = [&p]() {
    while (*p != '\0' && isDelimiter(*p)) ++p;
  };
  const auto itemEnd = [](const char* from) {
    while (*from != '\0' && !isDelimiter(*from)) ++from;
    return from;
  };
  skip();
  while (*p != '\0') {
    const char* end = itemEnd(p);
    // A position at the very end of the text has no residues after it, so the triple is
    // incomplete.
    if (*end == '\0') return std::string();
    const int position = leadingInt(std::string(p, end).c_str());
    if (position < 1 || position > static_cast<int>(result.size())) return std::string();
    p = end;
    skip();
    end = itemEnd(p);
    if (*end == '\0' || end == p) return std::string();
    // Only the first character of an item counts; the rest up to the next delimiter is skipped.
    const char expected = *p;
    p = end;
    skip();
    if (*p == '\0') return std::string();
    const char replacement = *p;
    // Checked against the sequence as changed so far, so a second triple for the same position
    // must expect the earlier replacement.
    if (result[static_cast<std::size_t>(position - 1)] != expected) return std::string();
    result[static_cast<std::size_t>(position - 1)] = replacement;
    p = itemEnd(p);
    skip();
  }
  return result;
}

bool pv_peptide::isSamePeptideStr(const pv_peptide* other, bool substituted) const {
  if (other == nullptr) return false;
  const bool mineSubstituted = extras_ && extras_->unambiguous;
  const bool theirsSubstituted = other->extras_ && other->extras_->unambiguous;
  // If only one side has a substituted sequence, the other contributes its stored one, so a
  // resolved sequence can equal one that was unambiguous from the start.
  if (substituted && (mineSubstituted || theirsSubstituted)) return peptideStrRef(true) == other->peptideStrRef(true);
  return sequenceView() == other->sequenceView();
}

bool pv_peptide::isSameVarModsStr(const pv_peptide* other) const {
  // Compares the texts character by character; the same modifications written differently count as
  // different.
  return other != nullptr && varModsView() == other->varModsView();
}

}  // namespace halvorn
