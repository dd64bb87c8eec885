// Protein records: peptides, duplicates, coverage, display values and the same-set test.

#include <gtest/gtest.h>

#include "results/pv_peptidesummary.h"
#include "results/pv_protein.h"
#include "summary_fixture.h"

using halvorn::pv_parvexresults;
using halvorn::pv_peptidesummary;
using halvorn::pv_protein;
using halvorn_test::TempFolder;
using results_test::entry;
using results_test::OpenedFile;
using results_test::peptideLine;

namespace {

// Queries 1 and 3 lie at residues 1 to 10 and 5 to 12 of P; query 2 twice in D; query 4 is
// short; query 5 matches nothing.
const std::vector<results_test::Part> kParts = {
    {"header", "queries=5\nversion=2.2.1\n"},
    {"summary", "qexp1=501.25,2+\nqexp2=502.25,2+\nqexp3=99.25,2+\nqexp4=504,2+\nqexp5=1234.5,2+\n"},
    {"peptides", "q1_p1=" + peptideLine("PEPTIDEKAA", 50, entry("P", 1, 10)) + "\n" +
                     "q3_p1=" + peptideLine("PEPTIDEK", 30, entry("P", 5, 12)) + "\n" +
                     "q2_p1=" + peptideLine("SAMPLEK", 40, entry("D", 1, 7) + "," + entry("D", 20, 26)) + "\n" +
                     "q2_p2=" + peptideLine("SAMPLEK", 35, "") + "\n" +
                     "q4_p1=" + peptideLine("AK", 20, entry("S", 3, 4)) + "\n"}};

// The folder is declared before the file because members are built in that order and the file is
// written into the folder; they are destroyed in reverse. Each test gets a fresh pair.
struct ProteinRecords : ::testing::Test {
  TempFolder folder;
  OpenedFile opened{folder, "F1.dat", kParts};
};

TEST_F(ProteinRecords, CoverageGettersAndUnmatchedMasses) {
  pv_peptidesummary summary(*opened.file, 0, 0, 50, nullptr, 0, 0, nullptr);
  const pv_protein* p = summary.getProtein("P");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->getNumPeptides(), 2);
  // Overlapping residues count once: 1 to 10 and 5 to 12 cover 12 residues, not 18.
  EXPECT_EQ(p->getCoverage(), 12);
  EXPECT_EQ(p->getLongestPeptideLen(), 10);
  EXPECT_EQ(p->getFrame(), 0);
  EXPECT_TRUE(p->anyMatchToQueryAndP(3, 1));
  EXPECT_FALSE(p->anyMatchToQueryAndP(2, 1));
  EXPECT_EQ(p->getPeptideStart(1), 1);
  // Peptides count from 1 and P has two, so 0 and 3 are the nearest indexes outside. Each getter
  // answers them with a fixed value instead of failing.
  for (int outside : {0, 3}) {
    EXPECT_EQ(p->getPeptideQuery(outside), -1);
    EXPECT_EQ(p->getPeptideP(outside), -1);
    EXPECT_EQ(p->getPeptideFrame(outside), -1);
    EXPECT_EQ(p->getPeptideStart(outside), -1);
    EXPECT_EQ(p->getPeptideEnd(outside), -1);
    EXPECT_EQ(p->getPeptideMultiplicity(outside), -1);
    EXPECT_EQ(p->getPeptideDuplicate(outside), pv_protein::DUPE_NONE);
    EXPECT_EQ(p->getPeptideIonsScore(outside), 0);
    EXPECT_EQ(p->getPeptideResidueBefore(outside), '?');
    EXPECT_EQ(p->getPeptideResidueAfter(outside), '?');
    EXPECT_FALSE(p->getPeptideIsBold(outside));
    EXPECT_FALSE(p->getPeptideShowCheckbox(outside));
    EXPECT_EQ(p->getPeptideComponentID(outside), 0);
  }
  // P matches queries 1 and 3, so the masses of 2, 4 and 5 remain, in query order and with the
  // given number of decimals. With one decimal 501.25 becomes 501.2, since an exact half goes to
  // the even digit.
  EXPECT_EQ(p->getUnmatchedMasses(*opened.file, 2), "502.25, 504.00, 1234.50");
  EXPECT_EQ(summary.getProtein("D")->getUnmatchedMasses(*opened.file, 1), "501.2, 99.2, 504.0, 1234.5");
}

TEST_F(ProteinRecords, EveryQueryMatchedGivesNoUnmatchedMasses) {
  // The second name keeps the fixture's own F1.dat from being overwritten in the shared folder.
  OpenedFile one(folder, "F2.dat",
                 {{"header", "queries=1\nversion=2.2.1\n"}, {"summary", "qexp1=501.25,2+\n"},
                  {"peptides", "q1_p1=" + peptideLine("PEPTIDEK", 50, entry("P", 1, 8)) + "\n"}});
  pv_peptidesummary summary(*one.file, 0, 0, 50, nullptr, 0, 0, nullptr);
  EXPECT_EQ(summary.getProtein("P")->getUnmatchedMasses(*one.file, 2), "");
}

// Query 2 matches D at residues 1 to 7 and again at 20 to 26. By default the second place is
// dropped from the list; with the explicit list it stays, marked as the same query.
TEST_F(ProteinRecords, DuplicatesOfOneQuery) {
  struct Case {
    const char* name;
    uint32_t flags;
    int listed;
    pv_protein::DUPLICATE second;
  } cases[] = {
      {"default remove list", 0, 1, pv_protein::DUPE_NONE},
      {"explicit list without code 7", pv_parvexresults::FLAG_EXPLICIT_REMOVE_LIST, 2, pv_protein::DUPE_SAME_QUERY},
  };
  for (const Case& c : cases) {
    pv_peptidesummary summary(*opened.file, c.flags, 0, 50, nullptr, 0, 0, nullptr);
    const pv_protein* d = summary.getProtein("D");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->getNumPeptides(), c.listed) << c.name;
    EXPECT_EQ(d->getPeptideStart(1), 1) << c.name;
    EXPECT_EQ(d->getPeptideDuplicate(c.listed), c.listed == 1 ? pv_protein::DUPE_NONE : c.second) << c.name;
    // The score is 40 in both cases, not 80: a listed duplicate of the same query adds nothing.
    EXPECT_DOUBLE_EQ(d->getScore(), 40) << c.name;
  }
}

TEST_F(ProteinRecords, ReadScoreIsKeptAndNoDuplicateIsRemoved) {
  pv_peptidesummary summary(*opened.file, 0, 0, 50, nullptr, 0, 0, nullptr);
  // The protein is built with a score of 55 that the matches added below, 40 and 35, must not
  // change.
  pv_protein read(55, "R", false, 1);
  read.addOnePeptide(summary, 0, 1, 7, 1, 2, 1, 40, 40, 'K', 'A', 1002.5, nullptr, false);
  read.addOnePeptide(summary, 0, 20, 26, 1, 2, 2, 35, 35, 'R', 'G', 1002.5, nullptr, false);
  // The peptides are sorted after the last one is added and before the marks are read; the other
  // hand-built proteins follow the same order of calls.
  read.sortPeptides(summary);
  ASSERT_EQ(read.getNumPeptides(), 2);
  EXPECT_DOUBLE_EQ(read.getScore(), 55);
  EXPECT_EQ(read.getPeptideDuplicate(1), pv_protein::DUPE_HAS_DUPLICATES);
  EXPECT_EQ(read.getPeptideDuplicate(2), pv_protein::DUPE_SAME_QUERY);
  EXPECT_EQ(read.getPeptideResidueBefore(2), 'R');
  // Both peptides stay listed, but the one marked as the same query is left out of the display
  // count.
  EXPECT_EQ(read.getNumDisplayPeptides(summary), 1);

  // The copy must own its peptide records, or making one bold would show in the original too.
  pv_protein copy(read);
  copy.setPeptideIsBold(1);
  EXPECT_TRUE(copy.getPeptideIsBold(1));
  EXPECT_FALSE(read.getPeptideIsBold(1));
}

// The minimum length is 6 and the candidate's one peptide has 2 residues. With that peptide
// ignored nothing is left to compare, which must not pass as a subset of the hit.
TEST_F(ProteinRecords, ShortPeptidesAreNeverSimilar) {
  pv_peptidesummary summary(*opened.file, 0, 0, 50, nullptr, 0, 6, nullptr);
  const pv_protein* hit = summary.getProtein("P");
  pv_protein candidate(0, "C", true, 0);
  candidate.addOnePeptide(summary, 0, 3, 4, 1, 4, 1, 20, 20, '?', '?', 1004, nullptr, false);
  candidate.sortPeptides(summary);
  EXPECT_FALSE(candidate.isASimilarProtein(hit, &summary, false));
  EXPECT_EQ(candidate.getGrouping(), pv_protein::GROUP_NONE);

  pv_protein subset(0, "Q", true, 0);
  subset.addOnePeptide(summary, 0, 1, 10, 1, 1, 1, 50, 50, '?', '?', 1001.5, nullptr, false);
  subset.sortPeptides(summary);
  // The call also records its finding in the candidate: the group and the accession of the hit. Q
  // has query 1 but not query 3, so it is a subset of P.
  EXPECT_TRUE(subset.isASimilarProtein(hit, &summary, false));
  EXPECT_EQ(subset.getGrouping(), pv_protein::GROUP_SUBSET);
  EXPECT_EQ(subset.getSimilarProteinName(), "P");
}

}  // namespace
