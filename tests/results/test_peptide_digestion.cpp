// Peptide iteration of the amino-acid calculator: specific and semi-specific digestion,
// missed cleavages, the initial methionine, independent cutters and the bounds of the walk.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculator_fixture.h"

using namespace calculator_test;

namespace {

pv_aahelper calculatorWith(const pv_enzyme& enzyme) {
  pv_aahelper calculator;
  calculator.setEnzyme(&enzyme);
  return calculator;
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(PeptideDigestion, SpecificAndSemiSpecificMkar) {
  // The number beside each peptide is its count of missed cleavages. MKAR is cut after K into MK
  // and AR, and the initial methionine yields M and K besides. The semi-specific row adds A and R,
  // the pieces of AR with one free end.
  const struct {
    bool semi;
    int maxMissed;
    std::vector<Peptide> expected;
  } cases[] = {
      {false, 0, {{"M", 0}, {"MK", 0}, {"K", 0}, {"AR", 0}}},
      {true, 0, {{"M", 0}, {"MK", 0}, {"K", 0}, {"A", 0}, {"AR", 0}, {"R", 0}}},
      // One missed cleavage: a peptide through the next site follows each start's first
      // one; the bond after the initial methionine is not a missed cleavage here.
      {false, 1, {{"M", 0}, {"MK", 0}, {"MKAR", 1}, {"K", 0}, {"KAR", 1}, {"AR", 0}}},
  };
  for (const auto& c : cases) {
    pv_aahelper calculator = calculatorWith(cutAfterKR(c.semi));
    EXPECT_EQ(digest(calculator, "MKAR", c.maxMissed), c.expected) << "semi " << c.semi << " missed " << c.maxMissed;
  }
}

TEST(PeptideDigestion, MethionineBondCountsOnlyWhereTheEnzymeCleaves) {
  pv_enzyme enzyme;
  // With M among the cleaved residues, the bond after the initial methionine is an ordinary site.
  // MK now counts one missed cleavage, and MKAR would count two, so it drops out at a limit of
  // one.
  enzyme.addCutter(pv_enzyme::CTERM_CUTTER, "KMR", "");
  pv_aahelper calculator = calculatorWith(enzyme);
  const std::vector<Peptide> expected = {{"M", 0}, {"MK", 1}, {"K", 0}, {"KAR", 1}, {"AR", 0}};
  EXPECT_EQ(digest(calculator, "MKAR", 1), expected);
}

TEST(PeptideDigestion, TrypsinRestrictsBeforeProline) {
  pv_aahelper calculator = calculatorWith(enzymeFrom(trypsinRecord()));
  // The K at position 2 is cut although R follows it, but the R at position 3 is not, because P
  // comes next. That keeps RPGK in one piece.
  EXPECT_EQ(sequences(digest(calculator, "AKRPGKLLR", 0)), (Strings{"AK", "RPGK", "LLR"}));
  EXPECT_EQ(sequences(digest(calculator, "AKRPGKLLR", 1)), (Strings{"AK", "AKRPGK", "RPGK", "RPGKLLR", "LLR"}));
}

TEST(PeptideDigestion, IndependentCuttersDigestOneAfterTheOther) {
  pv_enzyme enzyme;
  enzyme.addCutter(pv_enzyme::CTERM_CUTTER, "K", "");
  enzyme.addCutter(pv_enzyme::CTERM_CUTTER, "R", "");
  pv_aahelper together = calculatorWith(enzyme);
  EXPECT_EQ(sequences(digest(together, "AKGRC", 0)), (Strings{"AK", "GR", "C"}));
  enzyme.setIndependent(true);
  pv_aahelper independent = calculatorWith(enzyme);
  // Each cutter digests the whole protein by itself: cutting after K gives AK and GRC, then
  // cutting after R gives AKGR and C. GR needs both cuts, so it no longer appears.
  EXPECT_EQ(sequences(digest(independent, "AKGRC", 0)), (Strings{"AK", "GRC", "AKGR", "C"}));
}

TEST(PeptideDigestion, OnlySemiSpecificPeptidesAreLimitedTo1000Residues) {
  // A protein of alanine alone has no cleavage site, so the peptides come from the protein ends
  // and the length limit.
  const std::string protein(1200, 'A');
  pv_aahelper semi = calculatorWith(cutAfterKR(true));
  const std::vector<Peptide> peptides = digest(semi, protein, 0);
  std::size_t longest = 0;
  for (const Peptide& p : peptides) longest = std::max(longest, p.sequence.size());
  EXPECT_EQ(longest, 1000u);
  EXPECT_EQ(peptides.size(), 2000u);  // 1 to 1000 from the N-terminus, 1 to 1000 to the C-terminus
  pv_aahelper specific = calculatorWith(cutAfterKR(false));
  // The specific digestion returns all 1200 residues as one peptide, so the limit does not apply
  // there.
  EXPECT_EQ(sequences(digest(specific, protein, 0)), Strings{protein});
}

TEST(PeptideDigestion, StartingWithoutEnzymeRecords2566) {
  pv_aahelper calculator;
  // The start itself returns nothing to check. The missing enzyme shows up as an iteration without
  // peptides and as the recorded error.
  calculator.startIteratePeptides("MKAR", 4, 0);
  EXPECT_FALSE(calculator.getNextPeptide());
  EXPECT_EQ(calculator.getLastError(), 2566);
  EXPECT_FALSE(calculator.isValid());
}

TEST(PeptideDigestion, NothingAfterStopOrOnAnEmptySequence) {
  pv_aahelper calculator = calculatorWith(cutAfterKR());
  calculator.startIteratePeptides("MKAR", 4, 0);
  ASSERT_TRUE(calculator.getNextPeptide());
  calculator.stopIteratePeptides();
  EXPECT_FALSE(calculator.getNextPeptide());
  // Stopping also resets the position to 0, a value no real peptide has because positions count
  // from 1.
  EXPECT_EQ(calculator.getPepStart(), 0);
  calculator.startIteratePeptides("", 0, 0);
  EXPECT_FALSE(calculator.getNextPeptide());
  // A null sequence counts as empty whatever length is claimed for it.
  calculator.startIteratePeptides(nullptr, 5, 0);
  EXPECT_FALSE(calculator.getNextPeptide());
  // A finished iteration stays finished.
  calculator.startIteratePeptides("AR", 2, 0);
  EXPECT_TRUE(calculator.getNextPeptide());
  EXPECT_FALSE(calculator.getNextPeptide());
  EXPECT_FALSE(calculator.getNextPeptide());
  // Running out of peptides, stopping early and empty input are normal ends and leave no error
  // behind.
  EXPECT_TRUE(calculator.isValid());
}

TEST(PeptideDigestion, ClaimedLengthIsBoundedByTheSequence) {
  pv_aahelper calculator = calculatorWith(cutAfterKR(true));
  // The reference is taken with the true length of 4; the walk below claims 1000 for the same text
  // and must give the same peptides.
  const std::vector<Peptide> expected = digest(calculator, "MKAR", 0);
  calculator.startIteratePeptides("MKAR", 1000, 0);
  std::vector<Peptide> claimed;
  while (calculator.getNextPeptide()) {
    EXPECT_LE(calculator.getPepEnd(), 4);
    // Start and end are 1-based and inclusive, while substr takes a 0-based offset and a length.
    // Start 1 and end 2 become substr(0, 2), which is MK.
    claimed.push_back({std::string("MKAR").substr(static_cast<std::size_t>(calculator.getPepStart() - 1),
                                                  static_cast<std::size_t>(calculator.getPepEnd() - calculator.getPepStart() + 1)),
                       calculator.getMissed()});
  }
  EXPECT_EQ(claimed, expected);
  // A shorter claimed length digests only that much of the text.
  pv_aahelper specific = calculatorWith(cutAfterKR());
  // The claimed length acts as the end of the protein, so AK is the single peptide and the second
  // AR is never reached.
  specific.startIteratePeptides("AKAR", 2, 0);
  ASSERT_TRUE(specific.getNextPeptide());
  EXPECT_EQ(specific.getPepEnd(), 2);
  EXPECT_FALSE(specific.getNextPeptide());
}

TEST(PeptideDigestion, CopiesCarryTheIteration) {
  pv_aahelper calculator = calculatorWith(cutAfterKR());
  calculator.startIteratePeptides("MKAR", 4, 0);
  ASSERT_TRUE(calculator.getNextPeptide());
  ASSERT_TRUE(calculator.getNextPeptide());
  // The copy is taken after M and MK, in the middle of the walk. Its next peptide is K, at 2 to 2,
  // which shows that it resumes there instead of starting over.
  pv_aahelper copy(calculator);
  ASSERT_TRUE(copy.getNextPeptide());
  EXPECT_EQ(copy.getPepStart(), 2);
  EXPECT_EQ(copy.getPepEnd(), 2);
  EXPECT_EQ(calculator.getPepEnd(), 2);  // the original stays at MK
}
