// Significance arithmetic and construction choices of the results base, seen through a
// peptide summary.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "results/pv_peptidesummary.h"
#include "summary_fixture.h"

using halvorn::pv_parvexresfile;
using halvorn::pv_parvexresults;
using halvorn::pv_peptidesummary;
using halvorn_test::TempFolder;
using results_test::OpenedFile;

namespace {

// Exposes the stored tolerance factor and subsets threshold.
struct ProbeSummary : pv_peptidesummary {
  using pv_peptidesummary::pv_peptidesummary;
  double ionToleranceFactor() const { return ionToleranceFactor_; }
  double subsetsThreshold() const { return subsetsThreshold_; }
};

// qmatch: 1, 100, missing, 0, 1; query 2 has a plughole of 10.
std::vector<results_test::Part> significanceParts(const std::string& version) {
  // No qmatch3 line is written, so query 3 stands for the missing value, while query 4 has an
  // explicit 0. The thousand sequences feed the protein figures: 10 x log10(1000 x 20) = 43, the
  // protein threshold expected below.
  return {{"parameters", "ITOL=500\nITOLU=mmu\n"},
          {"header", "queries=5\nsequences_after_tax=1000\nversion=" + version + "\n"},
          {"summary", results_test::summaryKeys(5) + "qmatch1=1\nqmatch2=100\nqmatch4=0\nqmatch5=1\nqplughole2=10\n"},
          {"peptides", ""}};
}

// Members are built in this order and destroyed in reverse: the data file needs the folder, and
// the summary is built on the opened file, so the file must outlive the summary. Moving a member
// up would use one that is not built yet.
struct Significance : ::testing::Test {
  TempFolder folder;
  OpenedFile opened{folder, "F1.dat", significanceParts("2.2.1")};
  ProbeSummary summary{*opened.file, 0, 0.05, 50, nullptr, 0, 0, nullptr};
};

// The identity cases fit 10 x log10(qmatch x oneInX / 20) as a whole number, after both inputs are
// raised to their minimum. Query 2 gives 10 x log10(100 x 20 / 20) = 20; query 1 has qmatch raised
// from 1 to 20 and gives 13. The average works on the raw positive counts: (1 + 100 + 1) / 3 = 34,
// and 10 x log10(34) is 15.3, hence 15. With oneInX 40, query 2 has an identity threshold of 23,
// so its homology threshold of 13 lies below it. Probabilities fit 10 to the power score / 10,
// held at INT_MAX once an int is too small.
TEST_F(Significance, IdentityAndHomologyThresholds) {
  struct Case {
    const char* name;
    int actual;
    int expected;
  } cases[] = {
      {"qmatch below 20 acts as 20", summary.getPeptideIdentityThreshold(1, 20), 13},
      {"missing qmatch acts as 20", summary.getPeptideIdentityThreshold(3, 20), 13},
      {"oneInX below 10 acts as 10", summary.getPeptideIdentityThreshold(1, 5), 10},
      {"oneInX of 10 is used", summary.getPeptideIdentityThreshold(1, 10), 10},
      {"qmatch 100", summary.getPeptideIdentityThreshold(2, 20), 20},
      {"F of exactly 100 gives homology 0", summary.getHomologyThreshold(2, 20, 1), 0},
      {"homology below identity", summary.getHomologyThreshold(2, 40, 1), 13},
      {"average skips 0 and does not clamp", summary.getAvePeptideIdentityThreshold(20), 15},
      {"maximum", summary.getMaxPeptideIdentityThreshold(20), 20},
      {"protein threshold", summary.getProteinThreshold(20), 43},
      {"probability from score 0", summary.getProbFromScore(0), 1},
      {"probability from score 30", summary.getProbFromScore(30), 1000},
      {"probability from score 100", summary.getProbFromScore(100), INT_MAX},
      {"probability from score 3080", summary.getProbFromScore(3080), INT_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST_F(Significance, ExpectationValues) {
  EXPECT_DOUBLE_EQ(summary.getPeptideExpectationValue(0, 1), 1.0);  // 20 x 0.05
  // A qmatch of 100 is above the minimum and is used as it is: 100 x 0.05 = 5. Ten score points
  // divide the value by ten, so score 30 below gives 0.005.
  EXPECT_DOUBLE_EQ(summary.getPeptideExpectationValue(0, 2), 5.0);
  EXPECT_NEAR(summary.getPeptideExpectationValue(30, 2), std::pow(10.0, std::log10(5.0) - 3), 1e-12);
  // Ten to the power -500 is too small for a double, so the result stops at the smallest normal
  // double instead of becoming 0.
  EXPECT_DOUBLE_EQ(summary.getPeptideExpectationValue(5000, 2), 2.2250738585072014e-308);
  // A protein score of 0 is a special case that gives 0. Score 20 follows the formula: 1000
  // sequences x 0.01 = 10.
  EXPECT_DOUBLE_EQ(summary.getProteinExpectationValue(0), 0.0);
  EXPECT_NEAR(summary.getProteinExpectationValue(20), 10.0, 1e-9);
  EXPECT_NEAR(summary.getProbOfPepBeingRandomMatch(0, 2), 0.2, 1e-12);
}

TEST_F(Significance, NoPositiveQmatchGivesAverageMinusOne) {
  // This file has no qmatch line, so there is nothing to average and -1 marks that. It gets its
  // own name because the fixture's F1.dat lies in the same folder.
  OpenedFile bare{folder, "F2.dat",
                  {{"header", "queries=2\nversion=2.2\n"}, {"summary", results_test::summaryKeys(2)}, {"peptides", ""}}};
  pv_peptidesummary empty(*bare.file, 0, 0.05, 50, nullptr, 0, 0, nullptr);
  EXPECT_EQ(empty.getAvePeptideIdentityThreshold(20), -1);
}

TEST_F(Significance, ToleranceThresholdsAndCodeLists) {
  EXPECT_DOUBLE_EQ(summary.ionToleranceFactor(), std::sqrt(0.3125));
  // Values above 1 are cut to 1, and a value within the range is stored unchanged.
  summary.setSubsetsThreshold(1.5);
  EXPECT_DOUBLE_EQ(summary.subsetsThreshold(), 1.0);
  summary.setSubsetsThreshold(0.25);
  EXPECT_DOUBLE_EQ(summary.subsetsThreshold(), 0.25);
  // A minimum probability of 0, 0.1 or 1 is replaced by 0.05, so a caller does not get the 0.1 it
  // asked for. The 0.01 further down is kept.
  for (double minProbability : {0.0, 0.1, 1.0}) {
    pv_peptidesummary other(*opened.file, 0, minProbability, 50, nullptr, 0, 0, nullptr);
    EXPECT_DOUBLE_EQ(other.getProbabilityThreshold(), 0.05) << minProbability;
  }
  EXPECT_DOUBLE_EQ(summary.getProbabilityThreshold(), 0.05);
  pv_peptidesummary strict(*opened.file, 0, 0.01, 50, nullptr, 0, 0, nullptr);
  EXPECT_DOUBLE_EQ(strict.getProbabilityThreshold(), 0.01);

  // With flags 0 a built-in removal list applies: it holds codes 1 and 7 but not 3.
  EXPECT_TRUE(summary.queryRemoveThisPeptide(7));
  EXPECT_TRUE(summary.queryRemoveThisPeptide(1));
  EXPECT_FALSE(summary.queryRemoveThisPeptide(3));
  EXPECT_TRUE(summary.queryScoreThisPeptide(0));
  // The explicit flag switches the built-in list off. As no removal code is named with it, codes
  // 0, 1 and 7 all stay.
  pv_peptidesummary explicitList(*opened.file, pv_parvexresults::FLAG_EXPLICIT_REMOVE_LIST |
                                                   pv_parvexresults::FLAG_SCORE_CODE_3,
                                 0.05, 50, nullptr, 0, 0, nullptr);
  for (unsigned short code : {0, 1, 7}) EXPECT_FALSE(explicitList.queryRemoveThisPeptide(code)) << code;
  EXPECT_TRUE(explicitList.queryScoreThisPeptide(3));
  // Naming one removal code replaces the built-in list even without the explicit flag: 3 is now
  // removed, and 7, removed by default, stays.
  pv_peptidesummary removeThree(*opened.file, pv_parvexresults::FLAG_REMOVE_CODE_3, 0.05, 50, nullptr, 0, 0, nullptr);
  EXPECT_TRUE(removeThree.queryRemoveThisPeptide(3));
  EXPECT_FALSE(removeThree.queryRemoveThisPeptide(7));
  // Errors are kept on the file, which all these summaries share, so this one check covers each
  // construction above.
  EXPECT_TRUE(opened.file->isValid());
}

TEST(ResultsVersion, OldVersionsAreRecordedAsUnsupported) {
  TempFolder folder;
  // Construction does not fail on version 1.01. It leaves error 25 on the file, so a caller must
  // ask the file, not the summary, whether the results can be used.
  OpenedFile old{folder, "F3.dat", significanceParts("1.01")};
  pv_peptidesummary summary(*old.file, 0, 0.05, 50, nullptr, 0, 0, nullptr);
  EXPECT_EQ(old.file->getLastError(), 25);
  EXPECT_FALSE(old.file->isValid());
}

}  // namespace
