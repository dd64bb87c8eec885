// Peptide masses of the amino-acid calculator: m/z from modification counts, peptides from
// stretches of a protein, the set-up of fixed and variable modifications and the primary
// neutral-loss conversions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculator_fixture.h"

using namespace calculator_test;

namespace {

// Monoisotopic mass differences in daltons that the modifications below add to a residue or an
// end.
const double kOxidation = 15.994915;
const double kAcetyl = 42.010565;
const double kPhospho = 79.966331;

// Derived from the calculator's own masses, so that the m/z values below can be compared almost
// bit for bit and do not depend on a rounded proton mass.
double protonOf(const pv_aahelper& calculator) {
  return calculator.getMasses()->getHydrogenMass(MASS_TYPE_MONO) - calculator.getMasses()->getElectronMass();
}

// A calculator with default masses and the given modifications.
pv_aahelper calculatorWith(const std::vector<const pv_modification*>& fixed,
                           const std::vector<const pv_modification*>& variable) {
  pv_aahelper calculator;
  const pv_masses masses;
  calculator.setMasses(&masses);
  const pv_modvector fixedList = listOf(fixed);
  const pv_modvector variableList = listOf(variable);
  // The order of the variable list matters to the tests: a count vector is indexed by it, and the
  // entries of a modification vector are 1-based numbers into it.
  calculator.setAvailableModifications(&fixedList, &variableList);
  return calculator;
}

double neutral(const pv_aahelper& calculator, const char* protein, int start, int end,
               const std::vector<int>& counts = {}, pv_errs* errs = nullptr) {
  // Charge 0 asks for the neutral mass, so differences between two results are pure modification
  // masses with no proton in them.
  return calculator.calcPeptideMZ(protein, static_cast<int>(std::string(protein).size()), start, end, counts, 0,
                                  MASS_TYPE_MONO, errs);
}

}  // namespace

TEST(PeptideMasses, ChargeTurnsTheNeutralMassIntoMz) {
  const pv_aahelper calculator = calculatorWith({}, {});
  const double mass = neutral(calculator, "PEPTIDE", 1, 7);
  EXPECT_NEAR(mass, 799.359970, 1e-5);
  const double proton = protonOf(calculator);
  // The expected value is the mass divided by the size of the charge, plus a proton for positive
  // charges and minus one for negative. At charge 2 that is 399.679985 + 1.007276 = 400.687261.
  const struct {
    int charge;
    double expected;
  } cases[] = {{0, mass}, {1, mass + proton}, {2, mass / 2 + proton}, {-1, mass - proton}, {-2, mass / 2 - proton}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(calculator.calcPeptideMZ("PEPTIDE", 7, 1, 7, {}, c.charge, MASS_TYPE_MONO, nullptr), c.expected)
        << c.charge;
  }
}

TEST(PeptideMasses, FixedCarbamidomethylWeighsEveryCysteine) {
  const pv_modification carbamidomethyl = residueMod("Carbamidomethyl (C)", "C", 57.021464);
  const pv_aahelper calculator = calculatorWith({&carbamidomethyl}, {});
  // The fixed modification is built into the residue mass: 103.009185 for cysteine plus 57.021464
  // gives 160.030649. No counts are needed for it later.
  EXPECT_NEAR(calculator.getMasses()->getResidueMass(MASS_TYPE_MONO, 'C'), 160.030649, 1e-6);
  const pv_aahelper plain = calculatorWith({}, {});
  // ACDCK has two cysteines, so the two calculators differ by 114.042928.
  EXPECT_NEAR(neutral(calculator, "ACDCK", 1, 5) - neutral(plain, "ACDCK", 1, 5), 2 * 57.021464, 1e-6);
  EXPECT_EQ(calculator.getFixedMods().getNumberOfModifications(), 1);
  EXPECT_TRUE(calculator.isValid());
}

TEST(PeptideMasses, VariableModificationCounts) {
  const pv_modification oxidation = residueMod("Oxidation (M)", "M", kOxidation);
  const pv_modification acetyl = terminalMod("Acetyl (N-term)", 1, kAcetyl);
  const pv_modification phospho = residueMod("Phospho (ST)", "ST", kPhospho);
  const pv_aahelper calculator = calculatorWith({}, {&oxidation, &acetyl, &phospho});
  const double base = neutral(calculator, "AMSMTK", 1, 6);
  // Counts follow the order oxidation, acetyl, phospho. AMSMTK offers two M, one N-terminus and
  // one each of S and T, so {2, 1, 2} fits exactly and adds 31.98983 + 42.010565 + 159.932662 =
  // 233.933057.
  const struct {
    std::vector<int> counts;
    double added;
    bool error;
  } cases[] = {
      {{}, 0.0, false},
      {{2, 1, 2}, 2 * kOxidation + kAcetyl + 2 * kPhospho, false},
      {{1, 0, 1}, kOxidation + kPhospho, false},
      {{3, 0, 0}, 2 * kOxidation, true},  // only two M: one count left over
      {{0, 2, 0}, 0.0, true},             // one N-terminus
  };
  for (const auto& c : cases) {
    pv_errs errs;
    EXPECT_NEAR(neutral(calculator, "AMSMTK", 1, 6, c.counts, &errs) - base, c.added, 1e-6);
    // Counts that find no place are left out of the mass and recorded as 2562, while those that
    // fit still count. {3, 0, 0} therefore adds two oxidations and reports an error.
    EXPECT_EQ(errs.getLastError() == 2562, c.error);
  }
}

TEST(PeptideMasses, CountsForAbsentResiduesRecordOnce) {
  const pv_modification oxidation = residueMod("Oxidation (M)", "M", kOxidation);
  const pv_modification phospho = residueMod("Phospho (ST)", "ST", kPhospho);
  const pv_aahelper calculator = calculatorWith({}, {&oxidation, &phospho});
  pv_errs errs;
  // With repeats kept apart, a second record of the same error would show up in the list of codes.
  errs.setCombineRepeats(false);
  // PEPTIDE has no M but one T, so the oxidation count is dropped and the phospho is still added.
  EXPECT_NEAR(neutral(calculator, "PEPTIDE", 1, 7, {1, 1}, &errs), 799.359970 + kPhospho, 1e-5);
  EXPECT_EQ(codes(errs), std::vector<int>{2562});
}

TEST(PeptideMasses, InvalidCountsOrPositionsGiveZero) {
  const pv_modification oxidation = residueMod("Oxidation (M)", "M", kOxidation);
  const pv_aahelper calculator = calculatorWith({}, {&oxidation});
  const struct {
    int proteinLength, start, end;
    std::vector<int> counts;
  } cases[] = {
      {7, 1, 7, {0, 0}},  // more counts than variable modifications
      {7, 0, 3, {}},      // start before the protein
      {7, 3, 8, {}},      // end past the protein
      {100, 1, 9, {}},    // a claimed length longer than the text does not extend it
      {7, 5, 4, {}},      // start after end
      {3, 1, 4, {}},      // end past the claimed length
  };
  for (const auto& c : cases) {
    pv_errs errs;
    // The calculation uses charge 1, so an exact 0.0 shows that a refused request returns before
    // any proton is added.
    EXPECT_EQ(calculator.calcPeptideMZ("PEPTIDE", c.proteinLength, c.start, c.end, c.counts, 1, MASS_TYPE_MONO, &errs),
              0.0);
    EXPECT_EQ(codes(errs), std::vector<int>{2562});
  }
  // A null protein gives the same 0.0, and the error collector may be null as well.
  EXPECT_EQ(calculator.calcPeptideMZ(nullptr, 7, 1, 7, {}, 1, MASS_TYPE_MONO, nullptr), 0.0);
  // An overlong claimed length is no error in itself as long as the requested range lies within
  // the text.
  EXPECT_NEAR(calculator.calcPeptideMZ("PEPTIDE", 100, 1, 7, {}, 0, MASS_TYPE_MONO, nullptr), 799.359970, 1e-5);
}

TEST(PeptideMasses, ProteinTerminalModificationsNeedTheProteinEnd) {
  const pv_modification proteinN = terminalMod("Acetyl (Protein N-term)", 3, kAcetyl);
  const pv_modification proteinC = terminalMod("Amidated (Protein C-term)", 4, -0.984016);
  const pv_aahelper calculator = calculatorWith({}, {&proteinN, &proteinC});
  const char* protein = "PEPTIDEK";
  // The protein N-terminal modification fits because the peptide starts at 1, and the C-terminal
  // one below because its peptide ends at 8, the last residue.
  EXPECT_NEAR(neutral(calculator, protein, 1, 3, {1, 0}) - neutral(calculator, protein, 1, 3), kAcetyl, 1e-6);
  EXPECT_NEAR(neutral(calculator, protein, 5, 8, {0, 1}) - neutral(calculator, protein, 5, 8), -0.984016, 1e-6);
  pv_errs errs;
  // Starting at 2, the peptide has an N-terminus of its own but not the protein's, so the mass
  // stays unchanged and the count is reported.
  EXPECT_DOUBLE_EQ(neutral(calculator, protein, 2, 3, {1, 0}, &errs), neutral(calculator, protein, 2, 3));
  EXPECT_EQ(errs.getLastError(), 2562);
}

TEST(PeptideMasses, CreatePeptidePlacesModificationsByPosition) {
  // The second loss, 63.998285, is what the choice 2 in the first row below refers to.
  const pv_modification oxidation = residueMod("Oxidation (M)", "M", kOxidation, {0.0, 63.998285});
  const pv_modification acetyl = terminalMod("Acetyl (Protein N-term)", 3, kAcetyl);
  pv_aahelper calculator = calculatorWith({}, {&oxidation, &acetyl});
  const pv_enzyme enzyme = cutAfterKR();
  calculator.setEnzyme(&enzyme);
  const char* protein = "MKAMRPEK";
  const double plain = neutral(calculator, protein, 1, 5);
  // MKAMR has five residues, so a full vector has seven entries: the N-terminus, residues 1 to 5
  // and the C-terminus. Each value is 0 or the number of a variable modification, here 1 for
  // oxidation and 2 for acetyl. The first row places the acetyl at the N-terminus and oxidation on
  // M1 and M4, adding 42.010565 + 2 * 15.994915 = 74.000395.
  const struct {
    std::vector<int> varMods;
    std::vector<int> primary;
    const char* varModsStr;
    const char* primaryStr;
    double added;
    bool error;
  } cases[] = {
      {{2, 1, 0, 0, 1, 0, 0}, {0, 2, 0, 0, 0, 0, 0}, "2100100", "0200000", kAcetyl + 2 * kOxidation, false},
      {{0, 0, 0, 0, 0, 0, 0}, {}, "0000000", "", 0.0, false},
      {{0, 0, 1, 0, 0, 0, 0}, {}, "0000000", "", 0.0, true},  // oxidation on K does not fit
      {{0, 0, 0, 0, 0, 0, 2}, {}, "0000000", "", 0.0, true},  // protein N-term at the C-terminus
      {{0, 0, 0, 0, 0, 0, 3}, {}, "0000000", "", 0.0, true},  // no third modification
      // Not L + 2 entries: the string is built from those present, no primary string.
      {{0, 1}, {0, 0}, "0100000", "", kOxidation, true},
  };
  for (const auto& c : cases) {
    pv_errs errs;
    const halvorn::pv_peptide peptide =
        calculator.createPeptide(protein, 8, 1, 5, c.varMods, c.primary, 2, MASS_TYPE_MONO, &errs);
    EXPECT_EQ(peptide.getPeptideStr(), "MKAMR");
    // An entry that does not fit becomes 0 in the string and adds no mass, so the two always agree
    // in these rows, even when an error is recorded.
    EXPECT_EQ(peptide.getVarModsStr(), c.varModsStr);
    EXPECT_EQ(peptide.getPrimaryNlStr(), c.primaryStr);
    EXPECT_NEAR(peptide.getMrCalc(), plain + c.added, 1e-6);  // neutral whatever the charge
    EXPECT_EQ(peptide.getCharge(), 2);
    // The missed cleavage is the K at position 2; the R that ends the peptide is not counted.
    EXPECT_EQ(peptide.getMissedCleavages(), 1);
    // A created peptide has not been matched to a spectrum, so its 17 series flags are still zero.
    EXPECT_EQ(peptide.getSeriesUsedStr(), std::string(17, '0'));
    EXPECT_EQ(errs.getLastError() == 2562, c.error) << c.varModsStr;
  }
  // The protein N-terminal acetyl needs the peptide to start the protein.
  pv_errs errs;
  // The peptide is AMR, which gives five entries. It starts at 3, so the acetyl in the first entry
  // is refused and the string stays all zeros.
  const halvorn::pv_peptide inner =
      calculator.createPeptide(protein, 8, 3, 5, {2, 0, 0, 0, 0}, {}, 1, MASS_TYPE_MONO, &errs);
  EXPECT_EQ(inner.getVarModsStr(), "00000");
  EXPECT_EQ(errs.getLastError(), 2562);
}

TEST(PeptideMasses, CreatePeptideOutsideTheProteinHasNoResidues) {
  const pv_aahelper calculator = calculatorWith({}, {});
  // The ranges start before the protein, end after it, and start after their own end. Each still
  // yields a peptide object, but an empty one with mass 0, so a caller has to look at the error or
  // the sequence.
  for (const auto& range : {std::pair<int, int>{0, 2}, {3, 9}, {4, 3}}) {
    pv_errs errs;
    const halvorn::pv_peptide peptide =
        calculator.createPeptide("PEPTIDE", 7, range.first, range.second, {}, {}, 1, MASS_TYPE_MONO, &errs);
    EXPECT_EQ(peptide.getPeptideStr(), "");
    EXPECT_EQ(peptide.getMrCalc(), 0.0);
    EXPECT_EQ(errs.getLastError(), 2562);
  }
  pv_errs errs;
  // The claimed length of 50 would allow an end at 7, but the text has only three letters, and the
  // text decides.
  EXPECT_EQ(calculator.createPeptide("PEP", 50, 1, 7, {}, {}, 1, MASS_TYPE_MONO, &errs).getPeptideStr(), "");
  EXPECT_EQ(errs.getLastError(), 2562);
}

TEST(PeptideMasses, SetUpStopsAtTheFirstMissingVariableModification) {
  const pv_modification oxidation = residueMod("Oxidation (M)", "M", kOxidation);
  const pv_modification phospho = residueMod("Phospho (ST)", "ST", kPhospho);
  pv_modification untitled = residueMod("", "K", 14.01565);
  pv_modification noResidues;
  noResidues.setTitle("Empty");
  // The list is kept up to the first entry that is null, has no title or has no residues, and what
  // follows is dropped even if it is usable. In the first row phospho is lost behind the null,
  // leaving one modification.
  const struct {
    std::vector<const pv_modification*> variable;
    int kept;
  } cases[] = {
      {{&oxidation, nullptr, &phospho}, 1},
      {{&oxidation, &phospho, &untitled}, 2},
      {{&noResidues, &oxidation}, 0},
  };
  for (const auto& c : cases) {
    const pv_aahelper calculator = calculatorWith({}, c.variable);
    EXPECT_EQ(calculator.getLastError(), 2567);
    EXPECT_EQ(calculator.getVarMods().getNumberOfModifications(), c.kept);
  }
}

TEST(PeptideMasses, FixedModificationConflictsAreRecorded) {
  const pv_modification carbamidomethyl = residueMod("Carbamidomethyl (C)", "C", 57.021464);
  const pv_modification propionamide = residueMod("Propionamide (C)", "C", 71.037114);
  const pv_modification proteinN = terminalMod("Acetyl (Protein N-term)", 3, kAcetyl);
  const pv_aahelper conflict = calculatorWith({&carbamidomethyl, &propionamide}, {});
  // Two fixed modifications compete for C. The first in the list stays in force, so the residue
  // mass still contains 57.021464, and the second is reported.
  EXPECT_EQ(conflict.getLastError(), 2561);
  EXPECT_NEAR(conflict.getMasses()->getResidueMass(MASS_TYPE_MONO, 'C'), 160.030649, 1e-6);
  const pv_aahelper terminal = calculatorWith({&proteinN}, {});
  // A modification bound to the protein's end depends on where a peptide lies, and as a fixed one
  // it is reported under its own code, with its title in the message.
  EXPECT_EQ(terminal.getLastError(), 2563);
  EXPECT_NE(terminal.getLastErrorString().find("Acetyl (Protein N-term)"), std::string::npos);
}

TEST(PeptideMasses, VariableOnAFixedResidueIsMeasuredAgainstIt) {
  // Carbamidomethyl fixed on C; a variable modification of C and K that states full masses.
  const pv_modification carbamidomethyl = residueMod("Carbamidomethyl (C)", "C", 57.021464);
  // The variable mass takes the place of the fixed one on C instead of adding to it. K carries no
  // fixed modification, so there the full 60.0 counts.
  const pv_modification variable = residueMod("Heavy (CK)", "CK", 60.0);
  const pv_aahelper calculator = calculatorWith({&carbamidomethyl}, {&variable});
  const double plain = neutral(calculator, "ACK", 1, 3);
  // The single count goes to C, which comes before K in ACK, and adds 60.0 - 57.021464 = 2.978536.
  EXPECT_NEAR(neutral(calculator, "ACK", 1, 3, {1}) - plain, 60.0 - 57.021464, 1e-6);  // on C
  EXPECT_NEAR(neutral(calculator, "AAK", 1, 3, {1}) - neutral(calculator, "AAK", 1, 3), 60.0, 1e-6);  // on K
  // With two counts both residues are modified. The fixed mass is given up once, for C, which
  // leaves 62.978536.
  EXPECT_NEAR(neutral(calculator, "ACK", 1, 3, {2}) - plain, 120.0 - 57.021464, 1e-6);
}

TEST(PeptideMasses, PrimaryNeutralLossConversions) {
  // Losses 0, 63.998285 and 80.0 of which only the first and the last are required.
  const pv_modification oxidation =
      residueMod("Oxidation (M)", "M", kOxidation, {0.0, 63.998285, 80.0}, {true, false, true});
  const pv_aahelper calculator = calculatorWith({}, {&oxidation});
  // The input numbers a choice among the required losses, and the output numbers it within the
  // whole list. With the first and third losses required, choice 2 becomes 3 and choice 1 stays 1.
  // Choice 3 has no counterpart and is an error.
  const struct {
    std::vector<int> varMods;
    std::vector<int> primary;
    const char* expected;
    bool error;
  } toString[] = {
      {{0, 1, 0}, {0, 2, 0}, "030", false},  // the second required loss is the third of the list
      {{0, 1, 0}, {0, 1, 0}, "010", false},
      {{0, 1, 0}, {0, 0, 0}, "", false},     // no choice at all
      {{0, 1, 0}, {}, "", false},
      {{0, 1, 0}, {0, 3, 0}, "", true},      // no third required loss
      {{0, 1, 0}, {1, 0, 0}, "", true},      // a choice where nothing is modified
      {{0, 2, 0}, {0, 1, 0}, "", true},      // no second modification
      {{0, 1}, {0, 1, 0}, "", true},         // sizes differ
  };
  for (const auto& c : toString) {
    pv_errs errs;
    // An empty result alone does not signal a failure: it also stands for no choice being made, so
    // the error code has to be checked.
    EXPECT_EQ(calculator.convertPrimaryNlVectorToString(c.varMods, c.primary, &errs), c.expected);
    EXPECT_EQ(errs.getLastError() == 2562, c.error);
  }
  // This direction renumbers in the same way, from required losses to list positions: "020" gives
  // {0, 3, 0}. The two conversions are therefore not inverses; {0, 3, 0} passed to the other one
  // is refused above.
  const struct {
    const char* varMods;
    const char* primary;
    std::vector<int> expected;
    bool error;
  } toVector[] = {
      {"010", "020", {0, 3, 0}, false},
      {"010", "", {}, false},
      {"010", "200", {}, true},
      {"020", "020", {}, true},
      {"010", "0200", {}, true},
  };
  for (const auto& c : toVector) {
    pv_errs errs;
    // An empty primary string is valid and gives an empty vector. The refused rows put a choice on
    // an unmodified position, name a second modification that does not exist, or differ in length
    // from the modification string.
    EXPECT_EQ(calculator.convertPrimaryNlStringToVector(c.varMods, c.primary, &errs), c.expected);
    EXPECT_EQ(errs.getLastError() == 2562, c.error);
  }
}
