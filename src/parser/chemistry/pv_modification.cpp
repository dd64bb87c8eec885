#include "chemistry/pv_modification.h"

#include <cctype>

#include "core/pv_number_text.h"
#include "xml/pv_umod_configfile.h"
#include "chemistry/pv_unimod_group.h"

namespace halvorn {
namespace {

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

bool isNTerminusType(int type) { return type == 1 || type == 3 || type == 5 || type == 7; }
bool isCTerminusType(int type) { return type == 2 || type == 4 || type == 6 || type == 8; }
bool hasResidueLines(int type) { return type >= 5 && type <= 8; }

}  // namespace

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
  defaultValues();
  pv_customproperty::copyFrom(src);
  title_ = src->title_;
  type_ = src->type_;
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
  ownedMasses_ = std::make_unique<pv_masses>();
  massFile_ = ownedMasses_.get();
}

const pv_masses* pv_modification::getMassFile() const { return massFile_; }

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

void pv_modification::setTitle(const char* title) {
  title_ = title == nullptr ? std::string() : std::string(title);
  const int line = findProperty("Title", 0);
  if (line >= 0) {
    setPropValStringByNumber(line, title_.c_str());
    return;
  }
  appendProperty("Title", title_.c_str(), ":", true);
}

void pv_modification::setModificationType(int type) {
  if (type == type_) return;
  type_ = type;
  removePositionLines();
}

void pv_modification::setHidden(bool hidden) {
  hidden_ = hidden;
  if (!hidden) {
    delProp("Hidden");
    return;
  }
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

void pv_modification::setDelta(double mono, double average) {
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
  if (hasResidueLines(type_)) {
    for (int k = 0; k < 2; ++k) nTerminusMass_[k] = cTerminusMass_[k] = 0.0;
  }
  for (const char* key : {"Residues", "ResiduesNterm", "ResiduesCterm", "ResiduesProteinNterm", "ResiduesProteinCterm"}) {
    delProp(key);
  }
}

void pv_modification::appendModifiedResidue(char letter, double mono, double average) {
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

void pv_modification::setNTerminusMass(double mono, double average) {
  if (!isNTerminusType(type_)) return;
  delta_[0] = mono - terminalMass(true, MASS_TYPE_MONO);
  delta_[1] = average - terminalMass(true, MASS_TYPE_AVE);
  storeTerminus(true, mono, average);
}

void pv_modification::setCTerminusMass(double mono, double average) {
  if (!isCTerminusType(type_)) return;
  delta_[0] = mono - terminalMass(false, MASS_TYPE_MONO);
  delta_[1] = average - terminalMass(false, MASS_TYPE_AVE);
  storeTerminus(false, mono, average);
}

void pv_modification::setNeutralLoss(std::vector<double> mono, std::vector<double> average,
                                     std::vector<bool> required) {
  delProp("NeutralLoss");
  if (average.size() < mono.size()) average.resize(mono.size(), 0.0);
  const bool withFlags = !required.empty();
  if (required.size() < mono.size()) required.resize(mono.size(), true);
  if (!withFlags) required.assign(mono.size(), true);
  for (std::size_t i = 0; i < mono.size(); ++i) {
    std::string text = pairText(mono[i], average[i]);
    if (withFlags) text += required[i] ? " 0" : " 1";
    appendProperty("NeutralLoss", text.c_str(), ":", false);
  }
  neutralLosses_[0] = std::move(mono);
  neutralLosses_[1] = std::move(average);
  neutralLossRequired_ = std::move(required);
}

void pv_modification::writeLossLines(const char* key, const std::vector<double>& mono,
                                     const std::vector<double>& average) {
  delProp(key);
  for (std::size_t i = 0; i < mono.size(); ++i) appendMassLine(key, mono[i], average[i]);
}

void pv_modification::setPepNeutralLoss(std::vector<double> mono, std::vector<double> average) {
  if (average.size() < mono.size()) average.resize(mono.size(), 0.0);
  writeLossLines("PepNeutralLoss", mono, average);
  pepNeutralLosses_[0] = std::move(mono);
  pepNeutralLosses_[1] = std::move(average);
}

void pv_modification::setReqPepNeutralLoss(std::vector<double> mono, std::vector<double> average) {
  if (average.size() < mono.size()) average.resize(mono.size(), 0.0);
  writeLossLines("ReqPepNeutralLoss", mono, average);
  reqPepNeutralLosses_[0] = std::move(mono);
  reqPepNeutralLosses_[1] = std::move(average);
}

void pv_modification::appendIgnoreMass(double mono, double average) {
  ignoreMasses_[0].push_back(mono);
  ignoreMasses_[1].push_back(average);
  appendProperty("Ignore", pairText(mono, average).c_str(), ": ", false);
}

void pv_modification::clearIgnoreMasses() {
  ignoreMasses_[0].clear();
  ignoreMasses_[1].clear();
  delProp("Ignore");
}

bool pv_modification::getFromUnimod(const char* name, const pv_umod_configfile* unimod) {
  defaultValues();
  if (name == nullptr || unimod == nullptr) return false;
  const int index = unimod->findModFileName(name);
  if (index < 0) return false;
  for (const pv_unimod_group& group : unimodGroups(*unimod->getModificationByNumber(index))) {
    if (group.title != name) continue;
    fillFromUnimod(group, *unimod);
    return true;
  }
  return false;
}

void pv_modification::fillFromUnimod(const pv_unimod_group& group, const pv_umod_configfile& unimod) {
  const pv_umod_specificity& first = *group.first;
  const pv_umod_modification& source = *group.source;
  setTitle(group.title.c_str());
  setHidden(first.isHidden());
  substitution_ = first.getClassification() == "AA substitution";
  ownedMasses_ = std::make_unique<pv_masses>(unimod);
  massFile_ = ownedMasses_.get();
  for (int i = 0; i < source.getNumberOfIgnores(); ++i) {
    appendIgnoreMass(source.getIgnore(i)->getMonoMass(), source.getIgnore(i)->getAvgeMass());
  }
  std::vector<double> lossMono, lossAverage;
  std::vector<bool> lossRequired;
  for (int i = 0; i < first.getNumberOfNeutralLosses(); ++i) {
    const pv_umod_neutralloss* loss = first.getNeutralLoss(i);
    lossMono.push_back(loss->getMonoMass());
    lossAverage.push_back(loss->getAvgeMass());
    lossRequired.push_back(!loss->isFlag());
  }
  setNeutralLoss(lossMono, lossAverage, lossRequired);
  std::vector<double> pep[2], reqPep[2];
  for (int i = 0; i < first.getNumberOfPepNeutralLosses(); ++i) {
    const pv_umod_neutralloss* loss = first.getPepNeutralLoss(i);
    std::vector<double>* into = loss->isFlag() ? reqPep : pep;
    into[0].push_back(loss->getMonoMass());
    into[1].push_back(loss->getAvgeMass());
  }
  setPepNeutralLoss(pep[0], pep[1]);
  setReqPepNeutralLoss(reqPep[0], reqPep[1]);
  setModificationType(group.type);
  for (char letter : group.residues) appendModifiedResidue(letter, 0.0, 0.0);
  const pv_umod_composition* delta = source.getDelta();
  const double mono = delta == nullptr ? 0.0 : delta->getMonoMass();
  const double average = delta == nullptr ? 0.0 : delta->getAvgeMass();
  // The delta gives the residue masses (type 0) or the terminus mass of the other types.
  setDelta(mono, average);
}

}  // namespace halvorn
