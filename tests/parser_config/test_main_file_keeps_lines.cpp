// A read and save of the main configuration file writes back, in place, every line it read and
// does not model: the Files section, a plug-in's own section, a database line with too few
// columns, taxonomy sections it cannot take, blank lines of the Databases section.
#include <gtest/gtest.h>

#include <string>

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

// Kept text goes with the comment block it stood in: in a file whose sections are written in
// another order it moves as the comments do, and nothing of it is lost.
TEST(MainFileKeepsLines, KeptTextMovesWithItsBlockAsCommentsDo) {
  TempFolder folder;
  auto file =
      halvorn_test::readDatText(folder, "Cron\nCronEnable 1\nend\nFiles\nX y\nend\n# 1\nPARSE\nend\nMyPlugin 1\n");
  EXPECT_EQ(halvorn_test::savedText(folder, *file),
            "PARSE\nend\nFiles\nX y\nend\n# 1\nCron\nCronEnable 1\nend\nMyPlugin 1\n");
}

}  // namespace
