#pragma once

#include <string>

#include "core/pv_connection_settings.h"
#include "core/pv_customproperty.h"
#include "core/pv_errors.h"
#include "core/pv_read_completeness.h"

namespace halvorn {

class pv_errs;
class pv_filesource;
class pv_modvector;
class pv_quant_component;
class pv_umod_configfile;

// The mass kind: monoisotopic or average.
enum MASS_TYPE { MASS_TYPE_MONO = 0, MASS_TYPE_AVE = 1 };

// The masses the library computes with: residue masses of the letters A to Z, fragment
// residue masses, hydrogen, carbon, nitrogen, oxygen, the electron and the terminal group
// deltas and losses, each (but the electron) monoisotopic and average, in daltons.
//
// They come from the defaults, from the search server's masses file ("../config/masses",
// local or fetched as PV_MASSES), or from a Unimod configuration, optionally with the
// heavy-isotope labels of a quantitation component. The file's lines are kept, each residue
// and atom line holding the current value, so a save keeps comments and order and appends
// the lines the file lacked.
//
// Failures go to the error list, never thrown: 768 an unreadable number or an unknown line
// (which ends the read), 769 a mass outside 0 to 300, 2307 the server's status page, 265 an
// over-long line, and the source's open and fetch errors. An answer from the server without
// any value line (empty, or only blank or comment lines) is not the masses file: 768 with "the
// end of the text", and the read counts as stopped. A read that stopped early refuses to
// save (the reasons are recorded again) until a read goes through whole or defaultValues;
// so do masses taken from a Unimod configuration that was not read whole, which take its
// reasons into their error list. Saving writes beside the file and renames
// over it.
//
// The residue, atom and electron values may live in arrays of the caller (setStorage); the
// fragment residue masses always live in the object.
class pv_masses : public pv_errors {
 public:
  pv_masses();
  // Copies the settings when given, stores the name (empty selects the default), read_file.
  pv_masses(const char* fileName, const pv_connection_settings* settings);
  explicit pv_masses(const pv_umod_configfile& unimod);
  pv_masses(const pv_umod_configfile& unimod, const pv_quant_component& component);
  // The copy has its own storage, whatever the source's; the error list is not copied.
  pv_masses(const pv_masses& src);
  // Writes through this object's current storage.
  pv_masses& operator=(const pv_masses& src);
  virtual ~pv_masses();

  void copyFrom(const pv_masses* src);
  // The residue and atom masses of the configuration's one-letter amino acids and of the
  // elements H, C, N and O; other letters and atoms keep their defaults.
  void copyFrom(const pv_umod_configfile* unimod);
  // Recomputes every one-letter residue from its composition with the component's isotopes
  // in place of the elements they replace, and the four atoms likewise. The line list is
  // not changed, so a later save writes the values from before.
  void applyIsotopes(const pv_umod_configfile* unimod, const pv_quant_component* component);

  // Clears the errors, empties the line list, restores the default file name when the name
  // is empty, then defaultMasses with the object's own storage.
  void defaultValues();
  // Resets every value to the defaults and writes the defaults into each array given.
  void defaultMasses(double* residueMono, double* residueAverage, double* hydrogen, double* carbon,
                     double* nitrogen, double* oxygen, double* electron);
  // Points the residue table (26 + 26), the atom pairs and the electron at the caller's
  // arrays (null keeps the internal one), then defaultMasses into them.
  void setStorage(double* residueMono, double* residueAverage, double* hydrogen, double* carbon, double* nitrogen,
                  double* oxygen, double* electron);

  bool read_file();
  bool save_file();

  // Letters are upper-cased; outside A..Z getters give 0 or false and setters do nothing.
  double getResidueMass(MASS_TYPE type, char letter) const;
  double getFragResidueMass(MASS_TYPE type, char letter) const;
  bool isResidueModified(char letter) const;
  // The mass setters take only what a read of their line gives back (0 to 300; the electron
  // line not ending in "0.00549", which the reader takes for ten times the mass) and hold the
  // masses with the nine decimals of the line; false and nothing changed otherwise.
  bool setResidueMasses(char letter, double mono, double average);
  // For each letter of `residues`: residue += delta, fragment = residue - loss, flagged.
  void setResidueModification(double deltaMono, double deltaAverage, double lossMono, double lossAverage,
                              const char* residues);

  double getNtermDelta(MASS_TYPE type) const;
  double getCtermDelta(MASS_TYPE type) const;
  double getNterminalMass(MASS_TYPE type) const;
  double getCterminalMass(MASS_TYPE type) const;
  double getNtermNeutralLoss(MASS_TYPE type) const;
  double getCtermNeutralLoss(MASS_TYPE type) const;
  // The arguments are whole terminal group masses.
  void setNtermModification(double groupMono, double groupAverage, double lossMono, double lossAverage);
  void setCtermModification(double groupMono, double groupAverage, double lossMono, double lossAverage);

  double getHydrogenMass(MASS_TYPE type) const;
  double getCarbonMass(MASS_TYPE type) const;
  double getNitrogenMass(MASS_TYPE type) const;
  double getOxygenMass(MASS_TYPE type) const;
  bool setHydrogenMass(double mono, double average);
  bool setCarbonMass(double mono, double average);
  bool setNitrogenMass(double mono, double average);
  bool setOxygenMass(double mono, double average);
  double getElectronMass() const;
  bool setElectronMass(double mass);

  std::string getFileName() const;
  void setFileName(const char* name);
  pv_connection_settings getConnectionSettings() const;
  void setConnectionSettings(const pv_connection_settings& settings);

  // Applies fixed modifications to these masses and gives back those accepted; errors go to
  // this object's list and to `errs` when it is given.
  pv_modvector applyFixedMods(const pv_modvector* fixedMods, pv_errs* errs);

 private:
  enum atom { kHydrogen = 0, kCarbon = 1, kNitrogen = 2, kOxygen = 3 };

  void useInternalStorage();
  void setAtom(atom which, const char* lineName, double mono, double average);
  bool setAtomMass(atom which, double mono, double average);
  void setResidueLine(int at, double mono, double average);
  void setElectronLine(double mass);
  static bool heldMass(double value, double& held);
  void setLine(const char* name, double mono, double average);
  bool readLine(const char* line);
  bool getTwoMasses(const char* text, const char* line, double& first, double& second, double lower, double upper);
  void setCustomProperty();
  // Records `code` with its arguments in this list and in `errs` when given.
  template <typename... Args>
  void recordBoth(pv_errs* errs, int code, Args... args);

  double* residues_[2];
  bool modified_[26];
  double fragments_[2][26];
  double terminals_[8];
  double* atoms_[4];
  double* electron_;
  double ownResidues_[2][26];
  double ownAtoms_[4][2];
  double ownElectron_;
  std::string fileName_;
  pv_customproperty lines_{pv_customproperty::LAST_OF_NAME};  // a repeated line: the last counts
  pv_connection_settings connectionSettings_;
  pv_read_completeness completeness_;
};

}  // namespace halvorn
