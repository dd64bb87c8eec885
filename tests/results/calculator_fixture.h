/*
 * Small builders and converters that keep the calculator tests short. Enzymes come from a record
 * text or directly from a cutter, and modifications are made from a mass shift added to the
 * default masses. `digest` runs the calculator's iteration to its end and turns the positions into
 * text. `sequences` and `codes` reduce results to plain vectors that a test can compare in one
 * line.
 */
#pragma once
// Building blocks of the peptide calculator tests: enzymes, modifications and the peptides
// a digestion yields, all made in code.

#include <string>
#include <vector>

#include "results/pv_aahelper.h"
#include "chemistry/pv_enzymefile.h"

namespace calculator_test {

using halvorn::MASS_TYPE_AVE;
using halvorn::MASS_TYPE_MONO;
using halvorn::pv_aahelper;
using halvorn::pv_enzyme;
using halvorn::pv_errs;
using halvorn::pv_masses;
using halvorn::pv_modification;
using halvorn::pv_modvector;


// The enzyme of the first record of an enzymes-file text.
inline pv_enzyme enzymeFrom(const char* record) {
  halvorn::pv_enzymefile file;
  file.read_buffer(record);
  pv_enzyme enzyme;
  // Copied because `file` and its enzymes end with this function. A text that yields no enzyme
  // gives a default-made one, not an error.
  if (file.getNumberOfEnzymes() > 0) enzyme.copyFrom(file.getEnzymeByNumber(0));
  return enzyme;
}

// Unlike `cutAfterKR`, this one has a restriction: no cut where P follows the K or R.
inline const char* trypsinRecord() { return "Title:Trypsin\nCleavage:KR\nRestrict:P\nCterm\n*\n"; }

// A C-terminal cutter on K and R with nothing restricting it.
inline pv_enzyme cutAfterKR(bool semiSpecific = false) {
  pv_enzyme enzyme;
  enzyme.setTitle("KR");
  enzyme.addCutter(pv_enzyme::CTERM_CUTTER, "KR", "");
  enzyme.setSemiSpecific(semiSpecific);
  return enzyme;
}

struct Peptide {
  std::string sequence;
  // Cleavage sites left uncut inside the peptide, as the calculator reports them.
  int missed;
  bool operator==(const Peptide& other) const { return sequence == other.sequence && missed == other.missed; }
};

// Lists the peptides in the order the calculator yields them, repeats included.
inline std::vector<Peptide> digest(pv_aahelper& calculator, const std::string& protein, int maxMissed) {
  std::vector<Peptide> peptides;
  calculator.startIteratePeptides(protein.c_str(), static_cast<int>(protein.size()), maxMissed);
  while (calculator.getNextPeptide()) {
    const int start = calculator.getPepStart();
    const int end = calculator.getPepEnd();
    // Positions count from 1 and include both ends, while `substr` counts from 0 and takes a
    // length. Start 3 and end 5 become `substr(2, 3)`.
    peptides.push_back({protein.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(end - start + 1)),
                        calculator.getMissed()});
  }
  return peptides;
}

// Leaves out the missed counts, for tests that care only about the text and order.
inline std::vector<std::string> sequences(const std::vector<Peptide>& peptides) {
  std::vector<std::string> out;
  for (const Peptide& p : peptides) out.push_back(p.sequence);
  return out;
}

// A residue modification of `residues` adding `delta` (default masses), with optional losses.
inline pv_modification residueMod(const char* title, const char* residues, double delta,
                                  const std::vector<double>& losses = {},
                                  const std::vector<bool>& required = {}) {
  pv_modification mod;
  mod.setTitle(title);
  mod.setModificationType(0);
  const pv_masses masses;
  for (const char* r = residues; *r != '\0'; ++r) {
    // The modification stores the whole mass of the modified residue, not the shift, so `delta` is
    // added to the default residue mass. The same shift serves for the monoisotopic and the
    // average mass.
    mod.appendModifiedResidue(*r, masses.getResidueMass(MASS_TYPE_MONO, *r) + delta,
                              masses.getResidueMass(MASS_TYPE_AVE, *r) + delta);
  }
  // One list is used for both kinds of mass. Without losses the call is skipped, and `required` is
  // then ignored.
  if (!losses.empty()) mod.setNeutralLoss(losses, losses, required);
  return mod;
}

// A terminal modification of `type` (1 to 8) adding `delta` to its terminus.
inline pv_modification terminalMod(const char* title, int type, double delta, const char* residues = "") {
  pv_modification mod;
  mod.setTitle(title);
  mod.setModificationType(type);
  // The residues are appended with mass 0.0 because the shift belongs to the terminus, which is
  // set below.
  for (const char* r = residues; *r != '\0'; ++r) mod.appendModifiedResidue(*r, 0.0, 0.0);
  const pv_masses masses;
  // Odd types from 1 to 7 change the N-terminus and even ones the C-terminus: 3 sets the
  // N-terminal mass, 4 the C-terminal one. A number outside 1 to 8 would also end up in the
  // C-terminal branch.
  const bool nTerminus = type == 1 || type == 3 || type == 5 || type == 7;
  if (nTerminus) {
    mod.setNTerminusMass(masses.getNterminalMass(MASS_TYPE_MONO) + delta, masses.getNterminalMass(MASS_TYPE_AVE) + delta);
  } else {
    mod.setCTerminusMass(masses.getCterminalMass(MASS_TYPE_MONO) + delta, masses.getCterminalMass(MASS_TYPE_AVE) + delta);
  }
  return mod;
}

inline pv_modvector listOf(const std::vector<const pv_modification*>& mods) {
  pv_modvector list;
  for (const pv_modification* mod : mods) list.appendModification(mod);
  return list;
}

inline std::vector<int> codes(const pv_errs& errs) {
  std::vector<int> out;
  // Errors are numbered from 1, so the loop includes the count itself: two errors are read as 1
  // and 2. No errors give an empty vector.
  for (int i = 1; i <= errs.getNumberOfErrors(); ++i) out.push_back(errs.getErrorNumber(i));
  return out;
}

}  // namespace calculator_test
