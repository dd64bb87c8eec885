/*
 * Holds one modification twice over, as numbers in fields and as the text lines of its record in
 * the property list, and keeps the two in step. The store functions change both without checking;
 * the checked setters run them on a copy, write its lines out, parse them with the mod file's own
 * record reader and take over the result only if it matches what was asked. Deltas are differences
 * between the stated masses and a mass table, borrowed or owned. A modification can also be built
 * from a Unimod group, which uses the store functions directly.
 */
#include "chemistry/pv_modification.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "core/pv_filesource.h"
#include "core/pv_number_text.h"
#include "core/pv_text_utils.h"
#include "chemistry/pv_modfile_record_reader.h"
#include "chemistry/pv_record_file.h"
#include "xml/pv_umod_configfile.h"
#include "chemistry/pv_unimod_group.h"

namespace halvorn {
namespace {

// Maps a letter of either case to 0 .. 25 and anything else to -1. Callers must test for -1 before
// using the result as an array index.
int letterIndex(char letter) {
  const int upper = std::toupper(static_cast<unsigned char>(letter));
  return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

int kindIndex(MASS_TYPE type) { return type == MASS_TYPE_MONO ? 0 : 1; }

// "%.6f %.4f": a mono and an average mass as the record lines write them.
std::string pairText(double mono, double average) { return fixedText(mono, 6) + " " + fixedText(average, 4); }

std::string residueText(char letter, double mono, double average) {
  return std::string(1, letter) + " " + pairText(mono, average);
}

// Odd types sit at the N terminus and even ones from 2 at the C terminus. Type 0 is neither, so
// callers deal with it separately.
bool isNTerminusType(int type) { return type == 1 || type == 3 || type == 5 || type == 7; }
bool isCTerminusType(int type) { return type == 2 || type == 4 || type == 6 || type == 8; }
bool hasResidueLines(int type) { return type >= 5 && type <= 8; }

}  // namespace

// Indexed by the modification type, so the order is fixed: it must agree with the type numbers the
// record reader assigns to the same keys, for example 3 for "ProteinNterm" and 7 for
// "ResiduesProteinNterm". The entries from 5 on are the ones whose lines name a residue as well as
// a terminus mass.
const char* const pv_modification::kTypeKeys[9] = {
    "Residues",      "Nterm",         "Cterm",
    "ProteinNterm",  "ProteinCterm",  "ResiduesNterm",
    "ResiduesCterm", "ResiduesProteinNterm", "ResiduesProteinCterm"};

pv_modification::pv_modification() { defaultValues(); }

pv_modification::pv_modification(const pv_masses* masses) {
  defaultValues();
  if (masses != nullptr) setMassFile(masses);
}

pv_modification::pv_modification(const pv_modification& src) : pv_customproperty() { copyFrom(&src); }

pv_modification& pv_modification::operator=(const pv_modification& src) {
  copyFrom(&src);
  return *this;
}

pv_modification::~pv_modification() = default;

void pv_modification::copyFrom(const pv_modification* src) {
  if (src == nullptr || src == this) return;
  // Resetting first also gives this object a default mass table of its own, which it keeps if
  // takeMassesFrom finds nothing to share.
  defaultValues();
  pv_customproperty::copyFrom(src);
  title_ = src->title_;
  type_ = src->type_;
  // 52 is 2 mass kinds times 26 letters, the whole table in one run.
  std::copy(&src->residueMasses_[0][0], &src->residueMasses_[0][0] + 52, &residueMasses_[0][0]);
  std::copy(src->residueFlags_, src->residueFlags_ + 26, residueFlags_);
  residueCount_ = src->residueCount_;
  for (int k = 0; k < 2; ++k) {
    nTerminusMass_[k] = src->nTerminusMass_[k];
    cTerminusMass_[k] = src->cTerminusMass_[k];
    delta_[k] = src->delta_[k];
    neutralLosses_[k] = src->neutralLosses_[k];
    ignoreMasses_[k] = src->ignoreMasses_[k];
    pepNeutralLosses_[k] = src->pepNeutralLosses_[k];
    reqPepNeutralLosses_[k] = src->reqPepNeutralLosses_[k];
  }
  neutralLossRequired_ = src->neutralLossRequired_;
  hidden_ = src->hidden_;
  substitution_ = src->substitution_;
  takeMassesFrom(*src);
}

void pv_modification::takeMassesFrom(const pv_modification& src) {
  // A table the source owns dies with the source, so its pointer must not be taken; this object
  // stays on the table it has. The copied delta is not recalculated, so it still refers to the
  // source's table. A borrowed table is shared by pointer, and its lender must then outlive this
  // object too.
  if (src.ownedMasses_ != nullptr) return;
  ownedMasses_.reset();
  massFile_ = src.massFile_;
}

void pv_modification::defaultValues() {
  pv_customproperty::defaultValues();
  setDefaultDelimiter(":");
  title_.clear();
  type_ = 0;
  hidden_ = false;
  substitution_ = false;
  delta_[0] = delta_[1] = 0.0;
  neutralLossRequired_.clear();
  std::fill(residueFlags_, residueFlags_ + 26, false);
  residueCount_ = 0;
  std::fill(&residueMasses_[0][0], &residueMasses_[0][0] + 52, 0.0);
  for (int k = 0; k < 2; ++k) {
    nTerminusMass_[k] = cTerminusMass_[k] = 0.0;
    neutralLosses_[k].clear();
    ignoreMasses_[k].clear();
    reqPepNeutralLosses_[k].clear();
    pepNeutralLosses_[k].clear();
  }
  // Keeps the rule that massFile_ is never null. The mass calculations below dereference it
  // without a test, so each function that changes the table has to leave a valid one behind.
  ownedMasses_ = std::make_unique<pv_masses>();
  massFile_ = ownedMasses_.get();
}

const pv_masses* pv_modification::getMassFile() const { return massFile_; }

// Borrows the table without copying it, so the caller must keep it alive. Stated masses and the
// delta stay as they were; the new table counts only in later calculations.
void pv_modification::setMassFile(const pv_masses* masses) {
  if (masses == nullptr) {
    // Nothing to borrow: keep working against default masses of our own.
    ownedMasses_ = std::make_unique<pv_masses>();
    massFile_ = ownedMasses_.get();
    return;
  }
  ownedMasses_.reset();
  massFile_ = masses;
}

// Unlike setMassFile, this takes a private copy, so the argument may go away afterwards. When a
// table is already owned it is overwritten in place and massFile_ goes on pointing at it. Null
// changes nothing.
void pv_modification::copyMassFile(const pv_masses* masses) {
  if (masses == nullptr) return;
  if (ownedMasses_ != nullptr) {
    ownedMasses_->copyFrom(masses);
    return;
  }
  ownedMasses_ = std::make_unique<pv_masses>(*masses);
  massFile_ = ownedMasses_.get();
}

std::string pv_modification::getTitle() const { return title_; }
int pv_modification::getModificationType() const { return type_; }
bool pv_modification::isHidden() const { return hidden_; }
bool pv_modification::isSubstitution() const { return substitution_; }
double pv_modification::getDelta(MASS_TYPE type) const { return delta_[kindIndex(type)]; }
int pv_modification::getNumberOfModifiedResidues() const { return residueCount_; }

// Counts through the flags in alphabetical order, not in the order the residues were added. With C
// and K modified, index 0 gives C, index 1 gives K and index 2 gives the NUL character.
char pv_modification::getModifiedResidue(int index) const {
  if (index < 0 || index >= residueCount_) return '\0';
  int seen = 0;
  for (int i = 0; i < 26; ++i) {
    if (!residueFlags_[i]) continue;
    if (seen == index) return static_cast<char>('A' + i);
    ++seen;
  }
  return '\0';
}

bool pv_modification::isResidueModified(char letter) const {
  const int at = letterIndex(letter);
  return at >= 0 && residueFlags_[at];
}

double pv_modification::getResidueMass(MASS_TYPE type, char letter) const {
  const int at = letterIndex(letter);
  return at < 0 ? 0.0 : residueMasses_[kindIndex(type)][at];
}

double pv_modification::getNTerminusMass(MASS_TYPE type) const { return nTerminusMass_[kindIndex(type)]; }
double pv_modification::getCTerminusMass(MASS_TYPE type) const { return cTerminusMass_[kindIndex(type)]; }
std::vector<double> pv_modification::getNeutralLoss(MASS_TYPE type) const { return neutralLosses_[kindIndex(type)]; }
std::vector<bool> pv_modification::getNeutralLossRequired() const { return neutralLossRequired_; }
std::vector<double> pv_modification::getPepNeutralLoss(MASS_TYPE type) const {
  return pepNeutralLosses_[kindIndex(type)];
}
std::vector<double> pv_modification::getReqPepNeutralLoss(MASS_TYPE type) const {
  return reqPepNeutralLosses_[kindIndex(type)];
}
int pv_modification::getNumberOfIgnoreMasses() const { return static_cast<int>(ignoreMasses_[0].size()); }

double pv_modification::getIgnoreMass(MASS_TYPE type, int index) const {
  const std::vector<double>& masses = ignoreMasses_[type == MASS_TYPE_AVE ? 1 : 0];
  if (index < 0 || index >= static_cast<int>(masses.size())) return 0.0;
  return masses[static_cast<std::size_t>(index)];
}

void pv_modification::storeTitle(const char* title) {
  title_ = title == nullptr ? std::string() : std::string(title);
  // An existing title line is rewritten where it stands, since the reader wants the title at the
  // head of the record.
  const int line = findProperty("Title", 0);
  if (line >= 0) {
    setPropValStringByNumber(line, title_.c_str());
    return;
  }
  appendProperty("Title", title_.c_str(), ":", true);
}

void pv_modification::setHidden(bool hidden) {
  hidden_ = hidden;
  if (!hidden) {
    delProp("Hidden");
    return;
  }
  // The search keeps a second call from adding a second "Hidden" line.
  if (findProperty("Hidden", 0) < 0) appendProperty("Hidden", "", "", false);
}

void pv_modification::removePositionLines() {
  for (const char* key : kTypeKeys) delPropStart(key);
}

void pv_modification::appendMassLine(const char* key, double mono, double average) {
  appendProperty(key, pairText(mono, average).c_str(), ":", false);
}

void pv_modification::appendResidueLines(const char* key, double mono, double average) {
  for (int i = 0; i < 26; ++i) {
    if (residueFlags_[i]) appendProperty(key, residueText(static_cast<char>('A' + i), mono, average).c_str(), ":", false);
  }
}

// Turns a delta into stated masses and rewrites the position lines to match. For type 0 each
// flagged residue gets table mass plus delta: a table value of 103.009185 and a mono delta of
// 57.021464 give 160.030649. For the other types the terminus mass is worked out in the same way.
// With no residue flagged, type 0 and types 5 to 8 end up without any position line, which
// setDelta treats as failure.
void pv_modification::storeDelta(double mono, double average) {
  delta_[0] = mono;
  delta_[1] = average;
  removePositionLines();
  if (type_ == 0) {
    for (int i = 0; i < 26; ++i) {
      if (!residueFlags_[i]) continue;
      const char letter = static_cast<char>('A' + i);
      residueMasses_[0][i] = massFile_->getResidueMass(MASS_TYPE_MONO, letter) + mono;
      residueMasses_[1][i] = massFile_->getResidueMass(MASS_TYPE_AVE, letter) + average;
      appendProperty("Residues", residueText(letter, residueMasses_[0][i], residueMasses_[1][i]).c_str(), ":", false);
    }
    return;
  }
  const bool nTerminus = isNTerminusType(type_);
  if (!nTerminus && !isCTerminusType(type_)) return;
  storeTerminus(nTerminus, terminalMass(nTerminus, MASS_TYPE_MONO) + mono, terminalMass(nTerminus, MASS_TYPE_AVE) + average);
}

void pv_modification::clearModifiedResidues() {
  std::fill(&residueMasses_[0][0], &residueMasses_[0][0] + 52, 0.0);
  std::fill(residueFlags_, residueFlags_ + 26, false);
  residueCount_ = 0;
  // For types 5 to 8 the terminus mass is written only on the residue lines, so it goes when they
  // do. A plain terminus type keeps its mass and its line. The type and the delta are not touched.
  if (hasResidueLines(type_)) {
    for (int k = 0; k < 2; ++k) nTerminusMass_[k] = cTerminusMass_[k] = 0.0;
  }
  for (const char* key : {"Residues", "ResiduesNterm", "ResiduesCterm", "ResiduesProteinNterm", "ResiduesProteinCterm"}) {
    delProp(key);
  }
}

// Flags the letter, counting a repeated one once. Only type 0 goes on to store masses and a line;
// for other types the two masses are ignored and the caller has to write the lines through
// storeTerminus. In type 0 the delta follows the residue stored last.
void pv_modification::storeResidue(char letter, double mono, double average) {
  const int at = letterIndex(letter);
  if (at < 0) return;
  if (!residueFlags_[at]) {
    residueFlags_[at] = true;
    ++residueCount_;
  }
  if (type_ != 0) return;
  const char upper = static_cast<char>('A' + at);
  residueMasses_[0][at] = mono;
  residueMasses_[1][at] = average;
  delta_[0] = mono - massFile_->getResidueMass(MASS_TYPE_MONO, upper);
  delta_[1] = average - massFile_->getResidueMass(MASS_TYPE_AVE, upper);
  appendProperty("Residues", residueText(upper, mono, average).c_str(), ":", false);
}

double pv_modification::terminalMass(bool nTerminus, MASS_TYPE type) const {
  return nTerminus ? massFile_->getNterminalMass(type) : massFile_->getCterminalMass(type);
}

// Needs a type that matches nTerminus, because the key is taken from type_. The old lines under
// that key are dropped first, then one line is written for a plain terminus, or one per flagged
// residue, each with the same mass pair, for types 5 to 8. The delta is left to the caller.
void pv_modification::storeTerminus(bool nTerminus, double mono, double average) {
  double* mass = nTerminus ? nTerminusMass_ : cTerminusMass_;
  mass[0] = mono;
  mass[1] = average;
  delProp(kTypeKeys[type_]);
  if (hasResidueLines(type_)) {
    appendResidueLines(kTypeKeys[type_], mono, average);
  } else {
    appendMassLine(kTypeKeys[type_], mono, average);
  }
}

void pv_modification::storeTerminusMass(bool nTerminus, double mono, double average) {
  // A terminus the current type does not have is ignored here, so no line can appear under the
  // wrong key.
  if (nTerminus ? !isNTerminusType(type_) : !isCTerminusType(type_)) return;
  delta_[0] = mono - terminalMass(nTerminus, MASS_TYPE_MONO);
  delta_[1] = average - terminalMass(nTerminus, MASS_TYPE_AVE);
  storeTerminus(nTerminus, mono, average);
}

// Rewrites the loss lines and lists together. Missing averages become 0 and missing flags become
// required. The number in the text is the reverse of the field: a required loss is written with 0,
// an optional one with 1. If no flags are given, the lines carry none, and the reader takes such a
// loss as required, which agrees with the list stored here.
void pv_modification::storeNeutralLoss(std::vector<double> mono, std::vector<double> average,
                                       std::vector<bool> required) {
  delProp("NeutralLoss");
  if (average.size() < mono.size()) average.resize(mono.size(), 0.0);
  const bool withFlags = !required.empty();
  if (required.size() < mono.size()) required.resize(mono.size(), true);
  if (!withFlags) required.assign(mono.size(), true);
  required.resize(mono.size());
  for (std::size_t i = 0; i < mono.size(); ++i) {
    std::string text = pairText(mono[i], average[i]);
    if (withFlags) text += required[i] ? " 0" : " 1";
    appendProperty("NeutralLoss", text.c_str(), ":", false);
  }
  neutralLosses_[0] = std::move(mono);
  neutralLosses_[1] = std::move(average);
  neutralLossRequired_ = std::move(required);
}

void pv_modification::storeLosses(const char* key, std::vector<double>* into, std::vector<double> mono,
                                  std::vector<double> average) {
  // Only a short average list is padded. One longer than mono keeps its extra values, and the
  // checked setters then refuse it, because the lines give back as many averages as monos.
  if (average.size() < mono.size()) average.resize(mono.size(), 0.0);
  delProp(key);
  for (std::size_t i = 0; i < mono.size(); ++i) appendMassLine(key, mono[i], average[i]);
  into[0] = std::move(mono);
  into[1] = std::move(average);
}

void pv_modification::storeIgnoreMass(double mono, double average) {
  ignoreMasses_[0].push_back(mono);
  ignoreMasses_[1].push_back(average);
  appendProperty("Ignore", pairText(mono, average).c_str(), ": ", false);
}

void pv_modification::clearIgnoreMasses() {
  ignoreMasses_[0].clear();
  ignoreMasses_[1].clear();
  delProp("Ignore");
}

// ---- the checked setters ----

bool pv_modification::hasPositionLines() const {
  for (int i = 0; i < getNumberOfProperties(); ++i) {
    const std::string name = getPropertyName(i);
    for (const char* key : kTypeKeys) {
      // compareStartNoCase looks at the beginning only, so the equal length is what makes this a
      // match of the whole name: a property called "NtermX" would not count as "Nterm".
      if (name.size() == std::strlen(key) && compareStartNoCase(name.c_str(), key, static_cast<unsigned>(name.size())) == 0)
        return true;
    }
  }
  return false;
}

// Writes the record as text and parses it again. A title line is put in front when the first
// property is not one, since the reader rejects a record that opens with anything else.
std::unique_ptr<pv_modification> pv_modification::readBack() const {
  std::string text = recordText(*this);
  const std::string first = getNumberOfProperties() > 0 ? getPropertyName(0) : std::string();
  if (first.size() != 5 || compareStartNoCase(first.c_str(), "Title", 5) != 0) text = "Title:" + title_ + "\n" + text;
  return readRecordText(text);
}

// Wraps a single line in a minimal record, so that it is judged by the reader's rules without the
// rest of this modification.
std::unique_ptr<pv_modification> pv_modification::readLineBack(const std::string& line) const {
  return readRecordText("Title:line\n" + line + "\n*\n");
}

// Parses text that must hold exactly one complete record; any error, or a second record, gives
// null. Errors go to a local list, so a failed trial leaves no trace in the caller's. The returned
// modification borrows this object's mass table: it must not outlive that table unless it is given
// another one.
std::unique_ptr<pv_modification> pv_modification::readRecordText(const std::string& text) const {
  pv_errs errs;
  pv_filesource source(&errs, nullptr);
  if (!source.readBuffer(text.data(), static_cast<int>(text.size()))) return nullptr;
  pv_modfile_record_reader reader(source, std::string(), massFile_, errs);
  if (!reader.run() || !source.isReadWhole() || errs.getNumberOfErrors() != 0 || reader.records().size() != 1) {
    return nullptr;
  }
  return std::move(reader.records()[0]);
}

// Compares what must survive the text exactly: title, flags and the number of losses, but no
// masses. Without position lines the text says nothing of type or residues, so those are not
// compared. Types 1 to 4 skip the residue flags because their lines name no residue.
bool pv_modification::sameShape(const pv_modification& read) const {
  if (read.title_ != title_ || read.hidden_ != hidden_ || read.neutralLossRequired_ != neutralLossRequired_) return false;
  for (int k = 0; k < 2; ++k) {
    if (read.neutralLosses_[k].size() != neutralLosses_[k].size() ||
        read.pepNeutralLosses_[k].size() != pepNeutralLosses_[k].size() ||
        read.reqPepNeutralLosses_[k].size() != reqPepNeutralLosses_[k].size() ||
        read.ignoreMasses_[k].size() != ignoreMasses_[k].size())
      return false;
  }
  if (!hasPositionLines()) return true;
  if (read.type_ != type_) return false;
  if (type_ == 0 || hasResidueLines(type_)) return std::equal(residueFlags_, residueFlags_ + 26, read.residueFlags_);
  return true;
}

template <typename Change, typename Check>
bool pv_modification::adopt(Change change, Check check) {
  // A copy does not share a table this object owns, so the candidate is pointed at it explicitly.
  // Otherwise its deltas would be calculated against default masses. From here to the last check
  // only the candidate changes, which is why a refused setter leaves this object as it was.
  pv_modification candidate(*this);
  candidate.setMassFile(massFile_);
  change(candidate);
  const std::unique_ptr<pv_modification> read = candidate.readBack();
  if (read == nullptr || !candidate.sameShape(*read) || !check(candidate, *read)) return false;
  pv_customproperty::copyFrom(&candidate);
  // Numbers are taken from the parsed record, not from the arguments, so the fields hold what the
  // lines say: a mono loss given as 57.0214647 is kept as 57.021465.
  title_ = read->title_;
  hidden_ = read->hidden_;
  for (int k = 0; k < 2; ++k) {
    neutralLosses_[k] = read->neutralLosses_[k];
    pepNeutralLosses_[k] = read->pepNeutralLosses_[k];
    reqPepNeutralLosses_[k] = read->reqPepNeutralLosses_[k];
    ignoreMasses_[k] = read->ignoreMasses_[k];
  }
  neutralLossRequired_ = read->neutralLossRequired_;
  // Without position lines the parsed record has only default type and masses, and taking those
  // would lose the candidate's own.
  const pv_modification& position = candidate.hasPositionLines() ? *read : candidate;
  type_ = position.type_;
  for (int k = 0; k < 2; ++k) {
    delta_[k] = position.delta_[k];
    nTerminusMass_[k] = position.nTerminusMass_[k];
    cTerminusMass_[k] = position.cTerminusMass_[k];
  }
  std::copy(&position.residueMasses_[0][0], &position.residueMasses_[0][0] + 52, &residueMasses_[0][0]);
  // Lines of types 1 to 4 cannot state residues, so the flags and their count come from the
  // candidate there and are not wiped by the parsed record's empty set.
  const bool flagsRead = type_ == 0 || hasResidueLines(type_);
  const pv_modification& flags = flagsRead ? position : candidate;
  std::copy(flags.residueFlags_, flags.residueFlags_ + 26, residueFlags_);
  residueCount_ = flags.residueCount_;
  return true;
}

namespace {

// A mass read back from a line that states `given` with `decimals` decimals: the read is the
// given value rounded to them (a finite read of the same number, not a limit's or a default).
bool nearText(double read, double given, int decimals) {
  if (!std::isfinite(given)) return false;
  // Half a unit of the last decimal is the most rounding can move a value, 0.0000005 at 6
  // decimals. The small extra term, which grows with the value, absorbs floating-point error from
  // adding and subtracting table masses.
  const double half = 0.5 * std::pow(10.0, -decimals);
  return std::fabs(read - given) <= half + 1e-9 * std::max(1.0, std::fabs(given));
}

bool nearPair(const double* read, double mono, double average) {
  return nearText(read[0], mono, 6) && nearText(read[1], average, 4);
}

bool nearList(const std::vector<double>* read, const std::vector<double>* given) {
  for (int k = 0; k < 2; ++k) {
    if (read[k].size() != given[k].size()) return false;
    for (std::size_t i = 0; i < read[k].size(); ++i) {
      if (!nearText(read[k][i], given[k][i], k == 0 ? 6 : 4)) return false;
    }
  }
  return true;
}

}  // namespace

bool pv_modification::setTitle(const char* title) {
  const std::string wanted = title == nullptr ? std::string() : std::string(title);
  // A line break would split the title into two record lines, so it is refused before any text is
  // built. The exact comparison below also refuses titles the reader alters, such as one with
  // trailing blanks; a comma makes the read itself fail.
  if (wanted.find_first_of("\r\n") != std::string::npos) return false;
  return adopt([&](pv_modification& m) { m.storeTitle(wanted.c_str()); },
               [&](const pv_modification&, const pv_modification& read) { return read.title_ == wanted; });
}

// Changing the type drops the position lines but keeps the flags, masses and delta, so a setter
// that writes position lines has to follow. Until then a type other than 0 does not read back, as
// a record without such lines parses as type 0. Setting the current type again changes nothing and
// keeps its lines.
bool pv_modification::setModificationType(int type) {
  if (type < 0 || type > 8) return false;
  if (type == type_) return true;
  type_ = type;
  removePositionLines();
  return true;
}

// Fails when no position line results, for example for type 0 before any residue has been added:
// the delta would then be stated nowhere in the record.
bool pv_modification::setDelta(double mono, double average) {
  return adopt([&](pv_modification& m) { m.storeDelta(mono, average); },
               [&](const pv_modification& m, const pv_modification& read) {
                 return m.hasPositionLines() && nearPair(read.delta_, mono, average);
               });
}

bool pv_modification::appendModifiedResidue(char letter, double mono, double average) {
  const int at = letterIndex(letter);
  if (at < 0 || (type_ != 0 && !hasResidueLines(type_))) return false;
  if (type_ != 0) {
    // The residue goes on a line of its own with the terminus mass the record states.
    const bool nTerminus = isNTerminusType(type_);
    const double* terminus = nTerminus ? nTerminusMass_ : cTerminusMass_;
    // The mass already held is written again for every residue including the new one. The mono and
    // average arguments have no effect for these types.
    const double held[2] = {terminus[0], terminus[1]};
    return adopt(
        [&](pv_modification& m) {
          m.storeResidue(letter, mono, average);
          m.storeTerminus(nTerminus, held[0], held[1]);
        },
        [&](const pv_modification&, const pv_modification& read) { return read.residueFlags_[at]; });
  }
  // The reader's limits apply here: both masses must be above 0 and may differ by at most half the
  // mono mass, so 100 with 151 is refused.
  return adopt([&](pv_modification& m) { m.storeResidue(letter, mono, average); },
               [&](const pv_modification&, const pv_modification& read) {
                 const double masses[2] = {read.residueMasses_[0][at], read.residueMasses_[1][at]};
                 return read.residueFlags_[at] && nearPair(masses, mono, average);
               });
}

bool pv_modification::setNTerminusMass(double mono, double average) {
  if (!isNTerminusType(type_)) return false;
  return adopt([&](pv_modification& m) { m.storeTerminusMass(true, mono, average); },
               [&](const pv_modification& m, const pv_modification& read) {
                 return m.hasPositionLines() && nearPair(read.nTerminusMass_, mono, average);
               });
}

bool pv_modification::setCTerminusMass(double mono, double average) {
  if (!isCTerminusType(type_)) return false;
  return adopt([&](pv_modification& m) { m.storeTerminusMass(false, mono, average); },
               [&](const pv_modification& m, const pv_modification& read) {
                 return m.hasPositionLines() && nearPair(read.cTerminusMass_, mono, average);
               });
}

// The reader's limit decides what is accepted: each mass must lie within 8000 of zero, gains
// included. One bad entry refuses the whole list and the previous losses stay.
bool pv_modification::setNeutralLoss(std::vector<double> mono, std::vector<double> average,
                                     std::vector<bool> required) {
  return adopt([&](pv_modification& m) { m.storeNeutralLoss(mono, average, required); },
               [&](const pv_modification& m, const pv_modification& read) {
                 return nearList(read.neutralLosses_, m.neutralLosses_);
               });
}

// Works like setNeutralLoss, but without flags and with a limit of 16000. An empty list removes
// the losses and their lines.
bool pv_modification::setPepNeutralLoss(std::vector<double> mono, std::vector<double> average) {
  return adopt([&](pv_modification& m) { m.storeLosses("PepNeutralLoss", m.pepNeutralLosses_, mono, average); },
               [&](const pv_modification& m, const pv_modification& read) {
                 return nearList(read.pepNeutralLosses_, m.pepNeutralLosses_);
               });
}

bool pv_modification::setReqPepNeutralLoss(std::vector<double> mono, std::vector<double> average) {
  return adopt([&](pv_modification& m) { m.storeLosses("ReqPepNeutralLoss", m.reqPepNeutralLosses_, mono, average); },
               [&](const pv_modification& m, const pv_modification& read) {
                 return nearList(read.reqPepNeutralLosses_, m.reqPepNeutralLosses_);
               });
}

// An ignore line stands for itself: its check reads that line alone, and the masses held are
// the ones the line gives back.
bool pv_modification::appendIgnoreMass(double mono, double average) {
  // The reader accepts only ignore masses of 0 or more, so a negative one is refused here.
  const std::unique_ptr<pv_modification> read = readLineBack("Ignore: " + pairText(mono, average));
  if (read == nullptr || read->ignoreMasses_[0].size() != 1) return false;
  const double masses[2] = {read->ignoreMasses_[0][0], read->ignoreMasses_[1][0]};
  if (!nearPair(masses, mono, average)) return false;
  storeIgnoreMass(masses[0], masses[1]);
  return true;
}

bool pv_modification::readsBack() const {
  const std::unique_ptr<pv_modification> read = readBack();
  if (read == nullptr || !sameShape(*read) || read->type_ != type_ || read->residueCount_ != residueCount_ ||
      !std::equal(residueFlags_, residueFlags_ + 26, read->residueFlags_))
    return false;
  const auto same = [](const std::vector<double>* a, const std::vector<double>* b) { return a[0] == b[0] && a[1] == b[1]; };
  if (!same(read->neutralLosses_, neutralLosses_) || !same(read->pepNeutralLosses_, pepNeutralLosses_) ||
      !same(read->reqPepNeutralLosses_, reqPepNeutralLosses_) || !same(read->ignoreMasses_, ignoreMasses_))
    return false;
  for (int k = 0; k < 2; ++k) {
    if (read->delta_[k] != delta_[k] || read->nTerminusMass_[k] != nTerminusMass_[k] ||
        read->cTerminusMass_[k] != cTerminusMass_[k])
      return false;
    for (int i = 0; i < 26; ++i) {
      if (residueFlags_[i] && read->residueMasses_[k][i] != residueMasses_[k][i]) return false;
    }
  }
  return true;
}

// The tolerant counterpart of readsBack: values may differ by the rounding of the text, and the
// rounded record is what the caller gets. Null means the lines state something other than the
// fields. The result borrows this object's mass table, as described at readRecordText.
std::unique_ptr<pv_modification> pv_modification::asReadBack() const {
  std::unique_ptr<pv_modification> read = readBack();
  if (read == nullptr || !sameShape(*read) || read->type_ != type_ || read->residueCount_ != residueCount_ ||
      !std::equal(residueFlags_, residueFlags_ + 26, read->residueFlags_))
    return nullptr;
  if (!nearList(read->neutralLosses_, neutralLosses_) || !nearList(read->pepNeutralLosses_, pepNeutralLosses_) ||
      !nearList(read->reqPepNeutralLosses_, reqPepNeutralLosses_) || !nearList(read->ignoreMasses_, ignoreMasses_))
    return nullptr;
  // The delta is no line of the record: a read computes it from the masses the lines state and
  // the file's masses, so it is taken as the read gives it (a record made against other masses,
  // as one from Unimod is, differs there by those masses' difference). Without a position line
  // the delta is held by no line at all, and must be the read's.
  const bool deltaOfLines = hasPositionLines();
  for (int k = 0; k < 2; ++k) {
    const int decimals = k == 0 ? 6 : 4;
    if ((!deltaOfLines && !nearText(read->delta_[k], delta_[k], decimals)) ||
        !nearText(read->nTerminusMass_[k], nTerminusMass_[k], decimals) ||
        !nearText(read->cTerminusMass_[k], cTerminusMass_[k], decimals))
      return nullptr;
    for (int i = 0; i < 26; ++i) {
      if (residueFlags_[i] && !nearText(read->residueMasses_[k][i], residueMasses_[k][i], decimals)) return nullptr;
    }
  }
  return read;
}

bool pv_modification::getFromUnimod(const char* name, const pv_umod_configfile* unimod) {
  // Resetting comes before the checks, so after a failure the object holds default values, not its
  // earlier contents.
  defaultValues();
  if (name == nullptr || unimod == nullptr) return false;
  const int index = unimod->findModFileName(name);
  if (index < 0) return false;
  for (const pv_unimod_group& group : unimodGroups(*unimod->getModificationByNumber(index))) {
    // One Unimod entry can expand into several groups, so finding the entry is not enough: the
    // group's title has to equal the name exactly, letter case included.
    if (group.title != name) continue;
    fillFromUnimod(group, *unimod);
    return true;
  }
  return false;
}

void pv_modification::fillFromUnimod(const pv_unimod_group& group, const pv_umod_configfile& unimod) {
  const pv_umod_specificity& first = *group.first;
  const pv_umod_modification& source = *group.source;
  storeTitle(group.title.c_str());
  setHidden(first.isHidden());
  substitution_ = first.getClassification() == "AA substitution";
  // The table is built from the same configuration and has to be in place before storeDelta, which
  // adds the delta to its masses.
  ownedMasses_ = std::make_unique<pv_masses>(unimod);
  massFile_ = ownedMasses_.get();
  for (int i = 0; i < source.getNumberOfIgnores(); ++i) {
    storeIgnoreMass(source.getIgnore(i)->getMonoMass(), source.getIgnore(i)->getAvgeMass());
  }
  std::vector<double> lossMono, lossAverage;
  std::vector<bool> lossRequired;
  for (int i = 0; i < first.getNumberOfNeutralLosses(); ++i) {
    const pv_umod_neutralloss* loss = first.getNeutralLoss(i);
    lossMono.push_back(loss->getMonoMass());
    lossAverage.push_back(loss->getAvgeMass());
    // The flag means opposite things in the two kinds of loss: here a set flag makes the loss
    // optional, while for the peptide losses below it makes the loss required.
    lossRequired.push_back(!loss->isFlag());
  }
  storeNeutralLoss(lossMono, lossAverage, lossRequired);
  std::vector<double> pep[2], reqPep[2];
  for (int i = 0; i < first.getNumberOfPepNeutralLosses(); ++i) {
    const pv_umod_neutralloss* loss = first.getPepNeutralLoss(i);
    std::vector<double>* into = loss->isFlag() ? reqPep : pep;
    into[0].push_back(loss->getMonoMass());
    into[1].push_back(loss->getAvgeMass());
  }
  storeLosses("PepNeutralLoss", pepNeutralLosses_, pep[0], pep[1]);
  storeLosses("ReqPepNeutralLoss", reqPepNeutralLosses_, reqPep[0], reqPep[1]);
  // The type must be set before the residues and the delta, because both store functions choose
  // what to write by it.
  setModificationType(group.type);
  // This only marks the residues. For type 0 it also writes lines with zero masses and a
  // meaningless delta, which storeDelta then replaces, so that call must come last.
  for (char letter : group.residues) storeResidue(letter, 0.0, 0.0);
  const pv_umod_composition* delta = source.getDelta();
  const double mono = delta == nullptr ? 0.0 : delta->getMonoMass();
  const double average = delta == nullptr ? 0.0 : delta->getAvgeMass();
  // The delta gives the residue masses (type 0) or the terminus mass of the other types. The
  // expansion holds Unimod's masses as they are; a save writes them to the file's decimals.
  storeDelta(mono, average);
}

}  // namespace halvorn
