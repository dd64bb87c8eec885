// The protein summary: hits as the search wrote them, their match slots, mixtures, the
// queries a fingerprint search used, decoy counts and the texts of a match.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "hits_shape.h"
#include "cost_growth.h"
#include "results/pv_proteinsummary.h"
#include "summary_fixture.h"

using halvorn::pv_parvexresfile;
using halvorn::pv_parvexresults;
using halvorn::pv_peptide;
using halvorn::pv_protein;
using halvorn::pv_proteinsummary;
using halvorn_test::TempFolder;
using results_test::OpenedFile;

namespace {

const char* kMatch = "0,1000.5,0.01,1,7,5,PEPTIDE,10,000000000,50,1,0001,0,0";

std::vector<results_test::Part> summaryParts(const std::string& summary, const std::string& extraHeader = "",
                                             const std::string& version = "2.2.1") {
  return {{"header", "queries=5\nsequences_after_tax=1000\nversion=" + version + "\n" + extraHeader},
          {"summary", results_test::summaryKeys(5) + summary},
          {"mixture", "num_hits=2\nh1_score=90\nh1_numprot=2\nh1_m1=ACC1\nh1_m2=ACC3\nh2_score=0\nh2_numprot=1\n"
                      "h2_m1=ACC1\n"}};
}

// Hit 1 ACC1 (query 1, and "-1" for query 5), hit 2 ACC2 (query 3), hit 3 ACC3 (query 1).
const std::string kHits = std::string("num_hits=3\nh1=ACC1,80.5,0,1234.5\nh1_text=First protein\n") +
                          "h1_q1=" + kMatch + "\nh1_q1_terms=K,A\nh1_q1_drange=12,34\nh1_q1_tag=1:3:7:2\n" +
                          "h1_q5=-1\nh1_q3_drange=x\nh2=ACC2,45\nh2_q3=" + kMatch + "\nh3=ACC3,60\nh3_q1=" + kMatch +
                          "\n";

TEST(ProteinSummary, HitsSlotsAndTexts) {
  TempFolder folder;
  OpenedFile opened(folder, "F1.dat", summaryParts(kHits, "pmf_queries_used=1,3,99\npmf_num_queries_used=2\n"));
  pv_proteinsummary summary(*opened.file, pv_parvexresults::FLAG_REQUIRE_BOLD_RED, 0, 50, nullptr, nullptr);
  EXPECT_EQ(summary.getFlags(), pv_parvexresults::FLAG_SHOW_SUBSETS);
  EXPECT_EQ(summary.getMaxRankValue(), 3);
  std::string hits;
  for (int n = 1; n <= summary.getNumberOfHits(); ++n) hits += summary.getHit(n)->getAccession() + " ";
  EXPECT_EQ(hits, "Mixture 1 ACC1 ACC3 ACC2 ");
  EXPECT_EQ(summary.getProtein("Mixture 2"), nullptr);
  const pv_protein* mixture = summary.getProtein("Mixture 1");
  ASSERT_NE(mixture, nullptr);
  EXPECT_TRUE(mixture->isPMFMixture());
  EXPECT_EQ(mixture->getNumPeptides(), 2);
  EXPECT_EQ(summary.getProteinDescription("Mixture 1"), "Mixture from proteins:\"ACC1\",\"ACC3\"");
  EXPECT_EQ(summary.getProteinDescription("ACC1"), "First protein");
  EXPECT_DOUBLE_EQ(summary.getProteinMass("ACC1"), 1234.5);

  const pv_protein* first = summary.getProtein("ACC1");
  ASSERT_NE(first, nullptr);
  EXPECT_DOUBLE_EQ(first->getScore(), 80.5);
  EXPECT_EQ(first->getPeptideStart(1), 1);
  EXPECT_EQ(first->getPeptideEnd(1), 7);
  EXPECT_EQ(first->getPeptideResidueBefore(1), 'K');
  EXPECT_EQ(summary.getPeptide(5, 1).getMissedCleavages(), -1);
  EXPECT_EQ(summary.getPeptide(5, 1).getNumProteins(), 0);
  EXPECT_EQ(summary.getProteinsWithThisPepMatch(1, 1, true), "2:\"ACC1\" 3:\"ACC3\" ");

  EXPECT_EQ(summary.getTagDeltaRangeStart(1, 1), 12);
  EXPECT_EQ(summary.getTagDeltaRangeEnd(1, 1), 34);
  EXPECT_EQ(summary.getTagDeltaRangeStart(2, 1), -1);
  EXPECT_EQ(summary.getTagStart(1, 1, 1), 3);
  EXPECT_EQ(summary.getComponentString(1, 1), "");
  EXPECT_TRUE(opened.file->isValid());
  EXPECT_EQ(summary.getTagDeltaRangeEnd(3, 1), -1);
  EXPECT_EQ(opened.file->getLastError(), 27);

  for (int q : {1, 3}) EXPECT_TRUE(summary.isPmfQueryUsed(q)) << q;
  for (int q : {0, 2, 4, 5, 99}) EXPECT_FALSE(summary.isPmfQueryUsed(q)) << q;
  EXPECT_EQ(summary.getNumPmfQueriesUsed(), 2);

  EXPECT_EQ(summary.getNumHitsAboveIdentity(5), 4);  // 90, 80.5, 60 and 45 above 40
  EXPECT_EQ(summary.getNumDecoyHitsAboveIdentity(10), 0);
  EXPECT_EQ(summary.getNumHitsAboveHomology(10), -1);
  const int errors = opened.file->getNumberOfErrors();
  const std::string last = opened.file->getLastErrorString();
  EXPECT_EQ(summary.getNumHitsAboveIdentity(10), 4);
  EXPECT_EQ(opened.file->getNumberOfErrors(), errors);
  EXPECT_EQ(opened.file->getLastErrorString(), last);
}

TEST(ProteinSummary, FaultyHitsAndSingleHit) {
  TempFolder folder;
  struct Case {
    const char* name;
    std::string summary;
    const char* singleHit;
    int error;
    bool valid;
  } cases[] = {
      {"empty hit line", "num_hits=3\nh1=ACC1,50\nh2=\nh3=ACC3,40\n", nullptr, 12, false},
      {"missing delta", "num_hits=1\nh1=ACC1,50\nh1_q5=0,1234.5\n", nullptr, 10, false},
      {"empty accession", "num_hits=2\nh1=,50\nh1_q2=" + std::string(kMatch) + "\nh2=ACC2,40\n", nullptr, 18, true},
      {"single hit", kHits, "3", 0, true},
      {"hostile count", "num_hits=2000000000\nh1=ACC1,50\n", nullptr, 12, false},
  };
  for (const Case& c : cases) {
    OpenedFile opened(folder, "F1.dat", summaryParts(c.summary));
    pv_proteinsummary summary(*opened.file, pv_parvexresults::FLAG_NO_MIXTURES, 0, 50, nullptr, c.singleHit);
    EXPECT_EQ(opened.file->getLastError(), c.error) << c.name;
    EXPECT_EQ(opened.file->isValid(), c.valid) << c.name;
    EXPECT_LE(summary.getMaxRankValue(), 50) << c.name;
  }
  OpenedFile gaps(folder, "F2.dat", summaryParts(cases[0].summary));
  pv_proteinsummary withGap(*gaps.file, 0, 0, 50, nullptr, nullptr);
  EXPECT_NE(withGap.getProtein("ACC3"), nullptr);

  OpenedFile delta(folder, "F3.dat", summaryParts(cases[1].summary));
  pv_proteinsummary partial(*delta.file, 0, 0, 50, nullptr, nullptr);
  EXPECT_NE(delta.file->getLastErrorString().find("delta"), std::string::npos);
  EXPECT_DOUBLE_EQ(partial.getPeptide(5, 1).getMrCalc(), 1234.5);

  OpenedFile single(folder, "F4.dat", summaryParts(kHits));
  pv_proteinsummary third(*single.file, 0, 0, 50, nullptr, "3");
  EXPECT_EQ(third.getProtein("ACC1"), nullptr);
  EXPECT_NE(third.getProtein("ACC3"), nullptr);
  pv_peptide* slot = nullptr;
  EXPECT_TRUE(third.getPeptide(1, 1, slot));
  ASSERT_NE(slot, nullptr);
  EXPECT_FALSE(slot->getAnyMatch());
  EXPECT_TRUE(third.getPeptide(2, 2, slot));
  EXPECT_EQ(third.getNumPmfQueriesUsed(), 5);
  for (int q = 1; q <= 5; ++q) EXPECT_TRUE(third.isPmfQueryUsed(q));
  EXPECT_TRUE(single.file->isValid());
}

// Slots without a line of their own hold a no-match match of their own query and hit, whether
// read by value, through a pointer or from the unassigned list.
TEST(ProteinSummary, EmptySlotsReadAsNoMatchOfTheirOwn) {
  TempFolder folder;
  OpenedFile opened(folder, "F1.dat", summaryParts(kHits));
  pv_proteinsummary summary(*opened.file, pv_parvexresults::FLAG_NO_MIXTURES, 0, 50, nullptr, nullptr);
  std::vector<const pv_peptide*> seen;
  for (int q = 1; q <= 5; ++q) {
    for (int h = 1; h <= 3; ++h) {
      const bool match = (q == 1 && h != 2) || (q == 3 && h == 2);
      const pv_peptide copy = summary.getPeptide(q, h);
      pv_peptide* held = nullptr;
      ASSERT_TRUE(summary.getPeptide(q, h, held));
      for (const pv_peptide* p : {&copy, static_cast<const pv_peptide*>(held)}) {
        EXPECT_EQ(p->getQuery(), q);
        EXPECT_EQ(p->getRank(), h);
        EXPECT_EQ(p->getPrettyRank(), h);
        EXPECT_EQ(p->getAnyMatch(), match) << q << " " << h;
        EXPECT_DOUBLE_EQ(p->getObserved(), 500 + q + 0.25);
        EXPECT_EQ(p->getCharge(), 2);
      }
      pv_peptide* again = nullptr;
      summary.getPeptide(q, h, again);
      EXPECT_EQ(again, held);
      for (const pv_peptide* other : seen) EXPECT_NE(other, held);
      seen.push_back(held);
    }
  }
  for (auto order : {pv_parvexresults::SORTBY_INTENSITY, pv_parvexresults::SORTBY_QUERY}) {
    ASSERT_TRUE(summary.createUnassignedList(order));
    std::string queries;
    for (int n = 1; n <= summary.getNumberOfUnassigned(); ++n) {
      queries += std::to_string(summary.getUnassigned(n).getQuery()) + " ";
    }
    EXPECT_EQ(queries, "2 4 5 ");  // query 3 has a claimed match at hit 2
  }
  EXPECT_TRUE(opened.file->isValid());
}

// What a caller changes in an empty slot's match through the pointer, the by-value getter
// shows: both read the slot's one record.
TEST(ProteinSummary, EmptySlotChangedThroughThePointerReadsChangedByValue) {
  TempFolder folder;
  OpenedFile opened(folder, "F1.dat", summaryParts(kHits));
  pv_proteinsummary summary(*opened.file, pv_parvexresults::FLAG_NO_MIXTURES, 0, 50, nullptr, nullptr);
  pv_peptide* held = nullptr;
  ASSERT_TRUE(summary.getPeptide(2, 1, held));
  held->setIonsIntensity(4321);
  held->setPrettyRank(9);
  const pv_peptide copy = summary.getPeptide(2, 1);
  EXPECT_DOUBLE_EQ(copy.getIonsIntensity(), 4321);
  EXPECT_EQ(copy.getPrettyRank(), 9);
  EXPECT_EQ(summary.getPeptide(2, 2).getPrettyRank(), 2);  // another slot keeps its own values
}

TEST(ProteinSummary, OldVersionHasNoHits) {
  TempFolder folder;
  OpenedFile opened(folder, "F1.dat", summaryParts(kHits, "", "1.00"));
  pv_proteinsummary summary(*opened.file, 0, 0, 50, nullptr, nullptr);
  EXPECT_EQ(summary.getNumberOfHits(), 0);
  EXPECT_EQ(opened.file->getNumberOfErrors(), 1);
  EXPECT_EQ(opened.file->getLastError(), 25);
  EXPECT_TRUE(summary.createUnassignedList(pv_parvexresults::SORTBY_QUERY));
  EXPECT_EQ(summary.getNumberOfUnassigned(), 0);
  EXPECT_EQ(opened.file->getNumberOfErrors(), 1);
}

// 16,000 hits of three matches over 5,000 queries: marking each listed match bold or with a
// check box looks only at the query's own claims, and the protein list of a match only at the
// hits that list its query (the summary took 17-28 s and the lists of every listed match
// minutes when each walked every hit or every rank of the query). The work is counted: the
// hits and table slots the summary and its lists look at (getLookUpCount) grow about four
// times with four times the hits and queries, not sixteen; a count, so a busy machine cannot
// change it.
TEST(ProteinSummary, ManyHitsAreMarkedAndListedWithoutWalkingEveryHit) {
  constexpr int kHits = 16000;
  TempFolder folder;
  std::map<int, uint64_t> lookUps;
  for (const int hits : {kHits / 4, kHits}) {
    const std::string path = folder.write("F" + std::to_string(hits) + ".dat",
                                          results_test::hitsWithMatches(hits, hits * 5000 / kHits, 3));
    pv_parvexresfile file(path.c_str(), 0, nullptr);
    pv_proteinsummary summary(file, 0, 0, hits, nullptr, nullptr);
    ASSERT_GE(summary.getNumberOfHits(), hits / 2);
    std::size_t listed = 0;
    for (int c = 1; c <= summary.getNumberOfHits(); ++c) {
      const pv_protein* hit = summary.getHit(c);
      for (int i = 1; i <= hit->getNumPeptides(); ++i) {
        const std::string proteins =
            summary.getProteinsWithThisPepMatch(hit->getPeptideQuery(i), hit->getPeptideP(i), false);
        // The hit's own match is always among those of its peptide.
        ASSERT_NE(proteins.find(std::to_string(c) + ":" + hit->getAccession() + "  "), std::string::npos) << c;
        listed += proteins.size();
      }
    }
    EXPECT_GT(listed, 0u);
    lookUps[hits] = summary.getLookUpCount();
  }
  ASSERT_GT(lookUps[kHits / 4], 0u);
  const double growth = static_cast<double>(lookUps[kHits]) / static_cast<double>(lookUps[kHits / 4]);
  RecordProperty("look_ups", std::to_string(lookUps[kHits / 4]) + " then " + std::to_string(lookUps[kHits]));
  EXPECT_LT(growth, linearGrowthBound(kHits / 4, kHits)) << lookUps[kHits / 4] << " then " << lookUps[kHits];
}

}  // namespace
