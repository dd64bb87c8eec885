// Fragment ions: labels and lists of fragments, and the calculator's fragment series.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculator_fixture.h"

using namespace calculator_test;
using halvorn::pv_fragment;
using halvorn::pv_fragmentvector;
using halvorn::pv_peptide;

namespace {

// The calculator has the default masses and no modifications; a test that needs modifications sets
// them on its own calculator.
pv_aahelper defaultCalculator() {
  pv_aahelper calculator;
  const pv_masses masses;
  calculator.setMasses(&masses);
  return calculator;
}

// The modification vector has one entry per residue plus one for each terminus, so "PEPTIDE" needs
// 9 zeros. The peptide spans residues 1 to its length, and a negative `charge` makes a negative
// peptide.
pv_peptide peptideOf(const pv_aahelper& calculator, const std::string& sequence, int charge = 1) {
  return calculator.createPeptide(sequence.c_str(), static_cast<int>(sequence.size()), 1,
                                  static_cast<int>(sequence.size()), std::vector<int>(sequence.size() + 2, 0), {},
                                  charge, MASS_TYPE_MONO, nullptr);
}

// Here `charge` is the charge of the fragments, not of the peptide, and 0 asks for neutral masses.
// The window of 0 to 1e9 is wide enough to leave out no fragment of these short peptides.
std::vector<pv_fragment> fragmentsOf(const pv_aahelper& calculator, const pv_peptide& peptide, int series,
                                     int charge = 1) {
  std::vector<pv_fragment> fragments;
  calculator.calcFragmentsEx(&peptide, series, charge, 0.0, 1e9, MASS_TYPE_MONO, &fragments, nullptr);
  return fragments;
}

// Labels keep the order of the list, so comparing them also checks the order in which the
// calculator emits fragments.
std::vector<std::string> labels(const std::vector<pv_fragment>& fragments) {
  std::vector<std::string> out;
  for (const pv_fragment& f : fragments) out.push_back(f.getLabel());
  return out;
}

// A hydrogen atom less its electron, taken from the calculator's own masses so that expected
// values agree with its results.
double proton(const pv_aahelper& calculator) {
  return calculator.getMasses()->getHydrogenMass(MASS_TYPE_MONO) - calculator.getMasses()->getElectronMass();
}

using Strings = std::vector<std::string>;

}  // namespace

// The loss in a label is cut to whole units, not rounded, and its sign is turned: 17.03 gives
// "-17" and -0.5 gives "+0". A loss as small as 0.0005 is not shown. Internal fragments are
// labelled by their residues, counted from 1 with both ends included: 2 to 4 of "PEPTIDE" is
// "EPT".
TEST(Fragments, Labels) {
  const struct {
    pv_fragment fragment;
    const char* label;
    const char* series;
    bool regular;
  } cases[] = {
      {pv_fragment(13, 100.0, 0.0, 3, 1), "y(3)", "y", true},
      {pv_fragment(13, 100.0, 18.01, 3, 2), "y(3)++ -18", "y", true},
      {pv_fragment(8, 100.0, 17.03, 5, 2), "b(5)++ -17", "b", true},
      {pv_fragment(8, 100.0, 0.0005, 5, 3), "b(5)", "b", true},  // no "++" but for charge 2
      {pv_fragment(8, 100.0, -0.5, 5, 1), "b(5) +0", "b", true},
      {pv_fragment(21, 100.0, 0.0, 2, 1), "z+1(2)", "z+1", true},
      {pv_fragment(19, 100.0, 0.0, 3, 1), "(3)", "", false},
      {pv_fragment("d'", 100.0, 0.0, 4, 1), "d'(4)", "d'", true},
      {pv_fragment(17, 100.0, 0.0, "PEPTIDE", 2, 4, 1), "EPT", "yb", false},
      {pv_fragment(18, 100.0, 46.0, "PEPTIDE", 3, 3, 1), "P -46", "ya", false},
      {pv_fragment(16, 100.0, 0.0, "PEPTIDE", 6, 9, 1), "DE", "", false},  // bounded by the peptide
      {pv_fragment('W', 159.09, 0.0, 2, 1), "W", "immonium", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.fragment.getLabel(), c.label);
    EXPECT_EQ(c.fragment.getSeriesName(), c.series);
    EXPECT_EQ(c.fragment.isRegular(), c.regular) << c.label;
  }
  const pv_fragment internal(17, 100.0, 0.0, "PEPTIDE", 2, 4, 1);
  EXPECT_TRUE(internal.isInternal());
  EXPECT_EQ(internal.getStart(), 2);
  EXPECT_EQ(internal.getEnd(), 4);
  EXPECT_TRUE(pv_fragment('W', 159.09, 0.0, 2, 1).isImmonium());
  // A default fragment has column -1 and belongs to none of the three kinds.
  const pv_fragment none;
  EXPECT_EQ(none.getColumn(), -1);
  EXPECT_FALSE(none.isRegular() || none.isInternal() || none.isImmonium());
}

TEST(Fragments, FragmentVectorHoldsCopies) {
  pv_fragmentvector list;
  const pv_fragment y3(13, 100.0, 0.0, 3, 1);
  list.appendFragment(&y3);
  // A null fragment is ignored, so the count stays at 1. Numbers start at 0, and one past the end
  // gives null.
  list.appendFragment(nullptr);
  ASSERT_EQ(list.getNumberOfFragments(), 1);
  EXPECT_EQ(list.getFragmentByNumber(0)->getLabel(), "y(3)");
  EXPECT_EQ(list.getFragmentByNumber(1), nullptr);
  // The copy is taken before the original is cleared and must keep its fragment.
  const pv_fragmentvector copy(list);
  list.clearFragments();
  EXPECT_EQ(list.getNumberOfFragments(), 0);
  EXPECT_EQ(copy.getNumberOfFragments(), 1);
}

// Seven residues give six fragments in each series, since b(7) or y(7) would be the whole peptide.
TEST(Fragments, BAndYColumnsNeverHoldTheWholePeptide) {
  const pv_aahelper calculator = defaultCalculator();
  const pv_peptide peptide = peptideOf(calculator, "PEPTIDE");
  EXPECT_EQ(labels(fragmentsOf(calculator, peptide, 8)), (Strings{"b(1)", "b(2)", "b(3)", "b(4)", "b(5)", "b(6)"}));
  EXPECT_EQ(labels(fragmentsOf(calculator, peptide, 13)), (Strings{"y(6)", "y(5)", "y(4)", "y(3)", "y(2)", "y(1)"}));
  // b(i) + y(L - i) = MH + proton for a singly charged pair.
  const std::vector<pv_fragment> b = fragmentsOf(calculator, peptide, 8);
  const std::vector<pv_fragment> y = fragmentsOf(calculator, peptide, 13);
  // The b series rises while the y series falls, so equal indexes are complementary: b[0] is b(1)
  // and y[0] is y(6), together 7 residues.
  for (std::size_t i = 0; i < b.size(); ++i) {
    EXPECT_NEAR(b[i].getMass() + y[i].getMass(), peptide.getMrCalc() + 2 * proton(calculator), 1e-9);
  }
}

// Expected values come from the neutral masses M: (M + 2p) / 2 = M / 2 + p for charge 2 and M / 2
// - p for charge -2, with p the proton mass. A neutral 800 would be seen near 401.007 and 398.993.
TEST(Fragments, DoubleChargeAndNegativePeptides) {
  const pv_aahelper calculator = defaultCalculator();
  const pv_peptide positive = peptideOf(calculator, "PEPTIDE", 2);
  const pv_peptide negative = peptideOf(calculator, "PEPTIDE", -2);
  const std::vector<double> neutralY =
      [&] {
        std::vector<double> masses;
        for (const pv_fragment& f : fragmentsOf(calculator, positive, 13, 0)) masses.push_back(f.getMass());
        return masses;
      }();
  std::vector<pv_fragment> fragments;
  const std::vector<double> doubly =
      calculator.calcFragments(&positive, 13, true, 0.0, 1e9, MASS_TYPE_MONO, &fragments, nullptr);
  ASSERT_EQ(doubly.size(), neutralY.size());
  for (std::size_t i = 0; i < doubly.size(); ++i) {
    EXPECT_NEAR(doubly[i], neutralY[i] / 2 + proton(calculator), 1e-9);
    EXPECT_EQ(fragments[i].getCharge(), 2);
  }
  EXPECT_EQ(fragments.front().getLabel(), "y(6)++");
  const std::vector<double> negativeMz =
      calculator.calcFragments(&negative, 13, true, -1e9, 1e9, MASS_TYPE_MONO, &fragments, nullptr);
  ASSERT_EQ(negativeMz.size(), neutralY.size());
  EXPECT_NEAR(negativeMz.front(), neutralY.front() / 2 - proton(calculator), 1e-9);
  EXPECT_EQ(fragments.front().getLabel(), "y(6)");  // charge -2 carries no "++"
  // Without the double-charge flag the fragments carry a single charge although the peptide has
  // -2; just the sign is taken from the peptide, hence M - p.
  const std::vector<double> single =
      calculator.calcFragments(&negative, 13, false, -1e9, 1e9, MASS_TYPE_MONO, &fragments, nullptr);
  EXPECT_NEAR(single.front(), neutralY.front() - proton(calculator), 1e-9);
}

TEST(Fragments, SeriesWithoutDoubleCharge) {
  const pv_aahelper calculator = defaultCalculator();
  // The arginine in this sequence is needed: series 22 to 24 are empty without one, and the
  // single-charge check below would fail.
  const pv_peptide peptide = peptideOf(calculator, "PERTIDEK");
  for (int series : {4, 17, 18, 22, 23, 24}) {
    pv_errs errs;
    pv_fragmentvector fragments;
    // A fragment left from before shows that a refused call still empties the list, so a caller
    // cannot mistake old fragments for results.
    const pv_fragment stale(13, 1.0, 0.0, 1, 1);
    fragments.appendFragment(&stale);
    EXPECT_TRUE(calculator.calcFragments(&peptide, series, true, 0.0, 1e9, MASS_TYPE_MONO, &fragments, &errs).empty());
    EXPECT_EQ(fragments.getNumberOfFragments(), 0);
    EXPECT_EQ(errs.getLastErrorString(), "Double charged ions are not allowed on series " + std::to_string(series));
    EXPECT_FALSE(calculator.calcFragments(&peptide, series, false, 0.0, 1e9, MASS_TYPE_MONO, &fragments, &errs).empty())
        << series;
  }
}

TEST(Fragments, InconsistentPeptidesGiveNothing) {
  const pv_aahelper calculator = defaultCalculator();
  // Six modification digits where seven residues and two termini need nine.
  const pv_peptide wrongLength(0, 0, 0, 799.36, 0, 0, 1, 0, "PEPTIDE", 0, "000000", 0, "", 0, 0);
  const pv_peptide empty;
  // The cast gives the null entry the same type as the others; a bare nullptr would keep the
  // list's element type from being deduced.
  for (const pv_peptide* peptide : {&wrongLength, &empty, static_cast<const pv_peptide*>(nullptr)}) {
    pv_errs errs;
    std::vector<pv_fragment> fragments;
    EXPECT_TRUE(calculator.calcFragments(peptide, 8, false, 0.0, 1e9, MASS_TYPE_MONO, &fragments, &errs).empty());
    EXPECT_TRUE(fragments.empty());
    EXPECT_EQ(errs.getLastError(), 2564);
    // The Ex form reports failure through its return value and accepts a null error object.
    EXPECT_FALSE(calculator.calcFragmentsEx(peptide, 8, 1, 0.0, 1e9, MASS_TYPE_MONO, &fragments, nullptr));
  }
}

// An internal fragment has at least two residues and includes neither end of the peptide. "PEP"
// has just E inside and gives nothing; "PEPT" gives "EP".
TEST(Fragments, InternalFragmentsStopAt700) {
  const pv_aahelper calculator = defaultCalculator();
  EXPECT_TRUE(fragmentsOf(calculator, peptideOf(calculator, "PEP"), 17).empty());
  EXPECT_EQ(labels(fragmentsOf(calculator, peptideOf(calculator, "PEPT"), 17)), Strings{"EP"});
  // The longest, "EPTID", weighs about 555, so the mass limit removes nothing from this list.
  EXPECT_EQ(labels(fragmentsOf(calculator, peptideOf(calculator, "PEPTIDE"), 17)),
            (Strings{"EP", "EPT", "EPTI", "EPTID", "PT", "PTI", "PTID", "TI", "TID", "ID"}));
  // Glycine weighs 57.02: twelve of them stay below 700, thirteen do not.
  const std::string glycines(20, 'G');
  std::size_t longest = 0;
  for (const pv_fragment& f : fragmentsOf(calculator, peptideOf(calculator, glycines), 17, 0)) {
    EXPECT_LT(f.getMass(), 700.0);
    EXPECT_GE(f.getStart(), 2);
    EXPECT_LE(f.getEnd(), 19);
    // At charge 0 and without a loss the label is just the residues, so its length counts them: 12
    // glycines weigh about 684, 13 about 741.
    longest = std::max(longest, f.getLabel().size());
  }
  EXPECT_EQ(longest, 12u);
}

// The fragment must contain an arginine. In GAFRGSTR the d series therefore starts at 4, while
// each v and w fragment has the final R. Glycine has no side chain to lose, so d(5), v(4) and w(4)
// are missing. Alanine and phenylalanine give v(7) and v(6) but no w, and threonine gives two
// forms, d(7) with d'(7) and w(2) with w'(2).
TEST(Fragments, HighEnergySeriesNeedArginine) {
  const pv_aahelper calculator = defaultCalculator();
  const pv_peptide noArginine = peptideOf(calculator, "PEPTIDEK");
  for (int series : {22, 23, 24}) EXPECT_TRUE(fragmentsOf(calculator, noArginine, series).empty()) << series;
  const pv_peptide peptide = peptideOf(calculator, "GAFRGSTR");
  EXPECT_EQ(labels(fragmentsOf(calculator, peptide, 22)), (Strings{"d(4)", "d(6)", "d(7)", "d'(7)"}));
  EXPECT_EQ(labels(fragmentsOf(calculator, peptide, 23)), (Strings{"v(7)", "v(6)", "v(5)", "v(3)", "v(2)", "v(1)"}));
  EXPECT_EQ(labels(fragmentsOf(calculator, peptide, 24)), (Strings{"w(5)", "w(3)", "w(2)", "w'(2)", "w(1)"}));
}

// A loss appears once the fragment holds a residue that allows it. In GAKGSGA the lysine at 3
// starts b*(3), and the serine at 5 is in y(3) but not in y(2), so y0 ends at 3. Series 4 gives
// one ion per residue, with repeats and both ends.
TEST(Fragments, LossSeriesFollowTheirResidues) {
  const pv_aahelper calculator = defaultCalculator();
  const pv_peptide peptide = peptideOf(calculator, "GAKGSGA");
  EXPECT_EQ(labels(fragmentsOf(calculator, peptide, 9)), (Strings{"b*(3)", "b*(4)", "b*(5)", "b*(6)"}));
  EXPECT_EQ(labels(fragmentsOf(calculator, peptide, 15)), (Strings{"y0(6)", "y0(5)", "y0(4)", "y0(3)"}));
  EXPECT_EQ(labels(fragmentsOf(calculator, peptide, 4)), (Strings{"G", "A", "K", "G", "S", "G", "A"}));
}

TEST(Fragments, MassWindowIsInclusiveAndChargeZeroIsNeutral) {
  const pv_aahelper calculator = defaultCalculator();
  const pv_peptide peptide = peptideOf(calculator, "PEPTIDE");
  const std::vector<pv_fragment> all = fragmentsOf(calculator, peptide, 8);
  std::vector<pv_fragment> window;
  // The limits are the exact masses of b(2) and b(4), so both would be lost if either comparison
  // were strict.
  const std::vector<double> mzs = calculator.calcFragments(&peptide, 8, false, all[1].getMass(), all[3].getMass(),
                                                           MASS_TYPE_MONO, &window, nullptr);
  EXPECT_EQ(labels(window), (Strings{"b(2)", "b(3)", "b(4)"}));
  // The returned values run parallel to the fragment list, one for each fragment in the same
  // order.
  EXPECT_EQ(mzs, (std::vector<double>{all[1].getMass(), all[2].getMass(), all[3].getMass()}));
  const std::vector<pv_fragment> neutralB = fragmentsOf(calculator, peptide, 8, 0);
  EXPECT_NEAR(neutralB[2].getMass(), all[2].getMass() - proton(calculator), 1e-9);
  EXPECT_EQ(neutralB[2].getCharge(), 0);
}

// Fragments that contain the modified methionine gain 15.994915 and lose 63.998285, a shift of
// about -48.003. In PEMK these are y(3) and y(2); y(1) is the lysine alone and must not change.
TEST(Fragments, VariableModificationLossesCarryIntoFragments) {
  const double oxidation = 15.994915;
  const double loss = 63.998285;
  const pv_modification methionine = residueMod("Oxidation (M)", "M", oxidation, {loss});
  pv_aahelper calculator = defaultCalculator();
  const pv_modvector none;
  const pv_modvector variable = listOf({&methionine});
  calculator.setAvailableModifications(&none, &variable);
  const pv_peptide plain = peptideOf(calculator, "PEMK");
  const pv_peptide oxidised =
      calculator.createPeptide("PEMK", 4, 1, 4, {0, 0, 0, 1, 0, 0}, {}, 1, MASS_TYPE_MONO, nullptr);
  // The digits are the N-terminus, P, E, M, K and the C-terminus, and 1 picks the first variable
  // modification. Without it on M the comparisons below would say nothing.
  ASSERT_EQ(oxidised.getVarModsStr(), "000100");
  const std::vector<pv_fragment> before = fragmentsOf(calculator, plain, 13);
  const std::vector<pv_fragment> after = fragmentsOf(calculator, oxidised, 13);
  EXPECT_EQ(labels(after), (Strings{"y(3) -63", "y(2) -63", "y(1)"}));
  // Index 1 is y(2) in both lists, as the modification changes neither their length nor their
  // order.
  EXPECT_NEAR(after[1].getMass() - before[1].getMass(), oxidation - loss, 1e-6);
  EXPECT_NEAR(after[1].getNeutralLoss(), loss, 1e-9);
  EXPECT_DOUBLE_EQ(after[2].getMass(), before[2].getMass());
  // A modification where it does not fit is left out with 2564; the pass still succeeds.
  const pv_peptide misplaced(0, 0, 0, 500.0, 0, 0, 1, 0, "PEMK", 0, "010000", 0, "", 0, 0);
  pv_errs errs;
  std::vector<pv_fragment> fragments;
  EXPECT_TRUE(calculator.calcFragmentsEx(&misplaced, 13, 1, 0.0, 1e9, MASS_TYPE_MONO, &fragments, &errs));
  EXPECT_EQ(errs.getLastError(), 2564);
  // The digit sits on P, where this modification does not fit, so the labels carry no loss.
  EXPECT_EQ(labels(fragments), (Strings{"y(3)", "y(2)", "y(1)"}));
}
