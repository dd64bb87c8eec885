// The unassigned list and the annotations of a match, on a peptide summary.

#include <gtest/gtest.h>

#include <vector>

#include "results/pv_peptidesummary.h"
#include "summary_fixture.h"

using halvorn::pv_parvexresults;
using halvorn::pv_peptidesummary;
using halvorn_test::TempFolder;
using results_test::entry;
using results_test::OpenedFile;
using results_test::peptideLine;

namespace {

// Query 1: rank 2 scores as rank 1 and is claimed by hit A. Queries 2 to 4 are unclaimed:
// scores 40, 45, 30; intensities 0 (ions 5 + 7), 12, 100.
std::vector<results_test::Part> parts(const std::string& version) {
  // The match of query 4 has six modification characters for the four residues of MMKW, one for
  // each terminus and one for each residue. In 0110X0 the 1s put delta1 on both M, and X marks the
  // error tolerant modification on W. Query 3 has deliberately incomplete annotations: an et_mods
  // value with one field out of three, and a tag list that starts with an unreadable entry.
  return {{"header", "queries=4\nversion=" + version + "\n"},
          {"masses", "delta1=15.994915,Oxidation (M)\n"},
          {"summary", results_test::summaryKeys(4) + "qintensity2=0\nqintensity3=12\nqintensity4=100\n"},
          {"peptides", "q1_p1=" + peptideLine("PEPTIDEK", 50, "") + "\nq1_p2=" + peptideLine("PEPTLDEK", 50, entry("A", 1, 8)) +
                           "\nq2_p1=" + peptideLine("AAAAK", 40, "") + "\nq3_p1=" + peptideLine("CCCCK", 45, "") +
                           "\nq4_p1=0,400.0,0.01,5,MMKW,10,0110X0,30.00,0001,0,0;\n"
                           "q4_p1_et_mods=15.994915,0,Oxidation (W)\nq3_p1_et_mods=15.995\n"
                           "q2_p1_et_mods=15.995,0,Oxidation (W)\nq2_p1_et_mods_master=1.5,,2\n"
                           "q2_p1_et_mods_slave=3\nq2_p1_tag=1:3:7:2,2:9:12:1\nq3_p1_tag=x,1:4:5:6\n"},
          {"query2", "num_vals=2\nIons1=100:5,200:7\n"}};
}

// Positions in the unassigned list start at 1, so the loop runs up to and including the count.
std::vector<int> unassignedQueries(const pv_peptidesummary& summary) {
  std::vector<int> queries;
  for (int n = 1; n <= summary.getNumberOfUnassigned(); ++n) queries.push_back(summary.getUnassigned(n).getQuery());
  return queries;
}

TEST(Unassigned, OrdersAndReaders) {
  TempFolder folder;
  OpenedFile opened(folder, "F1.dat", parts("2.2.1"));
  pv_peptidesummary summary(*opened.file, 0, 0, 50, nullptr, 0, 0, nullptr);
  // The list does not exist until createUnassignedList() is called. Asking for its size before
  // that gives 0 and records error 20, and the readers below fall back to an empty match, bold and
  // no checkbox.
  EXPECT_EQ(summary.getNumberOfUnassigned(), 0);
  EXPECT_EQ(opened.file->getLastError(), 20);
  EXPECT_FALSE(summary.getUnassigned(1).getAnyMatch());
  EXPECT_TRUE(summary.getUnassignedIsBold(1));
  EXPECT_FALSE(summary.getUnassignedShowCheckbox(1));
  EXPECT_FALSE(opened.file->isValid());

  // By score the order is 45, 40, 30. By intensity query 4 leads with 100, and queries 2 and 3 tie
  // at 12, where the lower query number comes first although its score is lower.
  struct Case {
    pv_parvexresults::sortBy order;
    std::vector<int> queries;
  } cases[] = {{pv_parvexresults::SORTBY_QUERY, {2, 3, 4}},
               {pv_parvexresults::SORTBY_SCORE, {3, 2, 4}},
               {pv_parvexresults::SORTBY_INTENSITY, {4, 2, 3}}};
  for (const Case& c : cases) {
    // Each call replaces the list of the one before, so the checks after the loop see the
    // intensity order.
    EXPECT_TRUE(summary.createUnassignedList(c.order));
    EXPECT_EQ(unassignedQueries(summary), c.queries) << c.order;
  }
  // Position 2 holds query 2. Its qintensity2 is 0, so the intensity is summed from its Ions1
  // peaks: 5 + 7 = 12.
  EXPECT_DOUBLE_EQ(summary.getUnassigned(2).getIonsIntensity(), 12);
  for (int n = 1; n <= 3; ++n) {
    EXPECT_TRUE(summary.getUnassignedShowCheckbox(n));
    EXPECT_TRUE(summary.getUnassignedIsBold(n));
  }
  opened.file->clearAllErrors();
  // Position 0 lies outside the range 1 to 3: the caller gets an empty match and error 21, not an
  // exception.
  EXPECT_FALSE(summary.getUnassigned(0).getAnyMatch());
  EXPECT_EQ(opened.file->getLastError(), 21);
  EXPECT_FALSE(summary.getUnassignedShowCheckbox(4));
}

TEST(Annotations, ErrorTolerantTagsAndReadableModifications) {
  TempFolder folder;
  OpenedFile opened(folder, "F1.dat", parts("2.2.1"));
  pv_peptidesummary summary(*opened.file, 0, 0, 50, nullptr, 0, 0, nullptr);
  // The value 15.995,0,Oxidation (W) is split at its commas into delta, neutral loss and name.
  // Query 1 has no such line, which counts as no modification and not as an error.
  EXPECT_DOUBLE_EQ(summary.getErrTolModDelta(2, 1), 15.995);
  EXPECT_DOUBLE_EQ(summary.getErrTolModNeutralLoss(2, 1), 0);
  EXPECT_EQ(summary.getErrTolModName(2, 1), "Oxidation (W)");
  EXPECT_EQ(summary.getErrTolModName(1, 1), "");
  EXPECT_EQ(opened.file->getNumberOfErrors(), 0);

  // With two of the three fields absent the whole value is refused: even the delta, readable by
  // itself, comes back as 0, and error 15 is recorded.
  EXPECT_DOUBLE_EQ(summary.getErrTolModDelta(3, 1), 0);
  EXPECT_EQ(opened.file->getLastError(), 15);
  EXPECT_DOUBLE_EQ(summary.getErrTolModNeutralLoss(3, 1), 0);
  EXPECT_EQ(summary.getErrTolModName(3, 1), "");

  opened.file->clearAllErrors();
  // The list 1.5,,2 has an empty middle element. It is left out of the result and recorded once as
  // error 15, while the values around it are kept.
  EXPECT_EQ(summary.getErrTolModMasterNeutralLoss(2, 1), (std::vector<double>{1.5, 2}));
  EXPECT_EQ(opened.file->getNumberOfErrors(), 1);
  EXPECT_EQ(opened.file->getLastError(), 15);
  EXPECT_EQ(summary.getErrTolModSlaveNeutralLoss(2, 1), (std::vector<double>{3}));
  EXPECT_TRUE(summary.getErrTolModPepNeutralLoss(2, 1).empty());

  // The fields of a tag are number, start, end and series, so 2:9:12:1 starts at 9. There is no
  // third tag, hence -1.
  EXPECT_EQ(summary.getTagStart(2, 1, 2), 9);
  EXPECT_EQ(summary.getTagEnd(2, 1, 1), 7);
  EXPECT_EQ(summary.getTagSeries(2, 1, 3), -1);
  // The unreadable x is recorded as error 26 and passed over, so 1:4:5:6 is still found as tag 1.
  EXPECT_EQ(summary.getTagSeries(3, 1, 1), 6);
  EXPECT_EQ(opened.file->getLastError(), 26);

  // The two 1s are grouped under a count, and the error tolerant modification follows with its
  // delta to three decimals. Query 2 also has an et_mods line, yet its text is empty.
  EXPECT_EQ(summary.getReadableVarMods(4, 1, 3), "2 Oxidation (M); Oxidation (W) [+15.995]");
  EXPECT_EQ(summary.getReadableVarMods(2, 1, 3), "");
  // Errors 15 and 26 are on record here, but unlike the 20 of a list not yet built they leave the
  // file valid.
  EXPECT_TRUE(opened.file->isValid());
}

TEST(Unassigned, OldVersionGivesAnEmptyList) {
  TempFolder folder;
  OpenedFile opened(folder, "F1.dat", parts("1.00"));
  pv_peptidesummary summary(*opened.file, 0, 0, 50, nullptr, 0, 0, nullptr);
  // Construction has already recorded the old version. Clearing that shows that building the list
  // adds no error of its own: it succeeds with no entries, and the count no longer gives error 20.
  opened.file->clearAllErrors();
  EXPECT_TRUE(summary.createUnassignedList(pv_parvexresults::SORTBY_SCORE));
  EXPECT_EQ(summary.getNumberOfUnassigned(), 0);
  EXPECT_EQ(opened.file->getNumberOfErrors(), 0);
}

}  // namespace
