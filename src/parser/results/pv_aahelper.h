#pragma once

#include <string>
#include <vector>

#include "chemistry/pv_enzyme.h"
#include "core/pv_errors.h"
#include "results/pv_fragment.h"
#include "results/pv_fragmentvector.h"
#include "results/pv_internal_modlist.h"
#include "chemistry/pv_masses.h"
#include "chemistry/pv_modvector.h"
#include "results/pv_peptide.h"
#include "results/pv_peptide_digestion.h"

namespace halvorn {

// The amino-acid calculator: given an enzyme, a mass table and the fixed and variable
// modifications of a search, it digests protein sequences into peptides, computes peptide
// m/z values from counts of variable modifications, builds peptide matches from stretches
// of a protein, and computes the fragment ions of a peptide one ion series at a time. It
// reads no file.
//
// Set it up in the order masses, then modifications (setMasses drops the fixed
// modifications from the working table until the next setAvailableModifications). Set-up
// and the start of an iteration record into the calculator's own list (2561, 2563, 2566,
// 2567); the calculations record into the list the caller passes (2562, 2564, 2565), which
// may be null, and never change the calculator.
//
// Variable modifications are numbered from 0 in the order given; the variable-modification
// string of a peptide of L residues has L + 2 characters (N-terminus, residues, C-terminus),
// "0" for none and "1" plus the number otherwise. Residue positions are 1-based in the
// calculations and in getPepStart / getPepEnd. Every position is bounded by the real
// length of the protein text: a start or end outside it records 2562.
class pv_aahelper : public pv_errors {
 public:
  pv_aahelper();
  pv_aahelper(const pv_aahelper& src);
  pv_aahelper& operator=(const pv_aahelper& src);
  virtual ~pv_aahelper();

  void copyFrom(const pv_aahelper* src);
  void defaultValues();

  void setEnzyme(const pv_enzyme* enzyme);
  const pv_enzyme* getEnzyme() const;
  // Copies the table into the base and the working table.
  void setMasses(const pv_masses* masses);
  const pv_masses* getMasses() const;
  // Applies the fixed modifications to a copy of the base table and prepares the variable
  // ones; stops at the first variable modification that is missing, untitled or without
  // the residues its kind needs (2567), keeping those before it.
  void setAvailableModifications(const pv_modvector* fixedMods, const pv_modvector* varMods);
  pv_modvector getFixedMods() const;
  pv_modvector getVarMods() const;

  // Peptide iteration over a protein: without an enzyme, records 2566 and iterates nothing.
  void startIteratePeptides(const char* protein, int length, int maxMissed);
  bool getNextPeptide();
  int getPepStart() const;
  int getPepEnd() const;
  int getMissed() const;
  void stopIteratePeptides();

  // The m/z of residues start to end (1-based) with `counts[n]` of variable modification n;
  // charge 0 gives the neutral mass. 0 when the counts name more modifications than there
  // are or the positions are outside the protein.
  double calcPeptideMZ(const char* protein, int proteinLength, int start, int end, const std::vector<int>& counts,
                       int charge, MASS_TYPE massType, pv_errs* errs) const;
  // The peptide of residues start to end with the variable modifications placed per position
  // (L + 2 entries: number + 1, 0 for none) and their chosen neutral losses.
  pv_peptide createPeptide(const char* protein, int proteinLength, int start, int end,
                           const std::vector<int>& varMods, const std::vector<int>& primaryNl, int charge,
                           MASS_TYPE massType, pv_errs* errs) const;
  std::string convertPrimaryNlVectorToString(const std::vector<int>& varMods, const std::vector<int>& primaryNl,
                                             pv_errs* errs) const;
  std::vector<int> convertPrimaryNlStringToVector(const std::string& varMods, const std::string& primaryNl,
                                                  pv_errs* errs) const;

  // The fragments of one series with charge 1 (2 when doubleCharged), negative for a
  // negatively charged peptide, whose m/z lies in [minMass, maxMass]; returns their m/z
  // values and fills `fragments` when given.
  std::vector<double> calcFragments(const pv_peptide* peptide, int series, bool doubleCharged, double minMass,
                                    double maxMass, MASS_TYPE massType, std::vector<pv_fragment>* fragments,
                                    pv_errs* errs) const;
  std::vector<double> calcFragments(const pv_peptide* peptide, int series, bool doubleCharged, double minMass,
                                    double maxMass, MASS_TYPE massType, pv_fragmentvector* fragments,
                                    pv_errs* errs) const;
  // The same with the caller's charge (0 gives neutral masses); false, with 2564, for an
  // empty or inconsistent peptide.
  bool calcFragmentsEx(const pv_peptide* peptide, int series, int charge, double minMass, double maxMass,
                       MASS_TYPE massType, std::vector<pv_fragment>* fragments, pv_errs* errs) const;
  bool calcFragmentsEx(const pv_peptide* peptide, int series, int charge, double minMass, double maxMass,
                       MASS_TYPE massType, pv_fragmentvector* fragments, pv_errs* errs) const;

 private:
  bool iscleavagepoint(char before, char after) const;
  void clearMods();
  // Adds variable modification `number` to the lists; false (2567) when it cannot be used.
  bool addVariableModification(const pv_modification* modification, int number, pv_internal_modlist& freeCopies);
  void addResidueModification(const pv_modification& modification, int number, pv_internal_modlist& freeCopies);
  void addTerminalModification(const pv_modification& modification, int number, bool nTerminus);
  // The entry of variable modification `number` that may stand at position k of a peptide of
  // residues start to end of a protein; null (recording 2562) for a misfit.
  const pv_modification* placedModification(int number, int k, const std::string& peptide, int start, int end,
                                            int proteinLength, pv_errs* errs) const;
  // The whole-list position (1-based) of the primary-th required loss of the entry of
  // variable modification `number`; 0 when there is none.
  int primaryLossPosition(int number, int primary) const;
  // The fragment pass shared by both entry points; fills `mzs` and `fragments`.
  bool cfr(const pv_peptide* peptide, int series, int charge, double minMass, double maxMass, MASS_TYPE massType,
           std::vector<double>* mzs, std::vector<pv_fragment>* fragments, pv_errs* errs) const;
  double protonMass(MASS_TYPE massType) const;
  double toMz(double neutral, int charge, MASS_TYPE massType) const;

  pv_masses baseMasses_;
  pv_masses workingMasses_;
  pv_modvector fixedMods_;
  pv_modvector varMods_;
  pv_internal_modlist internalMods_;
  pv_enzyme enzyme_;
  bool enzymeSet_ = false;
  pv_peptide_digestion digestion_;
};

}  // namespace halvorn
