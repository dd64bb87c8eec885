/*
 * Calculates masses of peptides and their fragments under fixed and variable modifications, and
 * steps through the peptides of a digest. The fixed modifications are written into workingMasses_;
 * the variable ones become entries of internalMods_, adjusted where they meet a fixed one, and the
 * calculations read both. Masses therefore have to be set first, modifications second, and
 * calculations run last. The iteration needs an enzyme and keeps its place in digestion_. Set-up
 * and iteration record errors in the object's own list, while the const calculations write to the
 * list the caller passes, which may be null.
 */
#include "results/pv_aahelper.h"

#include <cstring>

#include "results/pv_fragment_pass.h"
#include "chemistry/pv_fragmentationrules.h"

namespace halvorn {
namespace {

// Index 0 is monoisotopic and index 1 average in the two-element arrays below, so shift[k],
// losses[k] and kMassTypes[k] belong together.
const MASS_TYPE kMassTypes[2] = {MASS_TYPE_MONO, MASS_TYPE_AVE};

// Among the types 1 to 8, odd ones sit on the N-terminus and even ones on the C-terminus; the
// switch in calcPeptideMZ shows what else each type demands. Type 0 sits on a residue.
bool isNTerminalType(int type) { return type == 1 || type == 3 || type == 5 || type == 7; }
bool isCTerminalType(int type) { return type == 2 || type == 4 || type == 6 || type == 8; }
// Types 5 to 8 tie a terminus to certain residues, so like type 0 they could not match anything
// without a residue list.
bool needsResidues(int type) { return type == 0 || (type >= 5 && type <= 8); }

// The residues of the protein text that the caller's length may claim: never more than the
// text holds.
int boundedLength(const char* protein, int proteinLength) {
  // A result of 0 makes insideProtein refuse every range, so callers need no null test of their
  // own. A text of 5 residues with a claimed length of 8 gives 5.
  if (protein == nullptr || proteinLength <= 0) return 0;
  return static_cast<int>(::strnlen(protein, static_cast<std::size_t>(proteinLength)));
}

bool insideProtein(int start, int end, int proteinLength) {
  return start >= 1 && start <= end && end <= proteinLength;
}

void record(pv_errs* errs, int code) {
  if (errs != nullptr) errs->setError(code);
}

// The modification's neutral losses less `shift` (per mass type), with one loss of 0 first
// when it has none and the monoisotopic shift is positive; the required flags follow.
void setShiftedLosses(pv_modification& target, const pv_modification& source, const double shift[2]) {
  std::vector<double> losses[2] = {source.getNeutralLoss(MASS_TYPE_MONO), source.getNeutralLoss(MASS_TYPE_AVE)};
  std::vector<bool> required = source.getNeutralLossRequired();
  // A shift of 18 turns a listed loss of 98 into 80. With no loss listed there would be nothing to
  // carry the shift, so the added zero becomes a required loss of -18.
  if (losses[0].empty() && shift[0] > 0.0) {
    losses[0].assign(1, 0.0);
    losses[1].assign(1, 0.0);
    required.assign(1, true);
  }
  // The monoisotopic list sets the length: a missing average loss counts as 0 before the shift,
  // and surplus average losses are dropped.
  losses[1].resize(losses[0].size(), 0.0);
  for (int k = 0; k < 2; ++k) {
    for (double& loss : losses[k]) loss -= shift[k];
  }
  pv_modification_exact::setNeutralLoss(target, losses[0], losses[1], required);
}

// A new modification of the same kind and title as `source`, measured against `masses`.
pv_modification sameKind(const pv_modification& source, const pv_masses* masses) {
  // Only kind, title and mass table come across. The caller has to add the residues, terminus
  // masses and neutral losses.
  pv_modification copy;
  copy.setModificationType(source.getModificationType());
  pv_modification_exact::setTitle(copy, source.getTitle().c_str());
  copy.copyMassFile(masses);
  return copy;
}

}  // namespace

pv_aahelper::pv_aahelper() { defaultValues(); }

pv_aahelper::pv_aahelper(const pv_aahelper& src) : pv_errors() { copyFrom(&src); }

pv_aahelper& pv_aahelper::operator=(const pv_aahelper& src) {
  copyFrom(&src);
  return *this;
}

pv_aahelper::~pv_aahelper() = default;

void pv_aahelper::copyFrom(const pv_aahelper* src) {
  // The self test has to come before defaultValues, which would otherwise wipe the source. The
  // error list is not copied.
  if (src == nullptr || src == this) return;
  defaultValues();
  baseMasses_.copyFrom(&src->baseMasses_);
  workingMasses_.copyFrom(&src->workingMasses_);
  fixedMods_ = src->fixedMods_;
  varMods_ = src->varMods_;
  internalMods_ = src->internalMods_;
  enzyme_.copyFrom(&src->enzyme_);
  enzymeSet_ = src->enzymeSet_;
  digestion_ = src->digestion_;
}

// Also ends a running iteration and forgets the enzyme, so startIteratePeptides refuses until
// setEnzyme is called again.
void pv_aahelper::defaultValues() {
  baseMasses_.defaultValues();
  workingMasses_.defaultValues();
  clearMods();
  enzyme_.defaultValues();
  enzymeSet_ = false;
  digestion_.stop();
}

void pv_aahelper::setEnzyme(const pv_enzyme* enzyme) {
  if (enzyme == nullptr) return;
  enzyme_.copyFrom(enzyme);
  enzymeSet_ = true;
}

const pv_enzyme* pv_aahelper::getEnzyme() const { return &enzyme_; }

void pv_aahelper::setMasses(const pv_masses* masses) {
  // Null keeps the present masses. Otherwise the working table loses its fixed modifications while
  // the modification lists stay as they are, so setAvailableModifications has to be called
  // afterwards to bring them back in step.
  if (masses == nullptr) return;
  baseMasses_.copyFrom(masses);
  workingMasses_.copyFrom(masses);
}

const pv_masses* pv_aahelper::getMasses() const { return &workingMasses_; }
pv_modvector pv_aahelper::getFixedMods() const { return fixedMods_; }
pv_modvector pv_aahelper::getVarMods() const { return varMods_; }

void pv_aahelper::clearMods() {
  // Empties the lists only; masses of fixed modifications already written into workingMasses_
  // remain there until that table is copied afresh.
  fixedMods_.clearModifications();
  varMods_.clearModifications();
  internalMods_.clear();
}

void pv_aahelper::setAvailableModifications(const pv_modvector* fixedMods, const pv_modvector* varMods) {
  clearMods();
  // Starting again from the base table keeps fixed modifications from adding up over repeated
  // calls. It must precede the variable modifications, which are measured against the finished
  // working masses.
  workingMasses_.copyFrom(&baseMasses_);
  fixedMods_ = workingMasses_.applyFixedMods(fixedMods, &errs_);
  if (varMods == nullptr) return;
  pv_internal_modlist freeCopies;
  for (int n = 0; n < varMods->getNumberOfModifications(); ++n) {
    // The first unusable modification ends the set-up: those before it stay available, those after
    // it are not looked at, and the free copies collected so far are not added.
    if (!addVariableModification(varMods->getModificationByNumber(n), n, freeCopies)) return;
  }
  // Free copies go behind all the regular entries, so that entry n of internalMods_ belongs to
  // variable modification n. primaryLossPosition relies on this when it uses the number as an
  // index.
  for (int i = 0; i < freeCopies.size(); ++i) internalMods_.append(freeCopies.entry(i), freeCopies.numberOf(i));
}

bool pv_aahelper::addVariableModification(const pv_modification* modification, int number,
                                          pv_internal_modlist& freeCopies) {
  if (modification == nullptr || modification->getTitle().empty()) {
    errs_.setError(2567);
    return false;
  }
  const int type = modification->getModificationType();
  if (needsResidues(type) && modification->getNumberOfModifiedResidues() == 0) {
    errs_.setError(2567);
    return false;
  }
  // Each accepted modification adds one entry here and one to internalMods_ below, which keeps the
  // two lists parallel.
  varMods_.appendModification(modification);
  if (type == 0) {
    addResidueModification(*modification, number, freeCopies);
  } else if (isCTerminalType(type) || isNTerminalType(type)) {
    addTerminalModification(*modification, number, isNTerminalType(type));
  } else {
    // A kind the calculations do not know: kept in its place so the lists stay parallel.
    internalMods_.append(modification, number);
  }
  return true;
}

void pv_aahelper::addResidueModification(const pv_modification& modification, int number,
                                         pv_internal_modlist& freeCopies) {
  const int residues = modification.getNumberOfModifiedResidues();
  int onFixed = 0;
  // Counts the residues of this modification that already carry a fixed one. With none, the
  // modification can be used unchanged.
  for (int r = 0; r < residues; ++r) onFixed += workingMasses_.isResidueModified(modification.getModifiedResidue(r));
  if (onFixed == 0) {
    internalMods_.append(&modification, number);
    return;
  }
  // The modification is split by residue. Residues with a fixed modification are measured against
  // the working masses, so that the delta is the step from the fixed to the variable form; the
  // others keep the modification's own mass table and losses.
  pv_modification fixedCopy = sameKind(modification, &workingMasses_);
  pv_modification freeCopy = sameKind(modification, modification.getMassFile());
  pv_modification_exact::setNeutralLoss(freeCopy, modification.getNeutralLoss(MASS_TYPE_MONO),
                                        modification.getNeutralLoss(MASS_TYPE_AVE), modification.getNeutralLossRequired());
  for (int r = 0; r < residues; ++r) {
    const char residue = modification.getModifiedResidue(r);
    const double mono = modification.getResidueMass(MASS_TYPE_MONO, residue);
    const double average = modification.getResidueMass(MASS_TYPE_AVE, residue);
    if (!workingMasses_.isResidueModified(residue)) {
      pv_modification_exact::appendModifiedResidue(freeCopy, residue, mono, average);
      continue;
    }
    pv_modification_exact::appendModifiedResidue(fixedCopy, residue, mono, average);
    // The loss of the fixed modification on this residue, which the fragment residue mass
    // already lacks.
    double fixedLoss[2];
    for (int k = 0; k < 2; ++k) {
      fixedLoss[k] = workingMasses_.getResidueMass(kMassTypes[k], residue) -
                     workingMasses_.getFragResidueMass(kMassTypes[k], residue);
    }
    setShiftedLosses(fixedCopy, modification, fixedLoss);
  }
  internalMods_.append(&fixedCopy, number);
  // For a modification of S and T with a fixed one on S, onFixed is 1 of 2: the fixed copy holds S
  // and the free copy T, both under the same number. If both residues were fixed, the free copy
  // would be empty and is left out.
  if (onFixed < residues) freeCopies.append(&freeCopy, number);
}

void pv_aahelper::addTerminalModification(const pv_modification& modification, int number, bool nTerminus) {
  pv_modification copy = sameKind(modification, &workingMasses_);
  // The residues serve only to test whether the terminal residue matches, so their masses are 0;
  // the mass of the modification is set on the terminus below.
  for (int r = 0; r < modification.getNumberOfModifiedResidues(); ++r) {
    pv_modification_exact::appendModifiedResidue(copy, modification.getModifiedResidue(r), 0.0, 0.0);
  }
  double terminalLoss[2];
  for (int k = 0; k < 2; ++k) {
    terminalLoss[k] = nTerminus ? workingMasses_.getNtermNeutralLoss(kMassTypes[k])
                                : workingMasses_.getCtermNeutralLoss(kMassTypes[k]);
  }
  setShiftedLosses(copy, modification, terminalLoss);
  if (nTerminus) {
    pv_modification_exact::setTerminusMass(copy, true, modification.getNTerminusMass(MASS_TYPE_MONO),
                                           modification.getNTerminusMass(MASS_TYPE_AVE));
  } else {
    pv_modification_exact::setTerminusMass(copy, false, modification.getCTerminusMass(MASS_TYPE_MONO),
                                           modification.getCTerminusMass(MASS_TYPE_AVE));
  }
  internalMods_.append(&copy, number);
}

// ---- peptide iteration ----

bool pv_aahelper::iscleavagepoint(char before, char after) const {
  return digestion_.isCleavagePoint(enzyme_, before, after);
}

void pv_aahelper::startIteratePeptides(const char* protein, int length, int maxMissed) {
  // An error also stops any earlier iteration, so that a caller cannot go on with peptides of the
  // previous protein.
  if (!enzymeSet_) {
    errs_.setError(2566);
    stopIteratePeptides();
    return;
  }
  digestion_.start(enzyme_, protein, length, maxMissed);
}

bool pv_aahelper::getNextPeptide() { return digestion_.next(enzyme_); }
// The digestion counts residues from 0, while callers of this class count from 1: its position 0
// is reported as 1, the form that calcPeptideMZ and createPeptide accept.
int pv_aahelper::getPepStart() const { return digestion_.getStart() + 1; }
int pv_aahelper::getPepEnd() const { return digestion_.getEnd() + 1; }
int pv_aahelper::getMissed() const { return digestion_.getMissed(); }
void pv_aahelper::stopIteratePeptides() { digestion_.stop(); }

// ---- peptide masses ----

double pv_aahelper::protonMass(MASS_TYPE massType) const {
  return workingMasses_.getHydrogenMass(massType) - workingMasses_.getElectronMass();
}

double pv_aahelper::toMz(double neutral, int charge, MASS_TYPE massType) const {
  // A neutral mass of 1000 at charge 2 gives 500 plus one proton mass, and at charge -2 it gives
  // 500 minus one. Charge 0 returns the neutral mass and so avoids a division by zero.
  if (charge > 0) return neutral / charge + protonMass(massType);
  if (charge < 0) return neutral / -charge - protonMass(massType);
  return neutral;
}

double pv_aahelper::calcPeptideMZ(const char* protein, int proteinLength, int start, int end,
                                  const std::vector<int>& counts, int charge, MASS_TYPE massType,
                                  pv_errs* errs) const {
  const int length = boundedLength(protein, proteinLength);
  // counts[n] says how many copies of variable modification n the peptide carries. It may be
  // shorter than the list of modifications, in which case the missing ones count as 0, but not
  // longer.
  if (counts.size() > static_cast<std::size_t>(varMods_.getNumberOfModifications()) ||
      !insideProtein(start, end, length)) {
    record(errs, 2562);
    return 0.0;
  }
  // A working copy that falls by one with each placed modification; whatever is left at the end
  // could not be placed.
  std::vector<int> left = counts;
  const auto wanted = [&left](int number) {
    return number >= 0 && static_cast<std::size_t>(number) < left.size() && left[static_cast<std::size_t>(number)] > 0;
  };
  double mass = workingMasses_.getNterminalMass(massType) + workingMasses_.getCterminalMass(massType);
  for (int position = start; position <= end; ++position) {
    const char residue = protein[position - 1];
    mass += workingMasses_.getResidueMass(massType, residue);
    // Copies go to the first residues that match, from the start of the peptide. With a count of 2
    // and three matching residues, the first two take the delta and the third stays unmodified.
    for (int i = 0; i < internalMods_.size(); ++i) {
      const pv_modification* entry = internalMods_.entry(i);
      const int number = internalMods_.numberOf(i);
      if (entry == nullptr || entry->getModificationType() != 0 || !wanted(number)) continue;
      if (!entry->isResidueModified(residue)) continue;
      mass += entry->getDelta(massType);
      --left[static_cast<std::size_t>(number)];
    }
  }
  const char first = protein[start - 1];
  const char last = protein[end - 1];
  bool nTaken = false;
  bool cTaken = false;
  for (int i = 0; i < internalMods_.size(); ++i) {
    const pv_modification* entry = internalMods_.entry(i);
    const int number = internalMods_.numberOf(i);
    if (entry == nullptr || !wanted(number)) continue;
    const int type = entry->getModificationType();
    bool applies = false;
    switch (type) {
      case 1:
      case 2: applies = true; break;
      // Types 3, 4, 7 and 8 need the end of the protein itself, not just of the peptide: start
      // must be 1, or end must equal the length found in the text.
      case 3: applies = start == 1; break;
      case 4: applies = end == length; break;
      case 5: applies = entry->isResidueModified(first); break;
      case 6: applies = entry->isResidueModified(last); break;
      case 7: applies = start == 1 && entry->isResidueModified(first); break;
      case 8: applies = end == length && entry->isResidueModified(last); break;
      default: break;
    }
    if (!applies) continue;
    bool& taken = isNTerminalType(type) ? nTaken : cTaken;
    int& count = left[static_cast<std::size_t>(number)];
    // A terminus holds one modification, so a count of 2, or a second modification for the same
    // terminus, is an error. The calculation goes on without it.
    if (count != 1 || taken) {
      record(errs, 2562);
      continue;
    }
    mass += entry->getDelta(massType);
    --count;
    taken = true;
  }
  // Catches copies that found no place, and negative counts as well. The error is recorded once
  // for all of them, and the m/z of what could be placed is still returned.
  for (int count : left) {
    if (count == 0) continue;
    record(errs, 2562);
    break;
  }
  return toMz(mass, charge, massType);
}

const pv_modification* pv_aahelper::placedModification(int number, int k, const std::string& peptide, int start,
                                                       int end, int proteinLength, pv_errs* errs) const {
  const int length = static_cast<int>(peptide.size());
  // Slot 0 stands for the N-terminus, slots 1 to length for the residues and slot length + 1 for
  // the C-terminus. The terminal slots have no residue and look up with a null character.
  const char residue = k >= 1 && k <= length ? peptide[static_cast<std::size_t>(k - 1)] : '\0';
  const pv_modification* entry = internalMods_.applicable(number, residue);
  // A type above 8 is passed over without an error, whereas a known type in an unsuitable slot is
  // reported.
  if (entry == nullptr || entry->getModificationType() > 8) return nullptr;
  if (!pv_internal_modlist::fits(*entry, k, peptide, start == 1, end == proteinLength)) {
    record(errs, 2562);
    return nullptr;
  }
  return entry;
}

pv_peptide pv_aahelper::createPeptide(const char* protein, int proteinLength, int start, int end,
                                      const std::vector<int>& varMods, const std::vector<int>& primaryNl, int charge,
                                      MASS_TYPE massType, pv_errs* errs) const {
  const int proteinResidues = boundedLength(protein, proteinLength);
  if (!insideProtein(start, end, proteinResidues)) {
    record(errs, 2562);
    return pv_peptide();
  }
  const std::string peptide(protein + start - 1, static_cast<std::size_t>(end - start + 1));
  const int length = static_cast<int>(peptide.size());
  std::string primaryText;
  // A vector of the wrong size is reported but does not stop the work: the slots it does have are
  // still used, and the primary loss text stays empty.
  if (varMods.size() == static_cast<std::size_t>(length) + 2) {
    primaryText = convertPrimaryNlVectorToString(varMods, primaryNl, errs);
  } else {
    record(errs, 2562);
  }
  double mr = workingMasses_.getNterminalMass(massType) + workingMasses_.getCterminalMass(massType);
  for (char residue : peptide) mr += workingMasses_.getResidueMass(massType, residue);
  int missed = 0;
  // Cleavage points strictly inside the peptide are the missed ones; its two ends are not tested.
  for (int k = 1; k < length; ++k) {
    missed += iscleavagepoint(peptide[static_cast<std::size_t>(k - 1)], peptide[static_cast<std::size_t>(k)]);
  }
  const int numberOfVarMods = varMods_.getNumberOfModifications();
  std::string varModsText(static_cast<std::size_t>(length) + 2, '0');
  for (std::size_t j = 0; j < varModsText.size() && j < varMods.size(); ++j) {
    // In varMods 0 means unmodified and n means variable modification n - 1, so this gives -1 for
    // an empty slot.
    const int number = varMods[j] - 1;
    if (number < 0) continue;
    if (number >= numberOfVarMods) {
      record(errs, 2562);
      continue;
    }
    const pv_modification* entry =
        placedModification(number, static_cast<int>(j), peptide, start, end, proteinResidues, errs);
    if (entry == nullptr) continue;
    mr += entry->getDelta(massType);
    // Writes the number as one character counted from '1': modification 0 becomes '1', and
    // modification 9 becomes ':', the character after '9'. Readers have to subtract '1' rather
    // than parse a digit.
    varModsText[j] = static_cast<char>('1' + number);
  }
  pv_peptide result(0, 0, missed, mr, 0.0, 0.0, charge, 0, peptide.c_str(), 0, varModsText.c_str(), 0.0,
                    std::string(static_cast<std::size_t>(pv_fragmentationrules::getTotalSeriesOutput()), '0').c_str(),
                    0, 0);
  result.setPrimaryNlStr(primaryText.c_str());
  return result;
}

// ---- primary neutral losses ----

int pv_aahelper::primaryLossPosition(int number, int primary) const {
  const pv_modification* entry = internalMods_.entry(number);
  if (entry == nullptr || primary < 1) return 0;
  const std::vector<double> losses = entry->getNeutralLoss(MASS_TYPE_MONO);
  const std::vector<bool> required = entry->getNeutralLossRequired();
  int seen = 0;
  for (std::size_t i = 0; i < losses.size(); ++i) {
    // Optional losses are passed over but still take up a position. With flags false, true, true,
    // the second required loss is at position 3. A loss without a flag counts as required.
    if (i < required.size() && !required[i]) continue;
    if (++seen == primary) return static_cast<int>(i) + 1;
  }
  return 0;
}

std::string pv_aahelper::convertPrimaryNlVectorToString(const std::vector<int>& varMods,
                                                        const std::vector<int>& primaryNl, pv_errs* errs) const {
  if (primaryNl.empty()) return std::string();
  if (primaryNl.size() != varMods.size()) {
    record(errs, 2562);
    return std::string();
  }
  const int numberOfVarMods = varMods_.getNumberOfModifications();
  std::string text;
  bool anyChoice = false;
  for (std::size_t j = 0; j < varMods.size(); ++j) {
    const int number = varMods[j] - 1;
    const int primary = primaryNl[j];
    // A choice of loss makes sense only where a modification sits, so one on an unmodified slot
    // voids the whole text, as does a number beyond the variable modifications.
    if (number >= numberOfVarMods || (number < 0 && primary > 0)) {
      record(errs, 2562);
      return std::string();
    }
    if (number < 0 || primary <= 0) {
      text += '0';
      continue;
    }
    const int position = primaryLossPosition(number, primary);
    if (position == 0) {
      record(errs, 2562);
      return std::string();
    }
    text += static_cast<char>('0' + position);
    anyChoice = true;
  }
  // A text of zeros alone would say nothing, so no choice at all is given as an empty string.
  return anyChoice ? text : std::string();
}

std::vector<int> pv_aahelper::convertPrimaryNlStringToVector(const std::string& varMods,
                                                             const std::string& primaryNl, pv_errs* errs) const {
  if (primaryNl.empty()) return {};
  if (primaryNl.size() != varMods.size()) {
    record(errs, 2562);
    return {};
  }
  const int numberOfVarMods = varMods_.getNumberOfModifications();
  std::vector<int> positions;
  positions.reserve(primaryNl.size());
  for (std::size_t j = 0; j < primaryNl.size(); ++j) {
    if (primaryNl[j] == '0') {
      positions.push_back(0);
      continue;
    }
    // Reverses the character coding of createPeptide. An unmodified slot, '0', gives -1, so a loss
    // chosen there is refused.
    const int number = varMods[j] - '1';
    const int position = number < 0 || number >= numberOfVarMods ? 0 : primaryLossPosition(number, primaryNl[j] - '0');
    if (position == 0) {
      record(errs, 2562);
      return {};
    }
    positions.push_back(position);
  }
  return positions;
}

// ---- fragments ----

bool pv_aahelper::cfr(const pv_peptide* peptide, int series, int charge, double minMass, double maxMass,
                      MASS_TYPE massType, std::vector<double>* mzs, std::vector<pv_fragment>* fragments,
                      pv_errs* errs) const {
  const std::string sequence = peptide == nullptr ? std::string() : peptide->getPeptideStr(true);
  const std::string varMods = peptide == nullptr ? std::string() : peptide->getVarModsStr();
  // The modification text needs one character per residue and one for each terminus. This test
  // comes before the outputs are cleared, so on failure the caller's vectors keep their contents.
  if (sequence.empty() || varMods.size() != sequence.size() + 2) {
    record(errs, 2564);
    return false;
  }
  const std::vector<int> primary = convertPrimaryNlStringToVector(varMods, peptide->getPrimaryNlStr(), errs);
  if (mzs != nullptr) mzs->clear();
  if (fragments != nullptr) fragments->clear();
  pv_fragment_pass pass(workingMasses_, internalMods_, varMods_.getNumberOfModifications(), massType);
  pass.run(sequence, varMods, primary, series, charge, minMass, maxMass, mzs, fragments, errs);
  return true;
}

std::vector<double> pv_aahelper::calcFragments(const pv_peptide* peptide, int series, bool doubleCharged,
                                               double minMass, double maxMass, MASS_TYPE massType,
                                               std::vector<pv_fragment>* fragments, pv_errs* errs) const {
  // Cleared here too because a refusal below, or in cfr, would otherwise leave fragments of an
  // earlier call in place.
  if (fragments != nullptr) fragments->clear();
  const bool singleOnly = series == 4 || series == 17 || series == 18 || series == 22 || series == 23 || series == 24;
  if (doubleCharged && singleOnly) {
    if (errs != nullptr) errs->setError(2565, series);
    return {};
  }
  int charge = doubleCharged ? 2 : 1;
  // The fragments take the polarity of the peptide: for a peptide of charge -3, a doubly charged
  // series is calculated at -2. A null peptide passes through and is reported by cfr.
  if (peptide != nullptr && peptide->getCharge() < 0) charge = -charge;
  std::vector<double> mzs;
  if (!cfr(peptide, series, charge, minMass, maxMass, massType, &mzs, fragments, errs)) {
    if (fragments != nullptr) fragments->clear();
    return {};
  }
  return mzs;
}

std::vector<double> pv_aahelper::calcFragments(const pv_peptide* peptide, int series, bool doubleCharged,
                                               double minMass, double maxMass, MASS_TYPE massType,
                                               pv_fragmentvector* fragments, pv_errs* errs) const {
  return calcFragments(peptide, series, doubleCharged, minMass, maxMass, massType,
                       fragments == nullptr ? nullptr : fragments->getVector(), errs);
}

bool pv_aahelper::calcFragmentsEx(const pv_peptide* peptide, int series, int charge, double minMass,
                                  double maxMass, MASS_TYPE massType, std::vector<pv_fragment>* fragments,
                                  pv_errs* errs) const {
  // Unlike calcFragments, this takes the signed charge as given, without the check on singly
  // charged series, and leaves the fragments untouched when it returns false.
  return cfr(peptide, series, charge, minMass, maxMass, massType, nullptr, fragments, errs);
}

bool pv_aahelper::calcFragmentsEx(const pv_peptide* peptide, int series, int charge, double minMass,
                                  double maxMass, MASS_TYPE massType, pv_fragmentvector* fragments,
                                  pv_errs* errs) const {
  return calcFragmentsEx(peptide, series, charge, minMass, maxMass, massType,
                         fragments == nullptr ? nullptr : fragments->getVector(), errs);
}

}  // namespace halvorn
