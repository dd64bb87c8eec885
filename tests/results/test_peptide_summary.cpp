// Loading a peptide summary: ranks, faulty lines, proteins built from the matches, the hit
// list and the texts of a match.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "hits_shape.h"
#include "cost_growth.h"
#include "results/pv_peptidesummary.h"
#include "summary_fixture.h"

using halvorn::pv_parvexresfile;
using halvorn::pv_parvexresults;
using halvorn::pv_peptide;
using halvorn::pv_peptidesummary;
using halvorn::pv_protein;
using halvorn_test::TempFolder;
using results_test::entry;
using results_test::OpenedFile;
using results_test::peptideLine;

namespace {

// Builds one key of the peptides section, so line(2, 3, "-1") gives "q2_p3=-1" and a newline. The
// newline belongs to the result because the parts below are joined by plain concatenation; without
// it two keys would run together.
std::string line(int q, int r, const std::string& value) {
  return "q" + std::to_string(q) + "_p" + std::to_string(r) + "=" + value + "\n";
}

// The query count must agree with the number given to summaryKeys for the same file, since the
// tests read queries up to that count.
results_test::Part header(int queries) {
  return {"header", "queries=" + std::to_string(queries) + "\nsequences_after_tax=1000\nversion=2.2.1\n"};
}

// Query 1: scores 50, 50, 40, 0; query 2: a "-1" third rank; query 3: a line without its
// series-used field; query 4: a terms text with a short item; query 5: score 12 (below
// the identity threshold 13 at 1 in 20), query 6: score 14.
const std::vector<results_test::Part> kRanks = {
    header(6),
    {"summary", results_test::summaryKeys(6)},
    {"peptides", line(1, 1, peptideLine("PEPTIDEK", 50, entry("A", 1, 8))) +
                     line(1, 2, peptideLine("PEPTIDER", 50, entry("B", 1, 8))) +
                     line(1, 3, peptideLine("PEPTIDES", 40, entry("C", 1, 8))) +
                     line(1, 4, peptideLine("PEPTIDET", 0, entry("D", 1, 8))) +
                     line(2, 1, peptideLine("AAAAK", 30, "")) + line(2, 2, peptideLine("AAAAR", 20, "")) +
                     line(2, 3, "-1") + line(3, 1, "0,1000.5,0.01,5,PEPTIDE,5,000000000,30.0") +
                     line(4, 1, peptideLine("KKKKR", 30, entry("T", 3, 7) + "," + entry("U", 4, 8))) +
                     "q4_p1_terms=K,A:R\n" + line(5, 1, peptideLine("LLLLK", 12, entry("LOW", 1, 5))) +
                     line(6, 1, peptideLine("MMMMK", 14, entry("HIGH", 1, 5)))}};

// Loads kRanks with a minimum ions score of 0.05, then checks three things on one summary: the
// rank records, the errors that faulty lines leave in the file object, and which proteins were
// built.
TEST(PeptideSummary, RanksFaultyLinesAndTerms) {
  TempFolder folder;
  OpenedFile opened(folder, "F1.dat", kRanks);
  pv_peptidesummary summary(*opened.file, 0, 0.05, 50, nullptr, 0.05, 0, nullptr);
  // Equal scores share a pretty rank and the next score skips ahead: 50, 50, 40, 0 read as 1, 1,
  // 3, 4. A score of 0 still counts as a match. The records without a match, be it a "-1" line, a
  // faulty line or no line (query 2, rank 10), keep their own rank.
  struct Case {
    int query, rank, prettyRank;
    bool match;
  } cases[] = {{1, 1, 1, true}, {1, 2, 1, true}, {1, 3, 3, true}, {1, 4, 4, true},
               {2, 3, 3, false}, {3, 1, 1, false}, {2, 10, 10, false}};
  for (const Case& c : cases) {
    const pv_peptide peptide = summary.getPeptide(c.query, c.rank);
    EXPECT_EQ(peptide.getPrettyRank(), c.prettyRank) << c.query << "/" << c.rank;
    EXPECT_EQ(peptide.getAnyMatch(), c.match) << c.query << "/" << c.rank;
  }
  // A "-1" line reads as -1 missed cleavages, which tells it from a match with 0 of them.
  EXPECT_EQ(summary.getPeptide(2, 3).getMissedCleavages(), -1);

  bool seriesUsed = false;
  bool terms = false;
  // Errors are numbered from 1. The loop searches them all, so the test does not depend on the
  // order in which the faults were met, and it asks for number and text together so that another
  // error with the same number cannot satisfy it.
  for (int n = 1; n <= opened.file->getNumberOfErrors(); ++n) {
    const std::string text = opened.file->getErrorString(n);
    seriesUsed = seriesUsed || (opened.file->getErrorNumber(n) == 7 && text.find("series used") != std::string::npos);
    terms = terms || (opened.file->getErrorNumber(n) == 29 && text.find("K,A:R") != std::string::npos);
  }
  EXPECT_TRUE(seriesUsed);
  EXPECT_TRUE(terms);
  // The items of the terms text go to the proteins of the match in their order, split at the
  // colon. "K,A:R" gives T the residues K before and A after; the second item has one residue
  // instead of two, so U reads '?' on both sides.
  const pv_protein* t = summary.getProtein("T");
  const pv_protein* u = summary.getProtein("U");
  ASSERT_TRUE(t != nullptr && u != nullptr);
  EXPECT_EQ(t->getPeptideResidueBefore(1), 'K');
  EXPECT_EQ(t->getPeptideResidueAfter(1), 'A');
  EXPECT_EQ(u->getPeptideResidueBefore(1), '?');
  EXPECT_EQ(u->getPeptideResidueAfter(1), '?');

  // Minimum ions score 0.05: each query's identity threshold at 1 in 20 (13 here).
  EXPECT_EQ(summary.getProtein("LOW"), nullptr);
  // Score 14 lies above the threshold of 13, so its protein is built, while score 12 leaves LOW
  // without one.
  EXPECT_NE(summary.getProtein("HIGH"), nullptr);

  // Queries count from 1, so query 0 is refused: the pointer getter returns false and records
  // error 6 with the method's name in its text. The by-value getter has no such result to return
  // and answers rank 11 with a record that has no match.
  pv_peptide* out = nullptr;
  EXPECT_FALSE(summary.getPeptide(0, 1, out));
  EXPECT_EQ(opened.file->getLastError(), 6);
  EXPECT_NE(opened.file->getLastErrorString().find("pv_peptidesummary::getPeptide"), std::string::npos);
  EXPECT_FALSE(summary.getPeptide(1, 11).getAnyMatch());
}

// A rank without a match is one record of its own slot once a caller holds it: what the
// caller changes through the pointer, the by-value getter shows too, and every rank of every
// query without a match reads as its own query and rank.
TEST(PeptideSummary, RanksWithoutAMatchAreOneRecordForBothGetters) {
  TempFolder folder;
  OpenedFile opened(folder, "F1.dat", kRanks);
  pv_peptidesummary summary(*opened.file, 0, 0.05, 50, nullptr, 0, 0, nullptr);
  // Query 2, rank 3 has a "-1" line; the other three slots have no line at all. Both kinds must
  // behave alike.
  struct Case {
    int query, rank;
  } cases[] = {{2, 3}, {2, 10}, {5, 2}, {6, 10}};
  for (const Case& c : cases) {
    pv_peptide* held = nullptr;
    ASSERT_TRUE(summary.getPeptide(c.query, c.rank, held));
    EXPECT_EQ(held->getQuery(), c.query);
    EXPECT_EQ(held->getRank(), c.rank);
    EXPECT_EQ(held->getPrettyRank(), c.rank);
    EXPECT_FALSE(held->getAnyMatch());
    // The record carries its query's observed value even without a match, for example 502.25 for
    // query 2.
    EXPECT_DOUBLE_EQ(held->getObserved(), 500 + c.query + 0.25);
    // The value differs for each slot, 2003 for query 2 rank 3 and 2010 for rank 10, so a record
    // shared between slots would not go unnoticed.
    held->setIonsIntensity(1000 * c.query + c.rank);
    held->setFirstProtAppearedIn(7);
    pv_peptide* again = nullptr;
    ASSERT_TRUE(summary.getPeptide(c.query, c.rank, again));
    // The same address must come back, or a caller holding the first pointer would change a record
    // that later calls no longer read.
    EXPECT_EQ(again, held);
    const pv_peptide copy = summary.getPeptide(c.query, c.rank);
    EXPECT_DOUBLE_EQ(copy.getIonsIntensity(), 1000 * c.query + c.rank);
    EXPECT_EQ(copy.getFirstProtAppearedIn(), 7);
  }
  // Rank 2 of query 5 was set to 7 above; its neighbour, untouched until now, must still read 0
  // and its own rank.
  EXPECT_EQ(summary.getPeptide(5, 3).getFirstProtAppearedIn(), 0);
  EXPECT_EQ(summary.getPeptide(5, 3).getRank(), 3);
}

// Many queries matching one protein with one sequence: each match duplicates every earlier
// one, and marking them costs about one step per match, not one per pair (20,000 such
// queries took 24 s of processor time when every pair was compared). The work is counted: the
// table slots the summary looks at (getLookUpCount; comparing two matches looks both up) grow
// about four times with four times the queries, not sixteen; a count, so a busy machine cannot
// change it. The marks are those of the pairwise rule: the first match has duplicates, every
// later one duplicates it.
TEST(PeptideSummary, DuplicatesOfOneSequenceAreMarkedWithoutComparingEveryPair) {
  constexpr int kQueries = 20000;
  TempFolder folder;
  std::map<int, uint64_t> lookUps;
  // The two sizes are 5,000 and 20,000 queries, a ratio of four. Each size gets a file name of its
  // own.
  for (const int queries : {kQueries / 4, kQueries}) {
    const std::string path = folder.write("F" + std::to_string(queries) + ".dat", results_test::queriesOfOneSequence(queries));
    pv_parvexresfile file(path.c_str(), 0, nullptr);
    const pv_peptidesummary summary(file, 0, 0.05, 50, nullptr, 0, 0, nullptr);
    const pv_protein* one = summary.getProtein("ONE");
    ASSERT_NE(one, nullptr);
    // Each query must be listed, or the marks and the work counted below would belong to a smaller
    // problem than intended.
    ASSERT_EQ(one->getNumPeptides(), queries);
    int hasDuplicates = 0;
    for (int i = 1; i <= one->getNumPeptides(); ++i) {
      const pv_protein::DUPLICATE mark = one->getPeptideDuplicate(i);
      if (mark == pv_protein::DUPE_HAS_DUPLICATES) {
        ++hasDuplicates;
      } else {
        ASSERT_EQ(mark, pv_protein::DUPE_DUPLICATE) << i;
      }
    }
    EXPECT_EQ(hasDuplicates, 1);
    lookUps[queries] = summary.getLookUpCount();
  }
  // A count of 0 would make the division below meaningless, and would mean that no work was
  // counted.
  ASSERT_GT(lookUps[kQueries / 4], 0u);
  const double growth = static_cast<double>(lookUps[kQueries]) / static_cast<double>(lookUps[kQueries / 4]);
  RecordProperty("look_ups", std::to_string(lookUps[kQueries / 4]) + " then " + std::to_string(lookUps[kQueries]));
  // The bound is derived from the two sizes, so changing kQueries needs no new limit here. Both
  // counts are printed on failure, as the ratio alone does not show which size went wrong.
  EXPECT_LT(growth, linearGrowthBound(kQueries / 4, kQueries)) << lookUps[kQueries / 4] << " then " << lookUps[kQueries];
}

// The last constructor argument names one accession. It limits the proteins that are built, not
// the matches that are loaded: query 6 keeps its match although that match belongs to HIGH.
TEST(PeptideSummary, SingleHitBuildsOnlyThatProtein) {
  TempFolder folder;
  OpenedFile opened(folder, "F1.dat", kRanks);
  pv_peptidesummary summary(*opened.file, 0, 0.05, 50, nullptr, 0, 0, "B");
  EXPECT_NE(summary.getProtein("B"), nullptr);
  EXPECT_EQ(summary.getProtein("A"), nullptr);
  EXPECT_TRUE(summary.getPeptide(1, 1).getAnyMatch());
  EXPECT_TRUE(summary.getPeptide(6, 1).getAnyMatch());
}

// Hits: A (queries 1 and 2), M (query 3), B (query 1 only, claimed by A).
const std::vector<results_test::Part> kHits = {
    header(3),
    {"summary", results_test::summaryKeys(3)},
    {"peptides", line(1, 1, peptideLine("PEPTIDEK", 50, entry("A", 1, 8) + "," + entry("B", 11, 18))) +
                     line(2, 1, peptideLine("SAMPLER", 45, entry("A", 20, 26))) +
                     line(3, 1, peptideLine("MIDDLEK", 55, entry("M", 5, 11)))},
    {"proteins", "\"A\"=1234.5,\"Protein A\"\n"}};

// Hits come in order of falling score: A adds up 50 and 45 to 95, M has 55 and B has 50.
TEST(PeptideSummary, HitsAndTheProteinsOfAMatch) {
  TempFolder folder;
  OpenedFile opened(folder, "F1.dat", kHits);
  pv_peptidesummary summary(*opened.file, 0, 0, 50, nullptr, 0, 0, nullptr);
  ASSERT_EQ(summary.getNumberOfHits(), 3);
  EXPECT_EQ(summary.getHit(1)->getAccession(), "A");
  EXPECT_EQ(summary.getHit(2)->getAccession(), "M");
  EXPECT_EQ(summary.getHit(3)->getAccession(), "B");
  EXPECT_EQ(summary.getHit(4), nullptr);
  EXPECT_DOUBLE_EQ(summary.getHit(1)->getScore(), 95);
  // The numbers are hit numbers, so B appears as 3 because M lies between. The last argument puts
  // the accession in quotes with one space after it; without quotes two spaces follow. A rank
  // without a match gives an empty text.
  EXPECT_EQ(summary.getProteinsWithThisPepMatch(1, 1, true), "1:\"A\" 3:\"B\" ");
  EXPECT_EQ(summary.getProteinsWithThisPepMatch(1, 1, false), "1:A  3:B  ");
  EXPECT_EQ(summary.getProteinsWithThisPepMatch(1, 2, true), "");
  // B's peptide was claimed by A: neither bold nor checked.
  EXPECT_TRUE(summary.getHit(1)->getPeptideIsBold(1));
  EXPECT_TRUE(summary.getHit(1)->getPeptideShowCheckbox(1));
  EXPECT_FALSE(summary.getHit(3)->getPeptideIsBold(1));
  EXPECT_FALSE(summary.getHit(3)->getPeptideShowCheckbox(1));
  EXPECT_EQ(summary.getPeptide(1, 1).getFirstProtAppearedIn(), 1);
  EXPECT_EQ(summary.getProteinDescription("A"), "Protein A");
  EXPECT_DOUBLE_EQ(summary.getProteinMass("A"), 1234.5);
  EXPECT_EQ(summary.getProteinDescription("NOPE"), "");
  EXPECT_FALSE(summary.isNA());

  // Positions 0 and 51 give 0, while position 4, just past the three hits, gives -1. A caller has
  // to tell these two answers apart from a real score.
  EXPECT_DOUBLE_EQ(summary.getProteinScoreForHistogram(0), 0);
  EXPECT_DOUBLE_EQ(summary.getProteinScoreForHistogram(51), 0);
  EXPECT_DOUBLE_EQ(summary.getProteinScoreForHistogram(1), 95);
  EXPECT_DOUBLE_EQ(summary.getProteinScoreForHistogram(4), -1);
}

// Runs the same three proteins through different flags and limits. B is the one that moves: its
// single match is also in A, so it drops out both when a bold red match is required and when
// proteins are grouped.
TEST(PeptideSummary, FlagsDecideWhichProteinsAreHits) {
  TempFolder folder;
  OpenedFile opened(folder, "F1.dat", kHits);
  const uint32_t group = pv_parvexresults::FLAG_GROUP_PROTEINS;
  const uint32_t overrides = pv_parvexresults::FLAG_MAXHITS_OVERRIDES_MINPROB;
  struct Case {
    const char* name;
    uint32_t flags;
    double minProbability;
    int maxHits;
    std::string hits;
  } cases[] = {
      {"all", 0, 0, 50, "A M B "},
      {"maximum 0", 0, 0, 0, ""},
      {"maximum 0 is no limit", overrides, 0, 0, "A M B "},
      {"a maximum removes the cutoff", overrides, 1000, 2, "A M "},
      {"score cutoff", 0, 1000, 50, ""},
      {"bold red required", pv_parvexresults::FLAG_REQUIRE_BOLD_RED, 0, 50, "A M "},
      {"grouped", group, 0, 50, "A M "},
      {"grouped, all shown", group | pv_parvexresults::FLAG_SHOW_ALL_PROTEINS, 0, 50, "A M B "},
  };
  for (const Case& c : cases) {
    pv_peptidesummary summary(*opened.file, c.flags, c.minProbability, c.maxHits, nullptr, 0, 0, nullptr);
    std::string hits;
    for (int n = 1; n <= summary.getNumberOfHits(); ++n) hits += summary.getHit(n)->getAccession() + " ";
    EXPECT_EQ(hits, c.hits) << c.name;
    // B can be found by accession in each case, also where the hit list is empty or leaves it out.
    const pv_protein* b = summary.getProtein("B");
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->getPeptideIsBold(1)) << c.name;
  }
  // With subsets shown, B hangs under hit 1 as its first subset; a null pointer ends the list. It
  // is not in the similar list, because it lacks A's match of query 2.
  pv_peptidesummary grouped(*opened.file, group | pv_parvexresults::FLAG_SHOW_SUBSETS, 0, 50, nullptr, 0, 0, nullptr);
  ASSERT_NE(grouped.getNextSubsetProtein(1, 1), nullptr);
  EXPECT_EQ(grouped.getNextSubsetProtein(1, 1)->getAccession(), "B");
  EXPECT_EQ(grouped.getNextSubsetProtein(1, 1)->getGrouping(), pv_protein::GROUP_SUBSET);
  EXPECT_EQ(grouped.getNextSubsetProtein(1, 2), nullptr);
  EXPECT_EQ(grouped.getNextSimilarProtein(1, 1), nullptr);
  // The threshold acts on a summary that is already built: B was returned above and is gone after
  // this call.
  grouped.setSubsetsThreshold(0);
  EXPECT_EQ(grouped.getNextSubsetProtein(1, 1), nullptr);
  pv_peptidesummary hidden(*opened.file, group, 0, 50, nullptr, 0, 0, nullptr);
  EXPECT_EQ(hidden.getNextSubsetProtein(1, 1), nullptr);
}

TEST(PeptideSummary, EqualScoresAreOrderedByTheNumberInTheAccession) {
  TempFolder folder;
  std::string proteins;
  // All seven accessions share one match and so one score, which leaves the order to the tie rule.
  // They are listed out of order here so that keeping the file's order would fail.
  for (const char* accession : {"X5", "P100", "ABC10", "P99", "ABC2", "ABC", "ABC1"}) {
    proteins += (proteins.empty() ? "" : ",") + entry(accession, 1, 8);
  }
  OpenedFile opened(folder, "F1.dat",
                    {header(2), {"summary", results_test::summaryKeys(2)},
                     {"peptides", line(1, 1, peptideLine("PEPTIDEK", 50, proteins))}});
  pv_peptidesummary summary(*opened.file, 0, 0, 50, nullptr, 0, 0, nullptr);
  std::string hits;
  for (int n = 1; n <= summary.getNumberOfHits(); ++n) hits += summary.getHit(n)->getAccession() + " ";
  // The number at the end decides before the letters do: X5 stands between ABC2 and ABC10, and P99
  // before P100. ABC, having no number, comes first.
  EXPECT_EQ(hits, "ABC ABC1 ABC2 X5 ABC10 P99 P100 ");
}

// In decoy mode descriptions come from the decoy_proteins section. R9 has no entry and gets the
// plain text; the description of R1 is kept behind a prefix. No match is needed for either.
TEST(PeptideSummary, DecoyDescriptions) {
  TempFolder folder;
  OpenedFile opened(folder, "F1.dat",
                    {header(1), {"summary", results_test::summaryKeys(1)},
                     {"decoy_proteins", "\"R1\"=99.5,\"Shuffled\"\n"}, {"peptides", ""}});
  pv_peptidesummary decoy(*opened.file, pv_parvexresults::FLAG_DECOY, 0, 50, nullptr, 0, 0, nullptr);
  EXPECT_EQ(decoy.getProteinDescription("R9"), "Random sequence.");
  EXPECT_EQ(decoy.getProteinDescription("R1"), "Random sequence, was Shuffled");
}

// Residue masses of the standard amino acids and the terminal groups.
const char* kMasses =
    "A=71.037114\nR=156.101111\nN=114.042927\nD=115.026943\nC=103.009185\nE=129.042593\nQ=128.058578\n"
    "G=57.021464\nH=137.058912\nI=113.084064\nL=113.084064\nK=128.094963\nM=131.040485\nF=147.068414\n"
    "P=97.052764\nS=87.032028\nT=101.047679\nW=186.079313\nY=163.06332\nV=99.068414\nN_term=1.007825\n"
    "C_term=17.002735\n";

TEST(PeptideSummary, SequenceMassAgreesWithAnIndependentCalculator) {
  const std::string tool = "/usr/bin/MassCalculator";
  if (!export_test::fileExists(tool)) GTEST_SKIP() << "OpenMS MassCalculator (Debian package topp) is not installed";
  TempFolder folder;
  OpenedFile opened(folder, "F1.dat", {header(1), {"masses", kMasses}, {"summary", results_test::summaryKeys(1)}});
  pv_peptidesummary summary(*opened.file, 0, 0, 50, nullptr, 0, 0, nullptr);
  const export_test::ToolResult result =
      export_test::runTool({tool, "-in_seq", "PEPTIDE", "-charge", "0", "-format", "table"}, folder.file("mc.log"));
  ASSERT_EQ(result.exitCode, 0);
  const std::string& output = result.output;
  // The row starts with the quoted sequence, a tab, the charge 0 and a tab: 9 + 1 + 1 + 1 = 12
  // characters, hence the offset of 12 at which the mass is read.
  const std::string::size_type row = output.find("\"PEPTIDE\"\t0\t");
  ASSERT_NE(row, std::string::npos) << output;
  const double expected = std::strtod(output.c_str() + row + 12, nullptr);
  // The residues add up to 781.3494 and the two terminal groups to 18.01056, together 799.35996.
  // Lower case and the hyphen make no difference.
  EXPECT_NEAR(summary.getSequenceMass("PEPTIDE"), expected, 1e-4);
  EXPECT_NEAR(summary.getSequenceMass("pep-tide"), expected, 1e-4);
  // An empty or null sequence gives 0, not the 18.01056 of the terminal groups alone.
  EXPECT_DOUBLE_EQ(summary.getSequenceMass(""), 0);
  EXPECT_DOUBLE_EQ(summary.getSequenceMass(nullptr), 0);
}

}  // namespace
