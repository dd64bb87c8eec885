// A read and save of the main configuration file writes back, in place, every line it read and
// does not model: the Files section, a plug-in's own section, a database line with too few
// columns, taxonomy sections it cannot take, blank lines of the Databases section.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "../parser/temp_folder.h"
#include "config/pv_datfile.h"
#include "parvex_dat_fixture.h"

namespace {

using halvorn_test::TempFolder;

const char* const kAdministratorsFile =
    "# Parvex main configuration\n"
    "Databases\n"
    "SwissProt\t../sequence/SwissProt/current/SwissProt_*.fasta\tAA\t1234\t32\t1\t1\t1\t0\t0\t6\t3\t11\t5\n"
    "\n"
    "Short ../sequence/short.fasta AA 1 2 3 4 5 6 7 8 9\n"
    "end\n"
    "\n"
    "PARSE\n"
    "RULE_3\t\">\\(.*\\)\"\n"
    "RULE_6\t\">[^|]*|\\([^ ]*\\)\"\n"
    "end\n"
    "Files\n"
    "Modifications ../config/my_mods\n"
    "Enzymes ../config/my_enzymes\n"
    "end\n"
    "MyPlugin\n"
    "  Threshold 0.05\n"
    "\tSpool ../spool\n"
    "end\n"
    "Taxonomy_70\n"
    "Title:out of range\n"
    "end\n"
    "Taxonomy_2\n"
    "Title:first\n"
    "end\n"
    "Taxonomy_2\n"
    "Title:second\n"
    "Options\n"
    "end\n"
    "Options\n"
    "MassDecimalPlaces 2\n"
    "end\n"
    "# last words\n";

TEST(MainFileKeepsLines, ReadAndSaveWritesBackEveryLineInPlace) {
  TempFolder folder;
  auto file = halvorn_test::readDatText(folder, kAdministratorsFile);
  EXPECT_EQ(halvorn_test::errorCodes(*file), "1541 1551 1567 ");
  EXPECT_TRUE(file->isReadWhole());
  EXPECT_EQ(halvorn_test::savedText(folder, *file), kAdministratorsFile);
}

// Stored files and the server read the saved file as they read the original.
TEST(MainFileKeepsLines, TheSavedFileReadsAsTheOriginal) {
  TempFolder folder;
  auto original = halvorn_test::readDatText(folder, kAdministratorsFile);
  const std::string saved = halvorn_test::savedText(folder, *original);
  auto again = halvorn_test::readDatText(folder, saved);
  EXPECT_EQ(halvorn_test::errorCodes(*again), "1541 1551 1567 ");
  ASSERT_EQ(again->getDatabases()->getNumberOfDatabases(), 1);
  EXPECT_EQ(again->getDatabases()->getDatabase(0)->getName(), "SwissProt");
  ASSERT_NE(again->getTaxonomyRules(2), nullptr);
  EXPECT_EQ(again->getTaxonomyRules(70), nullptr);
  EXPECT_EQ(again->getParvexOptions()->getMassDecimalPlaces(), 2);
}

// A file whose sections stand in another order than the fixed one keeps its order: every
// section and every kept line is written back in its place.
TEST(MainFileKeepsLines, SectionsAndKeptTextStayInTheirPlaces) {
  TempFolder folder;
  const std::string text = "Cron\nCronEnable 1\nend\nFiles\nX y\nend\n# 1\nPARSE\nend\nMyPlugin 1\n";
  auto file = halvorn_test::readDatText(folder, text);
  EXPECT_EQ(halvorn_test::savedText(folder, *file), text);
}

const std::string kDatabaseLine =
    "SwissProt\t../sequence/SwissProt/current/SwissProt_*.fasta\tAA\t1234\t32\t1\t1\t1\t0\t0\t6\t3\t11\t5\n";

std::string titleOf(const halvorn::pv_datfile& file, int number) {
  const halvorn::pv_taxonomyrules* rules = file.getTaxonomyRules(number);
  return rules == nullptr ? "(none)" : rules->getPropValStringByName("Title");
}

// Reads `text` as parvex.dat, saves it over itself twice, and gives the text of each save.
std::pair<std::string, std::string> twoSaves(const TempFolder& folder, const std::string& text) {
  const std::string path = folder.write("parvex.dat", text);
  halvorn::pv_datfile file(path.c_str(), 0, nullptr);
  file.save_file();
  const std::string first = TempFolder::read(path);
  halvorn::pv_datfile again(path.c_str(), 0, nullptr);
  again.save_file();
  return {first, TempFolder::read(path)};
}

// A second section of one name never takes over from the first, and a section read twice
// reads the same after a save: what a save writes reads back as what was read.
struct RepeatedSectionCase {
  const char* name;
  std::string text;
};

class RepeatedSections : public ::testing::TestWithParam<RepeatedSectionCase> {};

TEST_P(RepeatedSections, ReadAndSaveGivesTheFileBackAndReadsTheSame) {
  const RepeatedSectionCase& c = GetParam();
  TempFolder folder;
  const auto saves = twoSaves(folder, c.text);
  EXPECT_EQ(saves.first, c.text);
  EXPECT_EQ(saves.second, saves.first);
  auto before = halvorn_test::readDatText(folder, c.text);
  auto after = halvorn_test::readDatText(folder, saves.first);
  EXPECT_EQ(titleOf(*after, 3), titleOf(*before, 3));
  EXPECT_EQ(after->getClusterParams()->getNumberOfSubClusters(), before->getClusterParams()->getNumberOfSubClusters());
  EXPECT_EQ(halvorn_test::errorCodes(*after), halvorn_test::errorCodes(*before));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepeatedSections,
    ::testing::Values(
        RepeatedSectionCase{"SecondTaxonomyBeforeDatabases",
                            "Taxonomy_3\nTitle:FIRST\nend\n# between\nTaxonomy_3\nTitle:SECOND\nend\nDatabases\n" +
                                kDatabaseLine + "end\nPARSE\nRULE_6\t\">[^|]*|\\([^ ]*\\)\"\nend\n"},
        RepeatedSectionCase{"SecondTaxonomyBeforeWww",
                            "WWW\nend\nTaxonomy_3\nTitle:FIRST\nend\nTaxonomy_3\nTitle:SECOND\nend\nWWW\nend\n"},
        RepeatedSectionCase{"TwoClusterSections",
                            "Cluster\nSubClusterSet 0 4\nend\n# second\nCluster\nSubClusterSet 1 8\nIPCTimeout 20\nend\n"},
        RepeatedSectionCase{"ProcessorBeforeDatabases",
                            "Processor\nProcessorSet=0,1\nSwissProt=0\nend\nDatabases\n" + kDatabaseLine +
                                "end\nPARSE\nRULE_6\t\">[^|]*|\\([^ ]*\\)\"\nend\n"}),
    [](const ::testing::TestParamInfo<RepeatedSectionCase>& info) { return std::string(info.param.name); });

TEST(MainFileKeepsLines, ARemovedTaxonomySectionDoesNotComeBackFromItsSecondCopy) {
  TempFolder folder;
  const std::string path = folder.write(
      "parvex.dat", "Taxonomy_3\nTitle:FIRST\nend\nTaxonomy_3\nTitle:SECOND\nend\nOptions\nMassDecimalPlaces 2\nend\n");
  halvorn::pv_datfile file(path.c_str(), 0, nullptr);
  ASSERT_EQ(titleOf(file, 3), "FIRST");
  file.setTaxonomyRules(3, nullptr);
  ASSERT_TRUE(file.save_file());
  const halvorn::pv_datfile again(path.c_str(), 0, nullptr);
  EXPECT_EQ(titleOf(again, 3), "(none)");
  EXPECT_EQ(TempFolder::read(path), "Options\nMassDecimalPlaces 2\nend\n");
}

// A plug-in's own section, whose lines begin with a section's name, keeps every line in place
// and gives none of them to that section.
TEST(MainFileKeepsLines, APlugInSectionKeepsEveryLineInPlace) {
  TempFolder folder;
  const std::string text =
      "MyPlugin\nOptionsFile ../config/my_plugin.conf\nlevel 3\nend\nOptions\nMassDecimalPlaces 2\nend\n";
  const auto saves = twoSaves(folder, text);
  EXPECT_EQ(saves.first, text);
  EXPECT_EQ(saves.second, text);
  auto file = halvorn_test::readDatText(folder, text);
  EXPECT_EQ(file->getParvexOptions()->getNumberOfProperties(), 1);
}

// A copy of the file object (the copy constructor, assignment, copyFrom) writes what the
// original writes: the Databases section's comment blocks and short lines included.
TEST(MainFileKeepsLines, ACopyWritesWhatTheOriginalWrites) {
  TempFolder folder;
  const std::string text = halvorn_test::parvexDatText("");
  auto original = halvorn_test::readDatText(folder, text);
  halvorn::pv_datfile copy(*original);
  EXPECT_EQ(halvorn_test::savedText(folder, copy), text);
  halvorn::pv_datfile assigned;
  assigned = *original;
  EXPECT_EQ(halvorn_test::savedText(folder, assigned), text);
  auto shortLines = halvorn_test::readDatText(folder, kAdministratorsFile);
  halvorn::pv_datfile copied;
  copied.copyFrom(shortLines.get());
  EXPECT_EQ(halvorn_test::savedText(folder, copied), kAdministratorsFile);
}

// Carriage returns at the end of a line are kept, however many there are, save after save.
TEST(MainFileKeepsLines, ALineEndingInSeveralCarriageReturnsKeepsThemAll) {
  TempFolder folder;
  const std::string text = "# two\r\r\nOptions\nMassDecimalPlaces 2\nend\n# three\r\r\r\nMyPlugin\r\r\n";
  const auto saves = twoSaves(folder, text);
  EXPECT_EQ(saves.first, text);
  EXPECT_EQ(saves.second, text);
}

}  // namespace
