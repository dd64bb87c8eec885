// Single modifications, modification vectors and fixed modifications applied to masses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mod_support.h"
#include "chemistry/pv_masses.h"
#include "chemistry/pv_modification.h"
#include "chemistry/pv_modvector.h"

namespace {

using halvorn::MASS_TYPE_AVE;
using halvorn::MASS_TYPE_MONO;
using halvorn::pv_errs;
using halvorn::pv_masses;
using halvorn::pv_modification;
using halvorn::pv_modvector;
using mod_test::codesOf;
using mod_test::linesOf;
using Lines = std::vector<std::string>;

pv_modification residuesMod(const char* title, const char* letters, double deltaMono, double deltaAverage,
                            const pv_masses* masses = nullptr) {
  pv_modification m(masses);
  m.setTitle(title);
  // Read back from the modification because `masses` may be null; the modification then supplies
  // its own default table.
  const pv_masses* against = m.getMassFile();
  for (const char* p = letters; *p != '\0'; ++p) {
    m.appendModifiedResidue(*p, against->getResidueMass(MASS_TYPE_MONO, *p) + deltaMono,
                            against->getResidueMass(MASS_TYPE_AVE, *p) + deltaAverage);
  }
  // Comes after the loop because appending a residue derives a delta from its mass; this call
  // leaves the exact figures the caller gave.
  m.setDelta(deltaMono, deltaAverage);
  return m;
}

TEST(Modification, FreshModificationOwnsDefaultMasses) {
  const pv_modification m;
  EXPECT_EQ(m.getModificationType(), 0);
  EXPECT_EQ(m.getNumberOfProperties(), 0);
  EXPECT_EQ(m.getDelta(MASS_TYPE_MONO), 0.0);
  ASSERT_NE(m.getMassFile(), nullptr);
  EXPECT_DOUBLE_EQ(m.getMassFile()->getResidueMass(MASS_TYPE_MONO, 'C'), 103.009185);
  // A list without entries and a negative index both give 0.0, so callers need no bounds check
  // here.
  EXPECT_EQ(m.getIgnoreMass(MASS_TYPE_MONO, 0), 0.0);
  EXPECT_EQ(m.getIgnoreMass(MASS_TYPE_AVE, -1), 0.0);
}

TEST(Modification, AppendedResiduesSetFlagsDeltaAndLines) {
  pv_modification m;
  m.setTitle("Oxidation (M)");
  // The lower-case letter is stored as M, and the delta follows from the mass: 147.0354 -
  // 131.040485 = 15.994915.
  m.appendModifiedResidue('m', 147.0354, 147.1955);
  EXPECT_TRUE(m.isResidueModified('M'));
  EXPECT_NEAR(m.getDelta(MASS_TYPE_MONO), 15.994915, 1e-9);
  // Monoisotopic masses are written with six decimals, average masses with four.
  EXPECT_EQ(linesOf(m), (Lines{"Title:Oxidation (M)", "Residues:M 147.035400 147.1955"}));
  // Characters that are not letters are dropped: neither the residue count nor the lines grow.
  for (char bad : {'7', '-'}) m.appendModifiedResidue(bad, 1.0, 1.0);
  EXPECT_EQ(m.getNumberOfModifiedResidues(), 1);
  EXPECT_EQ(linesOf(m).size(), 2u);

  pv_modification sty;
  for (char c : {'y', 'T', 's'}) sty.appendModifiedResidue(c, 100.0, 100.0);
  // Residues are numbered alphabetically, not in the order of appending: y, T, s comes back as S,
  // T, Y. A number outside the list gives '\0'.
  const std::pair<int, char> picks[] = {{0, 'S'}, {1, 'T'}, {2, 'Y'}, {3, '\0'}, {-1, '\0'}};
  for (const auto& pick : picks) EXPECT_EQ(sty.getModifiedResidue(pick.first), pick.second) << pick.first;
}

// The type decides which mass line exists. A setter that does not fit the current type changes
// nothing, and a change of type drops the line of the old one.
TEST(Modification, TerminusSettersFollowTheType) {
  pv_modification m = residuesMod("Carbamidomethyl (C)", "C", 57.021464, 57.0513);
  const Lines before = linesOf(m);
  m.setNTerminusMass(43.0, 43.1);
  EXPECT_EQ(linesOf(m), before);
  EXPECT_EQ(m.getNTerminusMass(MASS_TYPE_MONO), 0.0);
  // The type is 0 already, so setting it again must not discard the residue line.
  m.setModificationType(0);
  EXPECT_EQ(linesOf(m), before);
  // The Residues line goes, but the letter C is remembered: it returns in the ResiduesNterm line
  // once a terminus mass is set.
  m.setModificationType(5);
  EXPECT_EQ(linesOf(m), (Lines{"Title:Carbamidomethyl (C)"}));
  m.setNTerminusMass(161.038474, 161.2021);
  EXPECT_EQ(linesOf(m), (Lines{"Title:Carbamidomethyl (C)", "ResiduesNterm:C 161.038474 161.2021"}));
  // The delta is counted from the terminal hydrogen, 1.007825, so here it is 160.030649 and
  // includes the residue's own mass.
  EXPECT_NEAR(m.getDelta(MASS_TYPE_MONO), 161.038474 - 1.007825, 1e-9);
  m.setModificationType(2);
  // For this type the line holds the whole terminus mass, not the delta: 17.002735 - 0.984016 =
  // 16.018719.
  m.setDelta(-0.984016, -0.9848);
  EXPECT_EQ(linesOf(m), (Lines{"Title:Carbamidomethyl (C)", "Cterm:16.018719 16.0225"}));
  m.setHidden(true);
  // Hiding twice and then showing once must lead back to the two lines from before.
  m.setHidden(true);
  EXPECT_EQ(linesOf(m).back(), "Hidden");
  m.setHidden(false);
  EXPECT_EQ(linesOf(m), (Lines{"Title:Carbamidomethyl (C)", "Cterm:16.018719 16.0225"}));
}

TEST(Modification, NeutralLossesAndIgnoreMassesWriteTheirLines) {
  pv_modification m;
  // With no flags given, a loss counts as required, and a single loss is written without a flag.
  m.setNeutralLoss({97.976896}, {97.9952}, {});
  EXPECT_EQ(linesOf(m), (Lines{"NeutralLoss:97.976896 97.9952"}));
  EXPECT_EQ(m.getNeutralLossRequired(), std::vector<bool>{true});
  // Lists shorter than the monoisotopic one are filled up: the missing average becomes 0.0 and the
  // missing flag true. The written flag is the inverse of the required one, so false appears as 1
  // and true as 0.
  m.setNeutralLoss({97.976896, 0.0}, {97.9952}, {false});
  EXPECT_EQ(linesOf(m), (Lines{"NeutralLoss:97.976896 97.9952 1", "NeutralLoss:0.000000 0.0000 0"}));
  EXPECT_EQ(m.getNeutralLoss(MASS_TYPE_AVE), (std::vector<double>{97.9952, 0.0}));
  EXPECT_EQ(m.getNeutralLossRequired(), (std::vector<bool>{false, true}));
  m.appendIgnoreMass(1.5, 1.75);
  m.setPepNeutralLoss({18.010565}, {18.0153});
  m.setReqPepNeutralLoss({17.026549}, {});
  EXPECT_EQ(linesOf(m), (Lines{"NeutralLoss:97.976896 97.9952 1", "NeutralLoss:0.000000 0.0000 0",
                               "Ignore: 1.500000 1.7500", "PepNeutralLoss:18.010565 18.0153",
                               "ReqPepNeutralLoss:17.026549 0.0000"}));
  EXPECT_EQ(m.getIgnoreMass(MASS_TYPE_AVE, 0), 1.75);
  // A mass type outside the enumeration reads the monoisotopic value, 1.5, not the average 1.75.
  EXPECT_EQ(m.getIgnoreMass(static_cast<halvorn::MASS_TYPE>(7), 0), 1.5);
  m.clearIgnoreMasses();
  EXPECT_EQ(m.getNumberOfIgnoreMasses(), 0);
  EXPECT_EQ(linesOf(m).size(), 4u);
}

// A copy shares the table its source borrowed, so the caller's table must outlive both. If the
// source owns its table, the copy gets a new default one instead of the source's contents.
TEST(Modification, CopiesBorrowBorrowedMassesAndOwnFreshDefaultsOtherwise) {
  pv_masses caller;
  caller.setResidueMasses('C', 100.0, 100.0);
  const pv_modification borrowing = residuesMod("Carbamidomethyl (C)", "C", 57.0, 57.0, &caller);
  EXPECT_DOUBLE_EQ(borrowing.getResidueMass(MASS_TYPE_MONO, 'C'), 157.0);
  const pv_modification copy(borrowing);
  EXPECT_EQ(copy.getMassFile(), &caller);
  EXPECT_EQ(linesOf(copy), linesOf(borrowing));

  pv_modification owning = residuesMod("Carbamidomethyl (C)", "C", 57.0, 57.0);
  // Altering the owned table makes the difference visible: a copied table would give 1.0 for C, a
  // fresh one gives 103.009185.
  const_cast<pv_masses*>(owning.getMassFile())->setResidueMasses('C', 1.0, 1.0);
  pv_modification second;
  second = owning;
  EXPECT_NE(second.getMassFile(), owning.getMassFile());
  EXPECT_DOUBLE_EQ(second.getMassFile()->getResidueMass(MASS_TYPE_MONO, 'C'), 103.009185);
  // The two tables now differ, yet the modified masses agree, so that mass is stored in the
  // modification and not worked out again from the table.
  EXPECT_DOUBLE_EQ(second.getResidueMass(MASS_TYPE_MONO, 'C'), owning.getResidueMass(MASS_TYPE_MONO, 'C'));
}

TEST(ModificationVector, SlotsHoldIndependentCopiesOrNothing) {
  pv_modification m = residuesMod("Oxidation (M)", "M", 15.994915, 15.9994);
  pv_modvector vector;
  // A null still takes up a slot, so the modification after it is number 1 and the count is 2.
  vector.appendModification(nullptr);
  vector.appendModification(&m);
  // The vector copied the modification when it was appended; later changes to the original do not
  // reach it.
  m.setTitle("Changed");
  EXPECT_EQ(vector.getNumberOfModifications(), 2);
  EXPECT_EQ(vector.getModificationByNumber(0), nullptr);
  ASSERT_NE(vector.getModificationByNumber(1), nullptr);
  EXPECT_EQ(vector.getModificationByNumber(1)->getTitle(), "Oxidation (M)");
  // Numbers out of range also give null, so null alone does not tell an empty slot from a wrong
  // number.
  EXPECT_EQ(vector.getModificationByNumber(-1), nullptr);
  EXPECT_EQ(vector.getModificationByNumber(2), nullptr);
  const pv_modvector copy(vector);
  EXPECT_EQ(copy.getModificationByNumber(0), nullptr);
  // Different addresses show that copying the vector copies the modifications too.
  EXPECT_NE(copy.getModificationByNumber(1), vector.getModificationByNumber(1));
}

// One set of fixed modifications with the expected error codes, the titles accepted in order, and
// the masses of C afterwards. The fragment mass is the residue mass less the neutral loss.
struct FixedCase {
  const char* name;
  std::vector<pv_modification> mods;  // a modification titled "" stands for a null slot
  std::vector<int> codes;
  std::vector<std::string> accepted;
  double cMono, cAverage, cFragMono;
};

TEST(FixedModifications, ApplyToDefaultMassesAsTheRulesSay) {
  const pv_modification carbamidomethyl = residuesMod("Carbamidomethyl (C)", "C", 57.021464, 57.0513);
  pv_modification withLoss = carbamidomethyl;
  // One loss is allowed and lowers only the fragment mass: 160.030649 - 17.0 = 143.030649.
  withLoss.setNeutralLoss({17.0}, {17.1}, {});
  pv_modification twoLosses = residuesMod("Lossy (C)", "C", 1.0, 1.0);
  // Two losses are refused with 2563, and the modification after it is still applied.
  twoLosses.setNeutralLoss({1.0, 2.0}, {1.0, 2.0}, {});
  pv_modification nterm;
  nterm.setTitle("Acetyl (N-term)");
  nterm.setModificationType(1);
  nterm.setDelta(42.010565, 42.0367);
  pv_modification proteinTerm = nterm;
  proteinTerm.setTitle("Acetyl (Protein N-term)");
  proteinTerm.setModificationType(3);
  pv_modification noResidue;
  noResidue.setTitle("Nothing (C)");
  const pv_modification untitled;

  // A second modification of the same residue or terminus is refused with 2561 and the first one
  // stays. Code 2567 ends the run: what came before remains accepted, what follows is not looked
  // at.
  const FixedCase cases[] = {
      {"one residue mod", {carbamidomethyl}, {}, {"Carbamidomethyl (C)"}, 160.030649, 160.1942, 160.030649},
      {"with a loss", {withLoss}, {}, {"Carbamidomethyl (C)"}, 160.030649, 160.1942, 143.030649},
      {"conflict on C", {carbamidomethyl, withLoss}, {2561}, {"Carbamidomethyl (C)"}, 160.030649, 160.1942, 160.030649},
      {"two losses", {twoLosses, carbamidomethyl}, {2563}, {"Carbamidomethyl (C)"}, 160.030649, 160.1942, 160.030649},
      {"two N-terminus mods", {nterm, nterm}, {2561}, {"Acetyl (N-term)"}, 103.009185, 103.1429, 103.009185},
      {"protein terminus", {proteinTerm}, {2563}, {}, 103.009185, 103.1429, 103.009185},
      {"untitled stops", {nterm, untitled, carbamidomethyl}, {2567}, {"Acetyl (N-term)"}, 103.009185, 103.1429, 103.009185},
      {"no residue stops", {noResidue, carbamidomethyl}, {2567}, {}, 103.009185, 103.1429, 103.009185},
  };
  for (const FixedCase& c : cases) {
    pv_modvector fixed;
    for (const pv_modification& m : c.mods) fixed.appendModification(&m);
    // A new table for each case, because applying modifications changes the masses in place.
    pv_masses masses;
    pv_errs callers;
    const pv_modvector accepted = masses.applyFixedMods(&fixed, &callers);
    EXPECT_EQ(codesOf(callers), c.codes) << c.name;
    // Errors go both to the caller's list and to the masses object itself.
    EXPECT_EQ(codesOf(masses), c.codes) << c.name;
    std::vector<std::string> titles;
    for (int i = 0; i < accepted.getNumberOfModifications(); ++i) titles.push_back(accepted.getModificationByNumber(i)->getTitle());
    EXPECT_EQ(titles, c.accepted) << c.name;
    EXPECT_NEAR(masses.getResidueMass(MASS_TYPE_MONO, 'C'), c.cMono, 1e-9) << c.name;
    EXPECT_NEAR(masses.getResidueMass(MASS_TYPE_AVE, 'C'), c.cAverage, 1e-9) << c.name;
    EXPECT_NEAR(masses.getFragResidueMass(MASS_TYPE_MONO, 'C'), c.cFragMono, 1e-9) << c.name;
    // Exact comparison works here because the rows without a change repeat the literal 103.009185.
    EXPECT_EQ(masses.isResidueModified('C'), c.cMono != 103.009185) << c.name;
  }
}

TEST(FixedModifications, NullSlotNullVectorAndNullCallerList) {
  pv_modvector fixed;
  fixed.appendModification(nullptr);
  pv_masses masses;
  // The caller's error list may be null; the code is still recorded in the masses.
  EXPECT_EQ(masses.applyFixedMods(&fixed, nullptr).getNumberOfModifications(), 0);
  EXPECT_EQ(codesOf(masses), std::vector<int>{2567});

  pv_masses untouched;
  pv_errs callers;
  // A null vector means no modifications: no error and no change, so the same object can be used
  // again below.
  EXPECT_EQ(untouched.applyFixedMods(nullptr, &callers).getNumberOfModifications(), 0);
  EXPECT_EQ(codesOf(callers), std::vector<int>{});
  EXPECT_DOUBLE_EQ(untouched.getResidueMass(MASS_TYPE_MONO, 'C'), 103.009185);

  pv_modification nterm;
  nterm.setTitle("Acetyl (N-term)");
  nterm.setModificationType(1);
  nterm.setNeutralLoss({1.5}, {1.6}, {});
  nterm.setDelta(42.010565, 42.0367);
  pv_modvector one;
  one.appendModification(&nterm);
  untouched.applyFixedMods(&one, &callers);
  // Hydrogen plus the delta: 1.007825 + 42.010565 = 43.01839.
  EXPECT_NEAR(untouched.getNterminalMass(MASS_TYPE_MONO), 43.01839, 1e-9);
  EXPECT_DOUBLE_EQ(untouched.getNtermNeutralLoss(MASS_TYPE_AVE), 1.6);
}

}  // namespace
