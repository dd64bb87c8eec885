// The UniGene lookup, alone and as the source of cluster records in a peptide summary.

#include <gtest/gtest.h>

#include "results/pv_peptidesummary.h"
#include "results/pv_unigene.h"
#include "summary_fixture.h"

using halvorn::pv_peptidesummary;
using halvorn::pv_protein;
using halvorn::pv_unigene;
using halvorn_test::TempFolder;
using results_test::OpenedFile;

namespace {

// Each record ends at its // line. The number behind NID=g is what a cluster is found by; a PID is
// ignored. Number 12345 stands in both Hs.1 and Hs.2 so that one accession leads to two clusters.
// Hs.3 uses a tab after ID, and Hs.4 has no NID at all.
const char* kClusters =
    "ID          Hs.1\n"
    "TITLE       First title\n"
    "GENE        GENE1\n"
    "CYTOBAND    7q31\n"
    "CHROMOSOME  7\n"
    "SEQUENCE    ACC=X1; NID=g12345; PID=g1\n"
    "//\n"
    "ID          Hs.2\n"
    "GENE        GENE2\n"
    "CHROMOSOME  X\n"
    "SEQUENCE    ACC=X2; NID=g12345\n"
    "SEQUENCE    ACC=X3; PID=g99\n"
    "//\n"
    "ID\tHs.3\n"
    "IDX9\n"
    "ID\n"
    "EXPRESS     liver\n"
    "SEQUENCE    ACC=X4; NID=g777\n"
    "//\n"
    "ID          Hs.4\n"
    "SEQUENCE    ACC=X5; no identifier\n"
    "//\n";

// The folder comes first because both members after it write their files there while they are
// being built.
struct UniGene : ::testing::Test {
  TempFolder folder;
  OpenedFile opened{folder, "F1.dat", {{"header", "queries=1\nversion=2.2\n"}, {"summary", "qexp1=500,2+\n"}}};
  std::string clusters = folder.write("Hs.data", kClusters);
};

// The index counts the clusters of one accession from 1; 0 acts as 1, and an index past the last
// gives an empty name. The accession must begin with a lower-case gi| and the number ends at the
// next bar, so gi|12345|ref|NP_1 is looked up as 12345. Number 99 appears just as a PID and is not
// found.
TEST_F(UniGene, ClustersAndAccessions) {
  pv_unigene lookup(*opened.file, clusters.c_str());
  struct Case {
    const char* accession;
    int index;
    const char* cluster;
  } cases[] = {{"gi|12345", 1, "Hs.1"}, {"gi|12345", 0, "Hs.1"},  {"gi|12345|ref|NP_1", 2, "Hs.2"},
               {"gi|12345", 3, ""},     {"GI|12345", 1, ""},      {"gi|777", 1, "Hs.3"},
               {"gi|99", 1, ""},        {"12345", 1, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(lookup.getUnigeneForAccession(c.accession, c.index), c.cluster) << c.accession << " " << c.index;
  }
  const auto* first = lookup.findEntry("Hs.1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getTitle(), "First title");
  EXPECT_EQ(first->getCytoBand(), "7q31");
  EXPECT_EQ(first->getChromosome(), 7);
  const auto* second = lookup.findEntry("Hs.2");
  ASSERT_NE(second, nullptr);
  // The chromosome is held as an integer, so X reads as 0.
  EXPECT_EQ(second->getChromosome(), 0);
  // Hs.2 has two SEQUENCE lines, but the one with a PID alone does not count.
  EXPECT_EQ(second->getNumAccessions(), 1);
  ASSERT_NE(lookup.findEntry("Hs.3"), nullptr);  // "IDX9" and a bare "ID" set nothing
  EXPECT_EQ(lookup.findEntry("Hs.3")->getExpress(), "liver");
  EXPECT_EQ(lookup.findEntry("Hs.4"), nullptr);  // no GI: dropped
  EXPECT_EQ(lookup.findEntry(""), nullptr);      // nothing after the last "//"
  EXPECT_EQ(lookup.findEntry("hs.1"), nullptr);
  // Lookups that find nothing are ordinary answers and record no error on the results file.
  EXPECT_TRUE(opened.file->isValid());
}

TEST_F(UniGene, UnopenableFileIsRecorded) {
  // The constructor does not throw. The failure goes to the results file as error 23, and the
  // lookup stays usable but empty.
  pv_unigene lookup(*opened.file, folder.file("missing.data").c_str());
  EXPECT_EQ(opened.file->getLastError(), 23);
  EXPECT_EQ(lookup.getUnigeneForAccession("gi|12345", 1), "");
  EXPECT_EQ(lookup.findEntry("Hs.1"), nullptr);
}

TEST_F(UniGene, MatchesOfAGiAccessionGoToItsClusters) {
  OpenedFile results(folder, "F2.dat",
                     {{"header", "queries=1\nversion=2.2\n"},
                      {"summary", results_test::summaryKeys(1)},
                      {"peptides", "q1_p1=" + results_test::peptideLine("PEPTIDEK", 50, results_test::entry("gi|12345", 1, 8)) +
                                       "\n"}});
  // The path of the cluster file turns cluster grouping on. The accession is then no longer a
  // protein of its own in the summary, but a component of its clusters.
  pv_peptidesummary summary(*results.file, 0, 0, 50, clusters.c_str(), 0, 0, nullptr);
  EXPECT_EQ(summary.getProtein("gi|12345"), nullptr);
  const pv_protein* component = summary.getComponentProtein("gi|12345");
  ASSERT_NE(component, nullptr);
  for (const char* name : {"Hs.1", "Hs.2"}) {
    const pv_protein* cluster = summary.getProtein(name);
    ASSERT_NE(cluster, nullptr) << name;
    EXPECT_TRUE(cluster->isUnigene());
    // Both clusters point to the same component object, not to a copy each, so a change to it
    // shows in both.
    EXPECT_EQ(cluster->getComponent(1), component);
    EXPECT_EQ(cluster->getPeptideComponentID(1), 1);
    EXPECT_EQ(cluster->getCoverage(), 0);
  }
  // The description is built from the GENE and TITLE lines of the cluster, joined by a space.
  EXPECT_EQ(summary.getProteinDescription("Hs.1"), "GENE1 First title");
}

}  // namespace
