/*
 * Keeps the monoisotopic and average masses of the residues A to Z, of four atoms, the electron
 * and the terminal groups, and reads and writes them as a masses file. Each residue, atom and
 * electron mass exists twice: as a number, reached through pointers that may lead into a caller's
 * arrays, and as text in lines_, which is what a save writes. A read starts from the defaults,
 * lays the interpreted lines over them and then rebuilds the lines from the numbers. Modifications
 * and isotopes change the numbers and not the lines. A read that stopped is remembered in
 * completeness_, and save_file then refuses.
 */
#include "chemistry/pv_masses.h"

#include <cctype>
#include "core/pv_save_guard.h"
#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "core/pv_english_locale_scope.h"
#include "core/pv_filesource.h"
#include "chemistry/pv_modvector.h"
#include "core/pv_number_text.h"
#include "core/pv_open_config_file.h"
#include "xml/pv_quant_component.h"
#include "core/pv_scan_double.h"
#include "core/pv_text_utils.h"
#include "xml/pv_umod_configfile.h"

namespace halvorn {
namespace {

constexpr const char* kDefaultFileName = "../config/masses";
constexpr const char* kStatusPage = "<BODY><H1>Parvex search status page</H1>";
constexpr int kLineCapacity = 299;  // 298 characters and the terminating NUL
// What 768 shows for an answer without any value line.
constexpr const char* kNoValue = "the end of the text";
// Both limits are themselves allowed, and they bind the lines read from a file as well as the
// values given to the setters.
constexpr double kLowerLimit = 0.0;
constexpr double kUpperLimit = 300.0;
constexpr std::size_t kMaxNumberRun = 20;  // characters of one number

// Row 0 is monoisotopic and row 1 average, the order of kindIndex; the column is the letter minus
// 'A'. J and O (columns 9 and 14) have the mass 0.0.
constexpr double kDefaultResidues[2][26] = {
    {71.037114, 114.53494, 103.009185, 115.026943, 129.042593, 147.068414, 57.021464, 137.058912, 113.084064,
     0.0, 128.094963, 113.084064, 131.040485, 114.042927, 0.0, 97.052764, 128.058578, 156.101111, 87.032028,
     101.047679, 150.95363, 99.068414, 186.079313, 111.0, 163.063329, 128.55059},
    {71.0779, 114.595, 103.1429, 115.0874, 129.114, 147.1739, 57.0513, 137.1393, 113.1576, 0.0, 128.1723,
     113.1576, 131.1961, 114.1026, 0.0, 97.1152, 128.1292, 156.1857, 87.0773, 101.1039, 150.0379, 99.1311,
     186.2099, 111.0, 163.1733, 128.6216}};
// Rows run hydrogen, carbon, nitrogen, oxygen, as do the two name tables below. Loops cast the row
// number to atom, so the enumeration has to keep the same order.
constexpr double kDefaultAtoms[4][2] = {{1.007825, 1.00794}, {12.0, 12.011}, {14.00307, 14.0067}, {15.99491, 15.9994}};
constexpr const char* kAtomLines[4] = {"HYDROGEN", "CARBON", "NITROGEN", "OXYGEN"};
constexpr const char* kAtomSymbols[4] = {"H", "C", "N", "O"};
constexpr double kDefaultElectron = 0.000549;

// Index 0 to 25 of a letter after upper-casing; -1 outside A..Z.
int letterIndex(char letter) {
  // The cast matters because std::toupper is undefined for a negative char other than EOF.
  const int upper = std::toupper(static_cast<unsigned char>(letter));
  return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

int kindIndex(MASS_TYPE type) { return type == MASS_TYPE_MONO ? 0 : 1; }

// "%.9f" without its trailing zeros, one digit staying after the decimal point.
std::string massText(double value) {
  // Nine decimals fix the precision a saved mass can have: 1.00794 becomes "1.007940000" and is
  // then cut to "1.00794".
  std::string text = fixedText(value, 9);
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return text;
  std::size_t last = text.find_last_not_of('0');
  // For 12.0 the last character that is not '0' is the point itself; stepping one past it leaves
  // "12.0" and not "12.".
  if (last == point) ++last;
  text.erase(last + 1);
  return text;
}

bool startsNoCase(const char* line, const char* key) {
  return compareStartNoCase(line, key, static_cast<unsigned>(std::strlen(key))) == 0;
}

bool isNumberGap(char c) { return c == ' ' || c == '\t' || c == ','; }

}  // namespace

pv_masses::pv_masses() {
  // The pointers must be set first, since defaultValues writes the default masses through them.
  useInternalStorage();
  defaultValues();
}

pv_masses::pv_masses(const char* fileName, const pv_connection_settings* settings) {
  useInternalStorage();
  if (settings != nullptr) connectionSettings_.copyFrom(settings);
  // Stored before the read because defaultValues, which read_file calls first, replaces only an
  // empty name; a null name therefore ends up as the default file.
  fileName_ = fileName == nullptr ? std::string() : std::string(fileName);
  read_file();
}

pv_masses::pv_masses(const pv_umod_configfile& unimod) {
  useInternalStorage();
  copyFrom(&unimod);
}

pv_masses::pv_masses(const pv_umod_configfile& unimod, const pv_quant_component& component) {
  useInternalStorage();
  copyFrom(&unimod);
  // Runs after the plain copy and overwrites the residue and atom masses that copy has just set;
  // the electron mass and the text lines stay as the copy left them.
  applyIsotopes(&unimod, &component);
}

// The copy gets storage of its own even when src works on a caller's arrays, and it starts with an
// empty error list, as copyFrom does not carry errors over.
pv_masses::pv_masses(const pv_masses& src) : pv_errors() {
  useInternalStorage();
  defaultValues();
  copyFrom(&src);
}

pv_masses& pv_masses::operator=(const pv_masses& src) {
  copyFrom(&src);
  return *this;
}

pv_masses::~pv_masses() = default;

// Points every mass at the object's own arrays. These pointers are why copying is written by hand:
// a memberwise copy would leave two objects sharing one set of masses.
void pv_masses::useInternalStorage() {
  residues_[0] = ownResidues_[0];
  residues_[1] = ownResidues_[1];
  for (int a = 0; a < 4; ++a) atoms_[a] = ownAtoms_[a];
  electron_ = &ownElectron_;
}

// Copies the values through the pointers and leaves the pointers alone, so arrays handed over with
// setStorage receive the masses of src and the two objects stay independent.
void pv_masses::copyFrom(const pv_masses* src) {
  if (src == nullptr || src == this) return;
  // The lines are taken as they stand and not rebuilt from the numbers, so comment lines come
  // along and modified masses of src do not slip into the text.
  lines_.copyFrom(&src->lines_);
  for (int i = 0; i < 26; ++i) {
    for (int k = 0; k < 2; ++k) {
      residues_[k][i] = src->residues_[k][i];
      fragments_[k][i] = src->fragments_[k][i];
    }
    modified_[i] = src->modified_[i];
  }
  std::memcpy(terminals_, src->terminals_, sizeof terminals_);
  for (int a = 0; a < 4; ++a) {
    atoms_[a][0] = src->atoms_[a][0];
    atoms_[a][1] = src->atoms_[a][1];
  }
  *electron_ = *src->electron_;
  fileName_ = src->fileName_;
  connectionSettings_.copyFrom(&src->connectionSettings_);
  completeness_ = src->completeness_;
}

// Begins with the defaults, so a letter without an amino acid or an atom without an element keeps
// its default mass, and a null argument leaves just the defaults.
void pv_masses::copyFrom(const pv_umod_configfile* unimod) {
  defaultValues();
  if (unimod == nullptr) return;
  // Has to follow defaultValues, which clears the error list and resets completeness_ and would
  // wipe the state passed on here.
  unimod->passReadState(completeness_, errs_);
  for (int i = 0; i < unimod->getNumberOfAminoAcids(); ++i) {
    const pv_umod_aminoacid* acid = unimod->getAminoAcidByNumber(i);
    const std::string title = acid->getTitle();
    // Only a title of a single letter stands for a residue; longer titles give -1 and are skipped.
    const int at = title.size() == 1 ? letterIndex(title[0]) : -1;
    if (at < 0) continue;
    setResidueLine(letterIndex(title[0]), acid->getMonoMass(), acid->getAvgeMass());
    modified_[at] = false;
    // Without a modification there is no neutral loss, so the fragment mass equals the residue
    // mass.
    fragments_[0][at] = residues_[0][at];
    fragments_[1][at] = residues_[1][at];
  }
  for (int a = 0; a < 4; ++a) {
    const pv_umod_element* element = unimod->getElementByName(kAtomSymbols[a]);
    if (element == nullptr) continue;
    setAtom(static_cast<atom>(a), kAtomLines[a], element->getMonoMassAsNumber(), element->getAvgeMassAsNumber());
  }
  setElectronLine(*electron_);
}

// Recomputes the residues from their elemental composition with some elements exchanged for
// others, and gives the four atoms the exchanged masses too. Without an isotope in the component
// nothing changes.
void pv_masses::applyIsotopes(const pv_umod_configfile* unimod, const pv_quant_component* component) {
  if (unimod == nullptr || component == nullptr || component->getNumberOfIsotopes() < 1) return;
  using pair = std::pair<double, double>;
  std::map<std::string, pair> plain;
  for (int i = 0; i < unimod->getNumberOfElements(); ++i) {
    const pv_umod_element* element = unimod->getElementByNumber(i);
    plain.emplace(element->getTitle(), pair(element->getMonoMassAsNumber(), element->getAvgeMassAsNumber()));
  }
  // Replacements are looked up in the untouched map and written to this copy, so they do not
  // chain: with A replaced by B and B by C, A gets the mass of B whatever the order of the
  // entries.
  std::map<std::string, pair> substituted = plain;
  for (int i = 0; i < component->getNumberOfIsotopes(); ++i) {
    const pv_quant_isotope* isotope = component->getIsotope(i);
    const auto replacement = plain.find(isotope->getNew());
    if (replacement != plain.end()) substituted[isotope->getOld()] = replacement->second;
  }
  const auto massesOf = [&substituted](const std::string& symbol) {
    const auto found = substituted.find(symbol);
    // A symbol the element list does not know adds nothing to a sum.
    return found == substituted.end() ? pair(0.0, 0.0) : found->second;
  };
  for (int i = 0; i < unimod->getNumberOfAminoAcids(); ++i) {
    const pv_umod_aminoacid* acid = unimod->getAminoAcidByNumber(i);
    pair sum(0.0, 0.0);
    for (int r = 0; r < acid->getNumberOfElemRefs(); ++r) {
      const pv_umod_elemref* ref = acid->getElemRef(r);
      const pair masses = massesOf(ref->getSymbol());
      // Adds count times mass for each element. With the default atom masses, two carbons, three
      // hydrogens, one nitrogen and one oxygen give 24.0 + 3.023475 + 14.00307 + 15.99491 =
      // 57.021455.
      sum.first += ref->getNumber() * masses.first;
      sum.second += ref->getNumber() * masses.second;
    }
    const std::string title = acid->getTitle();
    if (title.size() != 1 || title[0] < 'A' || title[0] > 'Z') continue;
    const int at = title[0] - 'A';
    residues_[0][at] = fragments_[0][at] = sum.first;
    residues_[1][at] = fragments_[1][at] = sum.second;
    modified_[at] = false;
  }
  for (int a = 0; a < 4; ++a) {
    // The atoms must follow the exchange as well, because getNterminalMass and getCterminalMass
    // are built from hydrogen and oxygen.
    const pair masses = massesOf(kAtomSymbols[a]);
    atoms_[a][0] = masses.first;
    atoms_[a][1] = masses.second;
  }
}

// Resets errors, lines, read state and masses, but keeps a file name that is already set, the
// connection settings and the storage in use.
void pv_masses::defaultValues() {
  clearAllErrors();
  lines_.defaultValues();
  lines_.setDefaultDelimiter(": ");
  if (fileName_.empty()) fileName_ = kDefaultFileName;
  completeness_.readStarted();
  defaultMasses(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Writes the defaults into each array passed and, whatever is passed, also into the storage in use
// and the text lines. Null arguments are skipped, so a call with nulls alone resets just this
// object.
void pv_masses::defaultMasses(double* residueMono, double* residueAverage, double* hydrogen, double* carbon,
                              double* nitrogen, double* oxygen, double* electron) {
  double* residueArrays[2] = {residueMono, residueAverage};
  for (int i = 0; i < 26; ++i) {
    for (int k = 0; k < 2; ++k) {
      if (residueArrays[k] != nullptr) residueArrays[k][i] = kDefaultResidues[k][i];
    }
    setResidueLine(i, kDefaultResidues[0][i], kDefaultResidues[1][i]);
    modified_[i] = false;
    fragments_[0][i] = residues_[0][i];
    fragments_[1][i] = residues_[1][i];
  }
  double* atomPairs[4] = {hydrogen, carbon, nitrogen, oxygen};
  for (int a = 0; a < 4; ++a) {
    if (atomPairs[a] != nullptr) {
      atomPairs[a][0] = kDefaultAtoms[a][0];
      atomPairs[a][1] = kDefaultAtoms[a][1];
    }
    setAtom(static_cast<atom>(a), kAtomLines[a], kDefaultAtoms[a][0], kDefaultAtoms[a][1]);
  }
  if (electron != nullptr) *electron = kDefaultElectron;
  setElectronLine(kDefaultElectron);
  std::memset(terminals_, 0, sizeof terminals_);
}

// Makes the object work on the caller's memory: 26 values for each residue array, a mono and
// average pair for each atom, one value for the electron. The memory must outlive its use here,
// and its contents are overwritten with the defaults at once. Masses held before the call are not
// carried over.
void pv_masses::setStorage(double* residueMono, double* residueAverage, double* hydrogen, double* carbon,
                           double* nitrogen, double* oxygen, double* electron) {
  // Going back to the own arrays first means that a null argument selects them, and not a pointer
  // left from an earlier call.
  useInternalStorage();
  if (residueMono != nullptr) residues_[0] = residueMono;
  if (residueAverage != nullptr) residues_[1] = residueAverage;
  double* atomPairs[4] = {hydrogen, carbon, nitrogen, oxygen};
  for (int a = 0; a < 4; ++a) {
    if (atomPairs[a] != nullptr) atoms_[a] = atomPairs[a];
  }
  if (electron != nullptr) electron_ = electron;
  defaultMasses(residues_[0], residues_[1], atoms_[0], atoms_[1], atoms_[2], atoms_[3], electron_);
}

// Each read replaces the masses held. The result tells whether errors were recorded; masses read
// before a failure stay in use even when it is false.
bool pv_masses::read_file() {
  defaultValues();
  lines_.defaultValues();
  lines_.setDefaultDelimiter(": ");
  completeness_.stampSource(fileName_);
  pv_filesource source(&errs_, &connectionSettings_);
  if (!source.open(fileName_.c_str(), pv_filesource::KIND_MASSES, false)) {
    // Nothing of the file was read: the default lines must not replace it.
    completeness_.readStopped(errs_);
    return false;
  }
  EnglishLocaleScope english;
  char buffer[kLineCapacity];
  char* line = buffer;
  bool anyValue = false;
  while (source.getLine(buffer, kLineCapacity, nullptr, &line)) {
    // Any line that is neither a comment nor blank counts, even one whose value is refused; this
    // separates an answer with content from an empty one.
    anyValue = anyValue || (line[0] != '#' && !isBlankLine(line));
    if (std::strncmp(line, kStatusPage, std::strlen(kStatusPage)) == 0) {
      errs_.setError(2307);
      pv_errs why;
      why.setError(2307);
      completeness_.readStopped(why);
      return false;
    }
    if (!readLine(line)) break;
  }
  // Each of these cases marks the read as stopped, which blocks a later save. An early end of the
  // source is tested first because its stopReason is then the cause to keep.
  if (!source.isReadWhole()) {
    completeness_.readStopped(source.stopReason());
  } else if (!anyValue && source.isReply()) {
    // An answer of only blank or comment lines is not the masses file: its defaults must
    // not replace the file.
    pv_errs why;
    why.setError(768, fileName_.c_str(), kNoValue);
    errs_.appendErrors(why);
    completeness_.readStopped(why);
  } else if (!isValid()) {
    // An unknown line ended the read, or a value was refused: its line would be saved with
    // the value kept in its place (the default), so the file is not saved over.
    completeness_.readStopped(errs_);
  }
  // Brings the text in step with the numbers: values are rewritten in the form of massText, and
  // masses the file did not mention get lines with their defaults.
  setCustomProperty();
  return isValid();
}

// Keeps and interprets one line; false for an unknown line, which ends the read.
bool pv_masses::readLine(const char* line) {
  // The line is stored before it is interpreted, so that comments and blank lines keep their place
  // between the values when the file is saved.
  lines_.appendText(line, false);
  if (line[0] == '#' || isBlankLine(line)) return true;
  double mono = 0.0;
  double average = 0.0;
  const int letter = letterIndex(line[0]);
  // The colon must follow the letter directly; otherwise "CARBON:" would be taken for residue C.
  if (letter >= 0 && line[1] == ':') {
    // A refused pair records its error and leaves the previous masses, but the line still counts
    // as known, so the read goes on and can report further bad lines.
    if (getTwoMasses(line + 2, line, mono, average, kLowerLimit, kUpperLimit)) {
      residues_[0][letter] = fragments_[0][letter] = mono;
      residues_[1][letter] = fragments_[1][letter] = average;
    }
    return true;
  }
  for (int a = 0; a < 4; ++a) {
    const std::string key = std::string(kAtomLines[a]) + ":";
    if (!startsNoCase(line, key.c_str())) continue;
    if (getTwoMasses(line + key.size(), line, mono, average, kLowerLimit, kUpperLimit)) {
      atoms_[a][0] = mono;
      atoms_[a][1] = average;
    }
    return true;
  }
  if (startsNoCase(line, "ELECTRON:")) {
    // This must be tested before the normal parse, which would accept 0.00549 as being within the
    // limits. "ELECTRON: 0.00549, 0.00549" thus gives 0.000549. In other lines both numbers must
    // be valid, though only the first is used.
    if (std::strstr(line, "0.00549 ") != nullptr || std::strstr(line, "0.00549,") != nullptr) {
      *electron_ = kDefaultElectron;
    } else if (getTwoMasses(line + 9, line, mono, average, kLowerLimit, kUpperLimit)) {
      *electron_ = mono;
    }
    return true;
  }
  errs_.setError(768, fileName_.c_str(), line);
  return false;
}

// Two numbers separated by blanks, tabs or commas, each within the limits; the outputs are
// -1 until read.
bool pv_masses::getTwoMasses(const char* text, const char* line, double& first, double& second, double lower,
                             double upper) {
  // The outputs may be half filled on failure, with the first number set and the second still -1,
  // so callers use them only when the result is true.
  first = -1.0;
  second = -1.0;
  double* outputs[2] = {&first, &second};
  const char* p = text;
  for (double* output : outputs) {
    while (isNumberGap(*p)) ++p;
    std::size_t length = 0;
    while (p[length] != '\0' && !isNumberGap(p[length])) ++length;
    // A run longer than a number may be is refused whole, not read in two parts.
    const std::string run(p, std::min<std::size_t>(length, kMaxNumberRun));
    double value = 0.0;
    // An empty run means that the line ended before two numbers were found; it is reported with
    // 768 like a malformed number, while 769 is for a number outside the limits.
    if (run.empty() || length > kMaxNumberRun || !scanDouble(run.c_str(), value, nullptr)) {
      errs_.setError(768, fileName_.c_str(), line);
      return false;
    }
    if (!(value >= lower && value <= upper)) {  // NaN is outside too
      errs_.setError(769, fileName_.c_str(), line, fixedText(lower, 2).c_str(), fixedText(upper, 2).c_str());
      return false;
    }
    *output = value;
    p += length;
    // Steps over the gap character but stays on a terminating NUL, so the next round cannot run
    // past the end. Text after the second number is not looked at.
    if (*p != '\0') ++p;
  }
  return true;
}

void pv_masses::setCustomProperty() {
  for (int i = 0; i < 26; ++i) setResidueLine(i, residues_[0][i], residues_[1][i]);
  for (int a = 0; a < 4; ++a) setAtom(static_cast<atom>(a), kAtomLines[a], atoms_[a][0], atoms_[a][1]);
  setElectronLine(*electron_);
}

bool pv_masses::save_file() {
  clearAllErrors();
  if (fileName_.empty()) fileName_ = kDefaultFileName;
  // The read state is kept apart from the error list, so clearing the errors above does not lift
  // the refusal after a stopped read.
  if (!completeness_.isWhole()) {
    completeness_.recordSaveRefused(errs_, fileName_.c_str());
    return false;
  }
  if (pv_filesource::getSourceType(fileName_.c_str()) >= 3) return false;
  const pv_save_guard guard(fileName_, completeness_.asRead(), errs_);
  if (!guard.allowed()) return false;
  FILE* file = openConfigFile(fileName_.c_str(), "w", &errs_, guard.saveRules());
  if (file == nullptr) return false;
  for (int i = 0; i < lines_.getNumberOfProperties(); ++i) {
    // Each line is written with its own delimiter, so a line that was stored with another one than
    // the default ": " keeps it.
    const std::string text = lines_.getPropertyName(i) + lines_.getDelimiterByNumber(i) +
                             lines_.getPropValStringByNumber(i) + "\n";
    std::fputs(text.c_str(), file);
  }
  const bool writeFailed = errs_.anyIoErrors(file);
  // The file is closed even after a failed write, and the result of fclose counts because buffered
  // output may reach the disk only then.
  const bool closeFailed = std::fclose(file) != 0;
  if (writeFailed || closeFailed) {
    errs_.setErrorPlusErrno(264, fileName_.c_str());
    return false;
  }
  // Reached only when writing and closing both succeeded; after a failure the read state stays as
  // it was.
  completeness_.stampWritten(guard.written());
  return true;
}

// Joins the pair as "71.037114, 71.0779"; the comma and the blank are both gaps to getTwoMasses,
// so a read splits it again.
void pv_masses::setLine(const char* name, double mono, double average) {
  lines_.setPropValStringByName(name, (massText(mono) + ", " + massText(average)).c_str(), false);
}

// Sets number and line in one step without checking limits. The line name has to be the key
// readLine looks for, or a saved file could not be read back.
void pv_masses::setAtom(atom which, const char* lineName, double mono, double average) {
  atoms_[which][0] = mono;
  atoms_[which][1] = average;
  setLine(lineName, mono, average);
}

// A character that is not a letter gives 0.0, which cannot be told from a letter whose mass is
// 0.0, such as J by default.
double pv_masses::getResidueMass(MASS_TYPE type, char letter) const {
  const int at = letterIndex(letter);
  return at < 0 ? 0.0 : residues_[type == MASS_TYPE_MONO ? 0 : 1][at];
}

// Differs from the residue mass by the neutral loss of a modification; without a loss the two move
// together when a modification is applied.
double pv_masses::getFragResidueMass(MASS_TYPE type, char letter) const {
  const int at = letterIndex(letter);
  return at < 0 ? 0.0 : fragments_[type == MASS_TYPE_MONO ? 0 : 1][at];
}

bool pv_masses::isResidueModified(char letter) const {
  const int at = letterIndex(letter);
  return at >= 0 && modified_[at];
}

// The mass a line written with `value` gives a read: false when the reader refuses the value
// (outside 0 to 300, or no number); otherwise the value with the nine decimals of the line.
bool pv_masses::heldMass(double value, double& held) {
  // Going through the text rounds the value to what a file can hold: 1.0000000004 becomes "1.0"
  // and is held as 1.0. NaN fails both comparisons and is refused.
  return value >= kLowerLimit && value <= kUpperLimit && scanDouble(massText(value).c_str(), held, nullptr);
}

// Does no limit check, as it also serves values already accepted. It leaves fragments_ alone;
// defaultMasses and the copy from unimod set that right afterwards.
void pv_masses::setResidueLine(int at, double mono, double average) {
  if (at < 0) return;
  residues_[0][at] = mono;
  residues_[1][at] = average;
  const char name[2] = {static_cast<char>('A' + at), '\0'};
  setLine(name, mono, average);
}

// The setters take what a read of the line gives back, and hold it as the line holds it.
bool pv_masses::setResidueMasses(char letter, double mono, double average) {
  const int at = letterIndex(letter);
  double heldMono = 0.0;
  double heldAverage = 0.0;
  // Both values are checked before either is stored, so a refusal leaves the pair and its line
  // unchanged.
  if (at < 0 || !heldMass(mono, heldMono) || !heldMass(average, heldAverage)) return false;
  setResidueLine(at, heldMono, heldAverage);
  return true;
}

bool pv_masses::setAtomMass(atom which, double mono, double average) {
  double heldMono = 0.0;
  double heldAverage = 0.0;
  if (!heldMass(mono, heldMono) || !heldMass(average, heldAverage)) return false;
  setAtom(which, kAtomLines[which], heldMono, heldAverage);
  return true;
}

void pv_masses::setResidueModification(double deltaMono, double deltaAverage, double lossMono, double lossAverage,
                                       const char* residues) {
  if (residues == nullptr) return;
  for (const char* p = residues; *p != '\0'; ++p) {
    const int at = letterIndex(*p);
    if (at < 0) continue;
    residues_[0][at] += deltaMono;
    residues_[1][at] += deltaAverage;
    fragments_[0][at] = residues_[0][at] - lossMono;
    fragments_[1][at] = residues_[1][at] - lossAverage;
    modified_[at] = true;
  }
}

// terminals_ holds four pairs of mono and average: N-terminal delta at 0, C-terminal delta at 2,
// N-terminal loss at 4 and C-terminal loss at 6. The setters and applyFixedMods use the same
// places.
double pv_masses::getNtermDelta(MASS_TYPE type) const { return terminals_[0 + kindIndex(type)]; }
double pv_masses::getCtermDelta(MASS_TYPE type) const { return terminals_[2 + kindIndex(type)]; }
double pv_masses::getNtermNeutralLoss(MASS_TYPE type) const { return terminals_[4 + kindIndex(type)]; }
double pv_masses::getCtermNeutralLoss(MASS_TYPE type) const { return terminals_[6 + kindIndex(type)]; }

double pv_masses::getNterminalMass(MASS_TYPE type) const {
  return getHydrogenMass(type) + getNtermDelta(type);
}

// An unmodified C-terminus carries OH, by default 15.99491 + 1.007825 = 17.002735; the delta comes
// on top.
double pv_masses::getCterminalMass(MASS_TYPE type) const {
  return getCtermDelta(type) + getOxygenMass(type) + getHydrogenMass(type);
}

// Takes the mass of the whole group and stores its difference from hydrogen, so a group of
// 43.01839 is kept as 42.010565. The hydrogen mass of this moment is used: changing it later
// shifts getNterminalMass, because the delta is not recomputed.
void pv_masses::setNtermModification(double groupMono, double groupAverage, double lossMono, double lossAverage) {
  terminals_[0] = groupMono - atoms_[kHydrogen][0];
  terminals_[1] = groupAverage - atoms_[kHydrogen][1];
  terminals_[4] = lossMono;
  terminals_[5] = lossAverage;
}

// The group takes the place of OH, so passing exactly the mass of OH stores a delta of zero. Here
// too the atom masses must be set beforehand.
void pv_masses::setCtermModification(double groupMono, double groupAverage, double lossMono, double lossAverage) {
  terminals_[2] = groupMono - (atoms_[kOxygen][0] + atoms_[kHydrogen][0]);
  terminals_[3] = groupAverage - (atoms_[kOxygen][1] + atoms_[kHydrogen][1]);
  terminals_[6] = lossMono;
  terminals_[7] = lossAverage;
}

double pv_masses::getHydrogenMass(MASS_TYPE type) const { return atoms_[kHydrogen][kindIndex(type)]; }
double pv_masses::getCarbonMass(MASS_TYPE type) const { return atoms_[kCarbon][kindIndex(type)]; }
double pv_masses::getNitrogenMass(MASS_TYPE type) const { return atoms_[kNitrogen][kindIndex(type)]; }
double pv_masses::getOxygenMass(MASS_TYPE type) const { return atoms_[kOxygen][kindIndex(type)]; }

bool pv_masses::setHydrogenMass(double mono, double average) { return setAtomMass(kHydrogen, mono, average); }
bool pv_masses::setCarbonMass(double mono, double average) { return setAtomMass(kCarbon, mono, average); }
bool pv_masses::setNitrogenMass(double mono, double average) { return setAtomMass(kNitrogen, mono, average); }
bool pv_masses::setOxygenMass(double mono, double average) { return setAtomMass(kOxygen, mono, average); }

double pv_masses::getElectronMass() const { return *electron_; }

// The line needs two numbers to be readable, so the one mass is written in both places.
void pv_masses::setElectronLine(double mass) {
  *electron_ = mass;
  setLine("ELECTRON", mass, mass);
}

// The reader takes a line holding "0.00549" before a comma or a blank as the electron mass
// 0.000549 (a file ten times the mass): a mass written so is refused.
bool pv_masses::setElectronMass(double mass) {
  double held = 0.0;
  if (!heldMass(mass, held)) return false;
  const std::string text = massText(held);
  const std::string trap = "0.00549";
  // Looking at the end of the text is enough, since setLine puts a comma right after it. This also
  // refuses 10.00549, whose line holds the same characters, while 0.000549 passes.
  if (text.size() >= trap.size() && text.compare(text.size() - trap.size(), trap.size(), trap) == 0) return false;
  setElectronLine(held);
  return true;
}

std::string pv_masses::getFileName() const { return fileName_; }

void pv_masses::setFileName(const char* name) { fileName_ = name == nullptr ? std::string() : std::string(name); }

pv_connection_settings pv_masses::getConnectionSettings() const { return connectionSettings_; }

void pv_masses::setConnectionSettings(const pv_connection_settings& settings) {
  connectionSettings_.copyFrom(&settings);
}

template <typename... Args>
void pv_masses::recordBoth(pv_errs* errs, int code, Args... args) {
  errs_.setError(code, args...);
  // The caller may pass this object's own list; the comparison keeps the error from being recorded
  // twice there.
  if (errs != nullptr && errs != &errs_) errs->setError(code, args...);
}

// Applies the modifications in order and returns those that were taken. A modification without a
// title, or one for residues that lists none, ends the run with 2567 and what was accepted so far;
// a conflict (2561) or an unsupported one (2563) is only skipped. Residue deltas are added to the
// masses as they stand, so the masses must be fresh: a second call clears the marks but not the
// earlier deltas.
pv_modvector pv_masses::applyFixedMods(const pv_modvector* fixedMods, pv_errs* errs) {
  std::fill(modified_, modified_ + 26, false);
  bool nTermTaken = false;
  bool cTermTaken = false;
  pv_modvector accepted;
  if (fixedMods == nullptr) return accepted;
  for (int i = 0; i < fixedMods->getNumberOfModifications(); ++i) {
    const pv_modification* modification = fixedMods->getModificationByNumber(i);
    if (modification == nullptr || modification->getTitle().empty()) {
      recordBoth(errs, 2567);
      return accepted;
    }
    const std::string title = modification->getTitle();
    const std::vector<double> lossMono = modification->getNeutralLoss(MASS_TYPE_MONO);
    const std::vector<double> lossAverage = modification->getNeutralLoss(MASS_TYPE_AVE);
    // There is one fragment mass for each residue and kind, so a modification with several
    // alternative losses cannot be represented.
    if (lossMono.size() > 1) {
      recordBoth(errs, 2563, title.c_str());
      continue;
    }
    const double loss[2] = {lossMono.empty() ? 0.0 : lossMono[0], lossAverage.empty() ? 0.0 : lossAverage[0]};
    const double delta[2] = {modification->getDelta(MASS_TYPE_MONO), modification->getDelta(MASS_TYPE_AVE)};
    const int type = modification->getModificationType();
    // Type 0 changes residues, 1 the N-terminus and 2 the C-terminus; other types are refused.
    if (type == 0) {
      const int count = modification->getNumberOfModifiedResidues();
      if (count == 0) {
        recordBoth(errs, 2567);
        return accepted;
      }
      bool conflict = false;
      // All residues are checked before one is changed, so a modification that shares even a
      // single residue with an accepted one is left out as a whole and not half applied.
      for (int r = 0; r < count; ++r) conflict = conflict || isResidueModified(modification->getModifiedResidue(r));
      if (conflict) {
        recordBoth(errs, 2561);
        continue;
      }
      for (int r = 0; r < count; ++r) {
        const int at = modification->getModifiedResidue(r) - 'A';
        modified_[at] = true;
        for (int k = 0; k < 2; ++k) {
          residues_[k][at] += delta[k];
          // The loss lowers only the fragment mass. For S at 87.032028, a delta of 79.966331 and a
          // loss of 97.976896 give a residue mass of 166.998359 and a fragment mass of 69.021463.
          fragments_[k][at] += delta[k] - loss[k];
        }
      }
    } else if (type == 1 || type == 2) {
      // A reference, so that setting it below marks the right terminus; each terminus takes one
      // modification in a call.
      bool& taken = type == 1 ? nTermTaken : cTermTaken;
      if (taken) {
        recordBoth(errs, 2561);
        continue;
      }
      const int deltaAt = type == 1 ? 0 : 2;
      const int lossAt = type == 1 ? 4 : 6;
      for (int k = 0; k < 2; ++k) {
        // Assigned and not added, unlike the residue masses, so terminal values from an earlier
        // call are replaced.
        terminals_[deltaAt + k] = delta[k];
        terminals_[lossAt + k] = loss[k];
      }
      taken = true;
    } else {
      recordBoth(errs, 2563, title.c_str());
      continue;
    }
    // Reached only when the modification has been applied, so the returned list matches what
    // changed the masses.
    accepted.appendModification(modification);
  }
  return accepted;
}

}  // namespace halvorn
