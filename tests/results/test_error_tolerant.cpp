// Error-tolerant results in a peptide summary: merged ranks, the comparison with the
// standard matches and with a parent search.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "results/pv_peptidesummary.h"
#include "summary_fixture.h"

using halvorn::pv_parvexresfile;
using halvorn::pv_parvexresults;
using halvorn::pv_peptidesummary;
using halvorn_test::TempFolder;
using results_test::entry;
using results_test::OpenedFile;
using results_test::peptideLine;

namespace {

// The count queries=1 matters beyond the header itself: withQuerySections reads it and adds a
// query1 section to match.
results_test::Part header() { return {"header", "queries=1\nversion=2.2.1\n"}; }

// Standard matches 40 and 20, error-tolerant matches 45 and 40.
const std::vector<results_test::Part> kSameFile = {
    {"parameters", "ERRORTOLERANT=1\n"},
    header(),
    {"summary", results_test::summaryKeys(1)},
    {"peptides", "q1_p1=" + peptideLine("PEPTIDEK", 40, entry("S1", 1, 8)) + "\n" +
                     "q1_p2=" + peptideLine("PEPTLDEK", 20, entry("S2", 1, 8)) + "\n"},
    {"et_peptides", "q1_p1=" + peptideLine("PEPTIDER", 45, entry("E1", 1, 8)) + "\n" +
                        "q1_p1_et_mods=15.995,0,Oxidation (W)\nq1_p1_drange=12,34\n" +
                        "q1_p2=" + peptideLine("PEPTIDES", 40, entry("E2", 1, 8)) + "\n"}};

// Merging puts both sections into one ranking by score: error-tolerant 45, standard 40, standard
// 20. The second error-tolerant match scores 40, which only equals the best standard match, so it
// fails. It drops to rank 4 with score 0 and no match, but still remembers that it came from rank
// 2 of its section.
TEST(ErrorTolerant, MergedRanksRememberTheirSource) {
  TempFolder folder;
  OpenedFile opened(folder, "F1.dat", kSameFile);
  pv_peptidesummary summary(*opened.file, pv_parvexresults::FLAG_MERGED_ERROR_TOLERANT, 0, 50, nullptr, 0, 0, nullptr);
  // Twice the 10 ranks of an unmerged summary, since two sections feed the list.
  EXPECT_EQ(summary.getMaxRankValue(), 20);
  struct Case {
    int rank;
    pv_parvexresfile::section source;
    int sourceRank;
    double score;
    bool match;
  } cases[] = {{1, pv_parvexresfile::SECTION_ET_PEPTIDES, 1, 45, true},
               {2, pv_parvexresfile::SECTION_PEPTIDES, 1, 40, true},
               {3, pv_parvexresfile::SECTION_PEPTIDES, 2, 20, true},
               {4, pv_parvexresfile::SECTION_ET_PEPTIDES, 2, 0, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(summary.getSrcSection(1, c.rank), c.source) << c.rank;
    EXPECT_EQ(summary.getSrcRank(1, c.rank), c.sourceRank) << c.rank;
    EXPECT_EQ(summary.getPeptide(1, c.rank).getIonsScore(), c.score) << c.rank;
    EXPECT_EQ(summary.getPeptide(1, c.rank).getAnyMatch(), c.match) << c.rank;
    EXPECT_EQ(summary.getPeptide(1, c.rank).getRank(), c.rank);
  }
  EXPECT_TRUE(summary.getPeptide(1, 1).getIsFromErrorTolerant());
  EXPECT_FALSE(summary.getPeptide(1, 2).getIsFromErrorTolerant());
  // The modification text and the delta range belong to q1_p1 of et_peptides, so they follow that
  // line to merged rank 1. Merged rank 2 is q1_p1 of the standard section and must not pick them
  // up, although its key has the same name: it gives an empty text and -1.
  EXPECT_EQ(summary.getErrTolModString(1, 1), "15.995,0,Oxidation (W)");
  EXPECT_EQ(summary.getErrTolModString(1, 2), "");
  EXPECT_EQ(summary.getTagDeltaRangeStart(1, 1), 12);
  EXPECT_EQ(summary.getTagDeltaRangeEnd(1, 1), 34);
  EXPECT_EQ(summary.getTagDeltaRangeEnd(1, 2), -1);
  EXPECT_NE(summary.getProtein("E1"), nullptr);
  EXPECT_NE(summary.getProtein("S2"), nullptr);
  EXPECT_EQ(summary.getProtein("E2"), nullptr);
  EXPECT_EQ(summary.getHomologyThreshold(1, 20, 1), 0);  // an error-tolerant match
  // Rank 21 is one past the maximum of 20: the answer is 0, and error 6 becomes the file's last
  // error.
  EXPECT_EQ(summary.getSrcRank(1, 21), 0);
  EXPECT_EQ(opened.file->getLastError(), 6);
}

// With this flag the ranks are those of et_peptides alone. E2's match at 40 again fails against
// the standard 40, but here it stays readable as a peptide at rank 2 and loses just its protein,
// whereas merging empties the match as well.
TEST(ErrorTolerant, FailedMatchesKeepTheirPeptideWithoutProteins) {
  TempFolder folder;
  OpenedFile opened(folder, "F1.dat", kSameFile);
  pv_peptidesummary summary(*opened.file, pv_parvexresults::FLAG_ERROR_TOLERANT, 0, 50, nullptr, 0, 0, nullptr);
  EXPECT_EQ(summary.getMaxRankValue(), 10);
  EXPECT_NE(summary.getProtein("E1"), nullptr);
  EXPECT_EQ(summary.getProtein("E2"), nullptr);
  EXPECT_TRUE(summary.getPeptide(1, 2).getAnyMatch());
  EXPECT_EQ(summary.getSrcRank(1, 2), 2);
  EXPECT_EQ(summary.getSrcSection(1, 2), pv_parvexresfile::SECTION_ET_PEPTIDES);
}

// The error-tolerant matches of this child lie in the ordinary peptides section, and the standard
// match they compete with is in the file that `parent` names. P1 scores 40, level with the
// parent's match, and P2 scores 30, below it.
std::vector<results_test::Part> childParts(const std::string& parent) {
  return {{"parameters", "ERRORTOLERANT=1\nACCESSION=P1\n_errortolerantsearchparent=" + parent + "\n"},
          header(),
          {"summary", results_test::summaryKeys(1)},
          {"peptides", "q1_p1=" + peptideLine("PEPTIDER", 40, entry("P1", 1, 8)) + "\n" +
                           "q1_p2=" + peptideLine("PEPTIDES", 30, entry("P2", 1, 8)) + "\n"}};
}

TEST(ErrorTolerant, ComparisonWithTheParentSearch) {
  TempFolder folder;
  for (const char* sub : {"/data", "/data/d1", "/data/d2", "/outside"}) ::mkdir((folder.path() + sub).c_str(), 0700);
  const std::vector<results_test::Part> parent = {
      header(),
      {"summary", results_test::summaryKeys(1)},
      {"peptides", "q1_p1=" + peptideLine("PEPTIDEK", 40, entry("P1", 1, 8)) + "\n"}};
  // The same contents go inside and outside the data folder, so a refused name is refused for its
  // path and not for what the file holds.
  folder.write("data/d1/F1.dat", results_test::multiPart(results_test::withQuerySections(parent)));
  folder.write("outside/F1.dat", results_test::multiPart(results_test::withQuerySections(parent)));
  // The child is in data/d2, and "d1/F1.dat" finds data/d1/F1.dat, so names count from the folder
  // above the child's. The last three cases point at a file that exists, yet it must be reported
  // as missing, because the name is absolute or leads out of data through "..".
  struct Case {
    std::string parentName;
    bool found;
  } cases[] = {{"d1/F1.dat", true},
               {"d1/none.dat", false},
               {"../outside/F1.dat", false},
               {folder.file("outside/F1.dat"), false},
               {"d1/../../outside/F1.dat", false}};
  for (const Case& c : cases) {
    OpenedFile child(folder, "data/d2/F2.dat", childParts(c.parentName));
    pv_peptidesummary summary(*child.file, 0, 0, 50, nullptr, 0, 0, nullptr);
    bool missing = false;
    // Error 16 reports the parent as not found; the whole list is searched because other errors
    // may come after it.
    for (int n = 1; n <= child.file->getNumberOfErrors(); ++n) missing = missing || child.file->getErrorNumber(n) == 16;
    EXPECT_EQ(missing, !c.found) << c.parentName;
    // Equal to the parent's rank 1 passes; below it the match keeps no proteins.
    EXPECT_NE(summary.getProtein("P1"), nullptr) << c.parentName;
    // With the parent read, 30 is below 40 and P2 goes. Without a parent there is nothing to
    // compare with, so P2 stays.
    EXPECT_EQ(summary.getProtein("P2") == nullptr, c.found) << c.parentName;
    EXPECT_TRUE(summary.getPeptide(1, 2).getAnyMatch()) << c.parentName;
    EXPECT_TRUE(summary.getPeptide(1, 1).getIsFromErrorTolerant());
  }
}

}  // namespace
