/*
 * Turns entries of a results file's parameters and masses sections into typed values. Getters pass
 * a key to text, integer or number for the parameters section, or a key format and a number to
 * mass for the numbered keys of the masses section, and these ask file_. Where one value packs
 * several fields, the getter takes the text apart at its commas and converts the pieces through
 * checkedNumber, which is also given the getter's name and the key. The object holds nothing but
 * the reference to the file, so no getter depends on an earlier one.
 */
#include "results/pv_searchparams.h"

#include <unistd.h>

#include <cstdio>

#include "core/pv_number_text.h"
#include "results/pv_parvexresfile.h"

namespace halvorn {
namespace {

using section = pv_parvexresfile::section;
constexpr section kParameters = pv_parvexresfile::SECTION_PARAMETERS;
constexpr section kMasses = pv_parvexresfile::SECTION_MASSES;

// Changes only the ASCII letters a to z, so the result does not depend on the locale and other
// bytes pass through as they are.
std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The format must hold exactly one int conversion: "USER%02d" with 3 gives "USER03", with 12
// "USER12". A key longer than 63 characters is cut by snprintf rather than written past the
// buffer.
std::string numberedKey(const char* format, int n) {
  char key[64];
  std::snprintf(key, sizeof key, format, n);
  return key;
}

// The job number of an error-tolerant parent file name as the plain decimal number: a name
// of decimal digits is the number as it stands; anything else is not a valid job number.
std::string decodeJobNumber(const std::string& name) {
  // An empty result means "not a job number" and makes getErrTolParentFilename return its value
  // untouched. Leading zeros are kept: "001234" stays "001234".
  if (name.empty()) return std::string();
  for (char c : name) {
    if (c < '0' || c > '9') return std::string();
  }
  return name;
}

}  // namespace

pv_searchparams::pv_searchparams(pv_parvexresfile& file) : file_(file) {}

pv_searchparams::~pv_searchparams() = default;

std::string pv_searchparams::text(const char* key) const { return file_.getSectionValueStr(kParameters, key); }
int pv_searchparams::integer(const char* key) const { return file_.getSectionValueInt(kParameters, key); }
double pv_searchparams::number(const char* key) const { return file_.getSectionValueDouble(kParameters, key); }

std::string pv_searchparams::getCOM() { return text("COM"); }
int pv_searchparams::getSEG() { return integer("SEG"); }
double pv_searchparams::getTOL() { return number("TOL"); }
std::string pv_searchparams::getTOLU() { return text("TOLU"); }
double pv_searchparams::getITOL() { return number("ITOL"); }
std::string pv_searchparams::getITOLU() { return text("ITOLU"); }
int pv_searchparams::getPFA() { return integer("PFA"); }
std::string pv_searchparams::getDB() { return text("DB"); }
std::string pv_searchparams::getMODS() { return text("MODS"); }

std::string pv_searchparams::getMASS() {
  const std::string value = text("MASS");
  if (upper(value) == "MONOISOTOPIC") return "Monoisotopic";
  if (upper(value) == "AVERAGE") return "Average";
  return value;
}

std::string pv_searchparams::getCLE() { return text("CLE"); }
std::string pv_searchparams::getFILENAME() { return text("FILE"); }
std::string pv_searchparams::getQUE() { return text("QUE"); }
std::string pv_searchparams::getSEARCH() { return text("SEARCH"); }
std::string pv_searchparams::getUSERNAME() { return text("USERNAME"); }

int pv_searchparams::getUSERID() {
  const int id = integer("USERID");
  // A missing key and a stored -1 both read as -1, so the text is looked up as well to tell them
  // apart: only a missing or empty value becomes 0, a stored -1 is returned.
  return id == -1 && text("USERID").empty() ? 0 : id;
}

std::string pv_searchparams::getUSEREMAIL() { return text("USEREMAIL"); }
std::string pv_searchparams::getCHARGE() { return text("CHARGE"); }
std::string pv_searchparams::getINTERMEDIATE() { return text("INTERMEDIATE"); }
int pv_searchparams::getREPORT() { return integer("REPORT"); }
std::string pv_searchparams::getFORMAT() { return text("FORMAT"); }
std::string pv_searchparams::getFORMVER() { return text("FORMVER"); }
std::string pv_searchparams::getIT_MODS() { return text("IT_MODS"); }
std::string pv_searchparams::getUSERField(int n) { return text(numberedKey("USER%02d", n).c_str()); }
double pv_searchparams::getPRECURSOR() { return number("PRECURSOR"); }
std::string pv_searchparams::getTAXONOMY() { return text("TAXONOMY"); }
std::string pv_searchparams::getREPTYPE() { return text("REPTYPE"); }
std::string pv_searchparams::getACCESSION() { return text("ACCESSION"); }
int pv_searchparams::getSUBCLUSTER() { return integer("SUBCLUSTER"); }
std::string pv_searchparams::getINSTRUMENT() { return text("INSTRUMENT"); }
// A missing key reads as -1 and therefore gives false, like every other number but 1.
bool pv_searchparams::getERRORTOLERANT() { return integer("ERRORTOLERANT") == 1; }
std::string pv_searchparams::getRULES() { return text("RULES"); }

double pv_searchparams::getMinInternalMass() {
  // The whole text is handed over, so for "200,900" the result relies on the conversion taking
  // just the number in front of the comma.
  const double mass = file_.checkedNumber(text("INTERNALS"), "getMinInternalMass", "INTERNALS");
  return mass < 0.0 ? 0.0 : mass;
}

double pv_searchparams::getMaxInternalMass() {
  const std::string value = text("INTERNALS");
  const std::string::size_type comma = value.find(',');
  if (comma == std::string::npos) return 700.0;
  // For "200,900" the text after the comma, "900", is converted; "200,-5" falls back to 700, and
  // so does "200", which has no comma and returned above.
  const double mass = file_.checkedNumber(value.substr(comma + 1), "getMaxInternalMass", "INTERNALS");
  return mass < 0.0 ? 700.0 : mass;
}

std::string pv_searchparams::getQUANTITATION() const { return text("QUANTITATION"); }
int pv_searchparams::getPEP_ISOTOPE_ERROR() const { return integer("PEP_ISOTOPE_ERROR"); }

int pv_searchparams::getDECOY() const {
  const std::string value = text("DECOY");
  if (value.empty()) return -1;
  // Only these spellings switch it on: "oN" gives 0, whereas getOVERVIEW and getICAT accept "on"
  // in any letter case.
  return value == "on" || value == "ON" || value == "On" || value == "1" ? 1 : 0;
}

bool pv_searchparams::getOVERVIEW() { return upper(text("OVERVIEW")) == "ON"; }
bool pv_searchparams::getICAT() { return upper(text("ICAT")) == "ON"; }

std::string pv_searchparams::getAllUSERParams() const {
  std::string lines;
  // Keys are numbered from 1 and an empty key marks the end of the section, which is the only way
  // out of this loop. The value is looked up only for keys that begin with "_".
  for (int n = 1;; ++n) {
    const std::string key = file_.enumerateSectionKeys(kParameters, n);
    if (key.empty()) return lines;
    if (key[0] == '_') lines += key + "=" + text(key.c_str()) + "\n";
  }
}

std::string pv_searchparams::getErrTolParentFilename() {
  const std::string value = text("_errortolerantsearchparent");
  if (value.empty() || ::access("www.pl", F_OK) != 0) return value;
  const std::string::size_type slash = value.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : value.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? value : value.substr(slash + 1);
  // The "F" moves from the name to the folder part, since decodeJobNumber accepts digits only.
  // "data/F001234.dat" becomes "data/F" and "001234.dat" here, and the next step splits off
  // ".dat".
  if (!name.empty() && name[0] == 'F') {
    name.erase(0, 1);
    folder += 'F';
  }
  std::string extension;
  const std::string::size_type dot = name.rfind('.');
  // The folder is already gone from the name, so a dot in a folder name cannot be mistaken for the
  // start of the extension.
  if (dot != std::string::npos) {
    extension = name.substr(dot);
    name.erase(dot);
  }
  if (name.empty()) return value;
  const std::string decoded = decodeJobNumber(name);
  return decoded.empty() ? value : folder + decoded + extension;
}

// --- masses section

std::string pv_searchparams::mass(const char* format, int n) const {
  return file_.getSectionValueStr(kMasses, numberedKey(format, n).c_str());
}

double pv_searchparams::massNumber(const std::string& text, const char* function, const char* format, int n) const {
  // The key is built from the same format and number as in the look-up, so checkedNumber is told
  // the key that the text came from.
  return file_.checkedNumber(text, function, numberedKey(format, n).c_str());
}

double pv_searchparams::getResidueMass(char residue) {
  // Lower-case letters and other characters give 0 without a look-up; the key is the single letter
  // itself.
  if (residue < 'A' || residue > 'Z') return 0.0;
  const char key[2] = {residue, '\0'};
  return file_.getSectionValueDouble(kMasses, key);
}

double pv_searchparams::getCTermMass() { return file_.getSectionValueDouble(kMasses, "C_term"); }
double pv_searchparams::getNTermMass() { return file_.getSectionValueDouble(kMasses, "N_term"); }
double pv_searchparams::getHydrogenMass() const { return file_.getSectionValueDouble(kMasses, "Hydrogen"); }
double pv_searchparams::getOxygenMass() const { return file_.getSectionValueDouble(kMasses, "Oxygen"); }
double pv_searchparams::getCarbonMass() const { return file_.getSectionValueDouble(kMasses, "Carbon"); }
double pv_searchparams::getNitrogenMass() const { return file_.getSectionValueDouble(kMasses, "Nitrogen"); }
double pv_searchparams::getElectronMass() const { return file_.getSectionValueDouble(kMasses, "Electron"); }

std::string pv_searchparams::getVarModsName(int n) {
  const std::string value = mass("delta%d", n);
  const std::string::size_type comma = value.find(',');
  // Only the first comma separates, so a name may hold commas: "15.99,Oxidation (M)" gives
  // "Oxidation (M)". A value without a comma has no name.
  return comma == std::string::npos ? std::string() : value.substr(comma + 1);
}

double pv_searchparams::getVarModsDelta(int n) {
  const std::string value = mass("delta%d", n);
  // Shares its value with getVarModsName and needs the comma too: a bare "15.99" gives 0, not
  // 15.99.
  return value.find(',') == std::string::npos ? 0.0 : massNumber(value, "getVarModsDelta", "delta%d", n);
}

double pv_searchparams::getVarModsNeutralLoss(int n) {
  return massNumber(mass("NeutralLoss%d", n), "getVarModsNeutralLoss", "NeutralLoss%d", n);
}

std::vector<double> pv_searchparams::getVarModsNeutralLosses(int n) {
  std::vector<double> losses;
  const std::string first = mass("NeutralLoss%d", n);
  // Without the first loss the list stays empty and the "_master" key is not read at all.
  if (first.empty()) return losses;
  losses.push_back(massNumber(first, "getVarModsNeutralLosses", "NeutralLoss%d", n));
  const std::string master = mass("NeutralLoss%d_master", n);
  std::string::size_type position = 0;
  std::string item;
  // The master losses follow the first one in the order of the file. Empty items are skipped here,
  // while numberList stops at one.
  while (pv_parvexresfile::getNextSubStr(master, position, item, ",", false)) {
    if (!item.empty()) losses.push_back(massNumber(item, "getVarModsNeutralLosses", "NeutralLoss%d_master", n));
  }
  return losses;
}

std::vector<double> pv_searchparams::numberList(const char* function, const char* format, int n) const {
  std::vector<double> numbers;
  const std::string value = mass(format, n);
  std::string::size_type position = 0;
  std::string item;
  // The list ends at the first empty item, so numbers behind it are not returned. A missing key
  // gives an empty list.
  while (pv_parvexresfile::getNextSubStr(value, position, item, ",", false) && !item.empty())
    numbers.push_back(massNumber(item, function, format, n));
  return numbers;
}

std::vector<double> pv_searchparams::getVarModsPepNeutralLoss(int n) { return numberList("getVarModsPepNeutralLoss", "PepNeutralLoss%d", n); }

std::vector<double> pv_searchparams::getVarModsReqPepNeutralLoss(int n) {
  return numberList("getVarModsReqPepNeutralLoss", "ReqPepNeutralLoss%d", n);
}

std::string pv_searchparams::getFixedModsName(int n) {
  const std::string value = mass("FixedMod%d", n);
  std::string::size_type position = 0;
  std::string field;
  // The first call only moves `position` past the delta; the second overwrites `field` with the
  // name. In "57.02,Carbamidomethyl (C)" that is "Carbamidomethyl (C)", and a value with a single
  // field gives "".
  pv_parvexresfile::getNextSubStr(value, position, field, ",", false);
  if (!pv_parvexresfile::getNextSubStr(value, position, field, ",", false)) return std::string();
  return field;
}

double pv_searchparams::getFixedModsDelta(int n) {
  // The text goes to the conversion with or without a comma, unlike in getVarModsDelta.
  return massNumber(mass("FixedMod%d", n), "getFixedModsDelta", "FixedMod%d", n);
}

double pv_searchparams::getFixedModsNeutralLoss(int n) {
  return massNumber(mass("FixedModNeutralLoss%d", n), "getFixedModsNeutralLoss", "FixedModNeutralLoss%d", n);
}

std::string pv_searchparams::getFixedModsResidues(int n) { return mass("FixedModResidues%d", n); }

}  // namespace halvorn
