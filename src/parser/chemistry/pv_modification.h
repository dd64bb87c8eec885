#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/pv_customproperty.h"
#include "chemistry/pv_masses.h"

namespace halvorn {

class pv_umod_configfile;
struct pv_unimod_group;

// One modification as the search server's mod file defines it: a title ("Acetyl (K)"), the
// kind of position (type 0 "Residues", 1 "Nterm", 2 "Cterm", 3 "ProteinNterm", 4
// "ProteinCterm", 5 "ResiduesNterm", 6 "ResiduesCterm", 7 "ResiduesProteinNterm", 8
// "ResiduesProteinCterm"), the residues it applies to, its delta, the masses of the
// modified residues or terminus, neutral losses, peptide neutral losses, ignore masses and
// the hidden and substitution flags.
//
// The base property list holds the record's lines, which the mod file writes back; every
// setter keeps lines and values together. Stated masses become deltas against a mass file
// that the modification owns (a default pv_masses) or borrows (the caller keeps it alive as
// long as this modification and every copy borrowing it). The setters answer false for what
// the mod file's reader would not give back; bad indexes give '\0', 0 or an empty value.
class pv_modification : public pv_customproperty {
 public:
  pv_modification();
  // Borrows `masses` when given; otherwise owns default masses.
  explicit pv_modification(const pv_masses* masses);
  // A copy borrows the source's masses when the source borrows them, and owns fresh
  // default masses otherwise.
  pv_modification(const pv_modification& src);
  pv_modification& operator=(const pv_modification& src);
  virtual ~pv_modification();

  void copyFrom(const pv_modification* src);
  virtual void defaultValues();

  const pv_masses* getMassFile() const;
  // Drops owned masses and borrows `masses`.
  void setMassFile(const pv_masses* masses);
  // Copies `masses` into owned masses (made when this modification borrows).
  void copyMassFile(const pv_masses* masses);

  std::string getTitle() const;
  int getModificationType() const;
  bool isHidden() const;
  bool isSubstitution() const;
  double getDelta(MASS_TYPE type) const;
  int getNumberOfModifiedResidues() const;
  // The index-th flagged residue in alphabetical order; '\0' outside 0 .. count - 1.
  char getModifiedResidue(int index) const;
  bool isResidueModified(char letter) const;
  double getResidueMass(MASS_TYPE type, char letter) const;
  double getNTerminusMass(MASS_TYPE type) const;
  double getCTerminusMass(MASS_TYPE type) const;
  std::vector<double> getNeutralLoss(MASS_TYPE type) const;
  std::vector<bool> getNeutralLossRequired() const;
  std::vector<double> getPepNeutralLoss(MASS_TYPE type) const;
  std::vector<double> getReqPepNeutralLoss(MASS_TYPE type) const;
  int getNumberOfIgnoreMasses() const;
  // 0 for an index outside the list.
  double getIgnoreMass(MASS_TYPE type, int index) const;

  // The setters hold what a read of the lines they write gives back: a mass as the line's
  // text states it ("%.6f" mono, "%.4f" average) and a delta as the reader computes it from
  // that text and the mass file. They refuse (false, nothing changed) what the reader would
  // refuse or read as another value: a title with a comma, a line break, trailing blanks or a
  // line over 510 characters; a mass that is not finite or makes a line too long; a residue
  // mass of 0 or less or a residue's mono and average masses too far apart; neutral losses
  // beyond 8000 either way, peptide losses beyond 16000 either way, negative ignore masses; residues on a terminus
  // type, and a delta or terminus mass with no line to hold it (no residue flagged).
  bool setTitle(const char* title);
  // Refuses a type outside 0 .. 8. The lines of the old type are removed; the next delta,
  // residue or terminus setter writes the new type's lines.
  bool setModificationType(int type);
  void setHidden(bool hidden);
  bool setDelta(double mono, double average);
  void clearModifiedResidues();
  // Type 0: the residue's masses. Types 5 to 8: the residue, on a line with the terminus mass.
  bool appendModifiedResidue(char letter, double mono, double average);
  bool setNTerminusMass(double mono, double average);
  bool setCTerminusMass(double mono, double average);
  // A missing average value counts as 0. An empty `required` makes every loss required and
  // writes the lines without the third field.
  bool setNeutralLoss(std::vector<double> mono, std::vector<double> average, std::vector<bool> required);
  bool setPepNeutralLoss(std::vector<double> mono, std::vector<double> average);
  bool setReqPepNeutralLoss(std::vector<double> mono, std::vector<double> average);
  bool appendIgnoreMass(double mono, double average);
  void clearIgnoreMasses();

  // True when a mod file read of this modification's lines (against its mass file) gives back
  // exactly the values it holds, type and residues included: what a mod file takes from its
  // callers.
  bool readsBack() const;
  // This modification as a mod file's read of its lines gives it back (against its mass file):
  // the same title, type, residues and losses, every mass the line's rounding of the one held.
  // Null when the reader refuses the lines or reads another modification from them.
  std::unique_ptr<pv_modification> asReadBack() const;

  // Fills this modification from the Unimod configuration's group titled `name` (compared
  // with case); false, with the modification reset, when no group has that title.
  bool getFromUnimod(const char* name, const pv_umod_configfile* unimod);

 private:
  friend class pv_modfile_record_reader;
  friend class pv_modvector;

  // The line key of each type, indexed by type.
  static const char* const kTypeKeys[9];

  friend class pv_modification_exact;

  // What the setters change, without a check: values held as given, lines written as the
  // setters write them.
  void storeTitle(const char* title);
  void storeDelta(double mono, double average);
  void storeResidue(char letter, double mono, double average);
  void storeTerminusMass(bool nTerminus, double mono, double average);
  void storeNeutralLoss(std::vector<double> mono, std::vector<double> average, std::vector<bool> required);
  void storeLosses(const char* key, std::vector<double>* into, std::vector<double> mono, std::vector<double> average);
  void storeIgnoreMass(double mono, double average);
  // A read of this modification's lines (titled as it is when no title line leads them), or
  // null when the reader refuses them.
  std::unique_ptr<pv_modification> readBack() const;
  // A read of a record of this title line and `line` alone (a line that stands for itself,
  // whatever the other lines of the record): the check of a setter that appends one line costs
  // that line, not the record.
  std::unique_ptr<pv_modification> readLineBack(const std::string& line) const;
  std::unique_ptr<pv_modification> readRecordText(const std::string& text) const;
  bool hasPositionLines() const;
  // The structure both hold alike: title, hidden flag, number of losses, required flags,
  // number of ignore masses and, when position lines are written, type and residues.
  bool sameShape(const pv_modification& read) const;
  // Applies `change` to a copy, reads the copy's lines back and, when `check` accepts the
  // read, takes the copy's lines and the read values.
  template <typename Change, typename Check>
  bool adopt(Change change, Check check);

  void takeMassesFrom(const pv_modification& src);
  void removePositionLines();
  // The mass file's N- or C-terminal group mass.
  double terminalMass(bool nTerminus, MASS_TYPE type) const;
  // Stores a terminus mass and rewrites the type's lines with it.
  void storeTerminus(bool nTerminus, double mono, double average);
  void appendMassLine(const char* key, double mono, double average);
  void appendResidueLines(const char* key, double mono, double average);
  void writeLossLines(const char* key, const std::vector<double>& mono, const std::vector<double>& average);
  // The expansion of one Unimod group: flags, masses, losses, title and residues.
  void fillFromUnimod(const pv_unimod_group& group, const pv_umod_configfile& unimod);

  std::string title_;
  int type_ = 0;
  bool hidden_ = false;
  bool substitution_ = false;
  double delta_[2] = {0.0, 0.0};
  std::vector<double> neutralLosses_[2];
  std::vector<bool> neutralLossRequired_;
  bool residueFlags_[26] = {};
  int residueCount_ = 0;
  double residueMasses_[2][26] = {};
  double nTerminusMass_[2] = {0.0, 0.0};
  double cTerminusMass_[2] = {0.0, 0.0};
  std::vector<double> ignoreMasses_[2];  // index 0 mono, 1 average
  std::vector<double> reqPepNeutralLosses_[2];
  std::vector<double> pepNeutralLosses_[2];
  const pv_masses* massFile_ = nullptr;
  std::unique_ptr<pv_masses> ownedMasses_;
};

// For working copies that are never written (the peptide calculator's): the setters without
// their check, values held exactly as given.
class pv_modification_exact {
 public:
  static void appendModifiedResidue(pv_modification& m, char letter, double mono, double average) {
    m.storeResidue(letter, mono, average);
  }
  static void setTerminusMass(pv_modification& m, bool nTerminus, double mono, double average) {
    m.storeTerminusMass(nTerminus, mono, average);
  }
  static void setNeutralLoss(pv_modification& m, std::vector<double> mono, std::vector<double> average,
                             std::vector<bool> required) {
    m.storeNeutralLoss(std::move(mono), std::move(average), std::move(required));
  }
  static void setTitle(pv_modification& m, const char* title) { m.storeTitle(title); }
};

}  // namespace halvorn
