/*
 * Models an enzyme as cutters, each a pair of 256-entry tables indexed by residue byte. In a
 * cleave table true marks a cleavage residue; in a restrict table false marks a neighbour that
 * prevents the cut. N-terminal and C-terminal cutters live in separate vectors, and one running
 * index is mapped onto both by getCutterType and the two table lookups. The public setters and
 * addCutter change the property lines along with the fields, while the private setters change the
 * fields alone.
 */
#include "chemistry/pv_enzyme.h"

#include <cstdio>

namespace halvorn {
namespace {

const char* const kCutterKeys[] = {"Cleavage", "Restrict", "Cterm", "Nterm"};

std::string textOf(const char* text) { return text == nullptr ? std::string() : std::string(text); }

char upperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool isUpperLetter(int c) { return c >= 'A' && c <= 'Z'; }

std::string indexedName(const char* key, int index) {
  char name[32];
  std::snprintf(name, sizeof name, "%s[%d]", key, index);
  return name;
}

// The residues whose entry in `table` equals `marked`, in ascending byte order.
std::string residuesMarked(const std::array<bool, 256>& table, bool marked) {
  // Starts at 1 because mark stops at the terminating zero and so can never mark byte 0.
  std::string residues;
  for (int c = 1; c < 256; ++c) {
    if (table[c] == marked) residues += static_cast<char>(c);
  }
  return residues;
}

int countMarked(const std::array<bool, 256>& table, bool marked) {
  int count = 0;
  for (int c = 1; c < 256; ++c) {
    if (table[c] == marked) ++count;
  }
  return count;
}

bool anyOutsideUpper(const std::array<bool, 256>& table, bool marked) {
  for (int c = 1; c < 256; ++c) {
    if (table[c] == marked && !isUpperLetter(c)) return true;
  }
  return false;
}

void mark(std::array<bool, 256>& table, const char* residues, bool value) {
  // The cast keeps bytes above 127 from becoming negative indexes where char is signed. A null
  // list marks nothing, and letters are marked in the case given.
  for (const char* p = residues; p != nullptr && *p != '\0'; ++p) table[static_cast<unsigned char>(*p)] = value;
}

}  // namespace

// A flag given twice in a record: the reader takes the last line, so the setters change that one.
pv_enzyme::pv_enzyme() : pv_customproperty(LAST_OF_NAME) { defaultValues(); }

pv_enzyme::pv_enzyme(const pv_enzyme& src) : pv_customproperty(LAST_OF_NAME) { copyFrom(&src); }

pv_enzyme& pv_enzyme::operator=(const pv_enzyme& src) {
  copyFrom(&src);
  return *this;
}

pv_enzyme::~pv_enzyme() = default;

void pv_enzyme::copyFrom(const pv_enzyme* src) {
  // Copying from itself must stop here, since defaultValues would wipe the source before it is
  // read.
  if (src == nullptr || src == this) return;
  defaultValues();
  pv_customproperty::copyFrom(src);
  title_ = src->title_;
  semiSpecific_ = src->semiSpecific_;
  independent_ = src->independent_;
  nTermCleave_ = src->nTermCleave_;
  cTermCleave_ = src->cTermCleave_;
  nTermRestrict_ = src->nTermRestrict_;
  cTermRestrict_ = src->cTermRestrict_;
}

void pv_enzyme::defaultValues() {
  pv_customproperty::defaultValues();
  setDefaultDelimiter(":");
  nTermCleave_.clear();
  cTermCleave_.clear();
  nTermRestrict_.clear();
  cTermRestrict_.clear();
  semiSpecific_ = false;
  independent_ = false;
  title_.clear();
}

std::string pv_enzyme::getTitle() const { return title_; }

void pv_enzyme::setTitle(const char* title) {
  title_ = textOf(title);
  // Takes the text from title_ because title may be null, which is stored as an empty title.
  setPropValStringByName("Title", title_.c_str(), false);
}

bool pv_enzyme::isSemiSpecific() const { return semiSpecific_; }

void pv_enzyme::setSemiSpecific(bool value) {
  semiSpecific_ = value;
  setPropValStringByName("SemiSpecific", value ? "1" : "0", false);
}

bool pv_enzyme::isIndependent() const { return independent_; }

void pv_enzyme::setIndependent(bool value) {
  independent_ = value;
  setPropValStringByName("Independent", value ? "1" : "0", false);
}

// Leaves the property list alone, unlike setSemiSpecific, which also writes the "SemiSpecific"
// line.
void pv_enzyme::setSemiSpecificInternal(bool value) { semiSpecific_ = value; }

void pv_enzyme::setIndependentInternal(bool value) { independent_ = value; }

int pv_enzyme::getNumberOfCutters() const { return static_cast<int>(nTermCleave_.size() + cTermCleave_.size()); }

// With two N-terminal cutters and one C-terminal, indexes 0 and 1 give NTERM_CUTTER, 2 gives
// CTERM_CUTTER, and 3 or -1 gives 0.
int pv_enzyme::getCutterType(int index) const {
  const int nTerm = static_cast<int>(nTermCleave_.size());
  if (index < 0) return 0;
  if (index < nTerm) return NTERM_CUTTER;
  if (index < getNumberOfCutters()) return CTERM_CUTTER;
  return 0;
}

const pv_enzyme::residue_table* pv_enzyme::cleaveTable(int index) const {
  const int nTerm = static_cast<int>(nTermCleave_.size());
  switch (getCutterType(index)) {
    case NTERM_CUTTER: return &nTermCleave_[index];
    // The C-terminal vector counts from zero: with two N-terminal cutters, cutter 2 is its entry
    // 0.
    case CTERM_CUTTER: return &cTermCleave_[index - nTerm];
    default: return nullptr;
  }
}

// Relies on each restrict vector being as long as its cleave vector, because the index is checked
// against the cleave sizes only.
const pv_enzyme::residue_table* pv_enzyme::restrictTable(int index) const {
  const int nTerm = static_cast<int>(nTermCleave_.size());
  switch (getCutterType(index)) {
    case NTERM_CUTTER: return &nTermRestrict_[index];
    case CTERM_CUTTER: return &cTermRestrict_[index - nTerm];
    default: return nullptr;
  }
}

std::string pv_enzyme::getCleave(int index) const {
  const residue_table* table = cleaveTable(index);
  return table == nullptr ? std::string() : residuesMarked(*table, true);
}

std::string pv_enzyme::getRestrict(int index) const {
  const residue_table* table = restrictTable(index);
  // Restrict tables are inverted, so the residues to list are the entries that are false.
  return table == nullptr ? std::string() : residuesMarked(*table, false);
}

bool pv_enzyme::canCleave(int cutter, char before, char after) const {
  before = upperLetter(before);
  after = upperLetter(after);
  if (!isUpperLetter(before) || !isUpperLetter(after)) return false;
  const residue_table* cleave = cleaveTable(cutter);
  const residue_table* restrict = restrictTable(cutter);
  // One check covers both tables, as both lookups return null for the same indexes.
  if (cleave == nullptr) return false;
  const auto at = [](char c) { return static_cast<unsigned char>(c); };
  // An N-terminal cutter finds its cleavage residue after the bond and its restricting one before
  // it; a C-terminal cutter has them the other way round. For a C-terminal cutter with cleave "KR"
  // and restrict "P", K before A is cut, but K before P is not.
  if (getCutterType(cutter) == NTERM_CUTTER) return (*cleave)[at(after)] && (*restrict)[at(before)];
  return (*cleave)[at(before)] && (*restrict)[at(after)];
}

void pv_enzyme::makeCustomPropIndexed() {
  for (const char* key : kCutterKeys) {
    const int index = findProperty(key, 0);
    if (index >= 0) setPropertyName(index, indexedName(key, 0).c_str());
  }
}

void pv_enzyme::addCutter(cuttertype type, const char* cleave, const char* restrict) {
  // Existing bare names get their [0] before new lines are added, so that "Cleavage" becomes
  // "Cleavage[0]" and stays distinct from the new cutter's line.
  makeCustomPropIndexed();
  // Must be read before setNTerm or setCTerm adds the tables. With one cutter present k is 1,
  // giving "Cleavage[1]", "Restrict[1]" and "Nterm[1]" or "Cterm[1]". It counts cutters of both
  // kinds in the order added.
  const int k = getNumberOfCutters();
  appendProperty(indexedName("Cleavage", k).c_str(), textOf(cleave).c_str(), ":", false);
  appendProperty(indexedName("Restrict", k).c_str(), textOf(restrict).c_str(), ":", false);
  appendProperty(indexedName(type == NTERM_CUTTER ? "Nterm" : "Cterm", k).c_str(), "", "", false);
  if (type == NTERM_CUTTER) {
    setNTerm(cleave, restrict);
  } else {
    setCTerm(cleave, restrict);
  }
}

// The title and the semi-specific flag are kept.
void pv_enzyme::clearAllCutters() {
  for (const char* key : kCutterKeys) delPropStart(key);
  // The independent flag is cleared, so its line goes too: a save must not bring it back.
  delProp("Independent");
  nTermCleave_.clear();
  cTermCleave_.clear();
  nTermRestrict_.clear();
  cTermRestrict_.clear();
  independent_ = false;
}

// Appends a cutter that cleaves at no residue and is restricted by none, ready for mark to fill
// in. Both vectors grow together so that one index serves both. The result is a position in the
// N-terminal vectors.
int pv_enzyme::prepareNextNTerm() {
  residue_table none{};
  residue_table all;
  all.fill(true);
  nTermCleave_.push_back(none);
  nTermRestrict_.push_back(all);
  return static_cast<int>(nTermCleave_.size()) - 1;
}

// The result is a position in the C-terminal vectors; the cutter's public index is that plus the
// number of N-terminal cutters.
int pv_enzyme::prepareNextCTerm() {
  residue_table none{};
  residue_table all;
  all.fill(true);
  cTermCleave_.push_back(none);
  cTermRestrict_.push_back(all);
  return static_cast<int>(cTermCleave_.size()) - 1;
}

void pv_enzyme::setNTerm(const char* cleave, const char* restrict) {
  const int i = prepareNextNTerm();
  mark(nTermCleave_[i], cleave, true);
  mark(nTermRestrict_[i], restrict, false);
}

void pv_enzyme::setCTerm(const char* cleave, const char* restrict) {
  const int i = prepareNextCTerm();
  mark(cTermCleave_[i], cleave, true);
  mark(cTermRestrict_[i], restrict, false);
}

// Most findings are collected and the check goes on, but a cutter with no cleavage residues, or
// with 26 cleavage or restricting ones, ends it at once, leaving later cutters unchecked. A null
// errs still gives the result, with the entries going to a local list.
bool pv_enzyme::verifyEnzyme(pv_errs* errs) const {
  pv_errs scratch;
  pv_errs& out = errs != nullptr ? *errs : scratch;
  bool valid = true;
  const auto finding = [&](const char* text) {
    out.setError(1282, text);
    valid = false;
  };
  if (title_.empty()) finding("empty title");
  if (getNumberOfCutters() == 0) finding("no cutting rules");
  if (cTermRestrict_.size() > cTermCleave_.size()) finding("more restrict than cleave rules for C-term");
  if (nTermRestrict_.size() > nTermCleave_.size()) finding("more restrict than cleave rules for N-term");
  for (int i = 0; i < getNumberOfCutters(); ++i) {
    // Dereferenced without a null check because i stays below the number of cutters.
    const residue_table& cleave = *cleaveTable(i);
    const residue_table& restrict = *restrictTable(i);
    const int cleaveCount = countMarked(cleave, true);
    if (cleaveCount == 0) {
      finding("no cleavage residues for a cutter");
      return false;
    }
    if (cleaveCount == 26) {
      finding("too many cleavage residues specified");
      return false;
    }
    if (anyOutsideUpper(cleave, true)) finding("cleavage residues must be uppercase A-Z");
    // With all of A-Z restricting, canCleave could never return true for this cutter.
    if (countMarked(restrict, false) == 26) {
      finding("too many restricting residues specified");
      return false;
    }
    if (anyOutsideUpper(restrict, false)) finding("restrict residues must be uppercase A-Z");
  }
  return valid;
}

bool pv_enzyme::isValid() const {
  pv_errs scratch;
  return verifyEnzyme(&scratch);
}

}  // namespace halvorn
