// The Options and taxonomy sections inside a whole main configuration file: read, checked and
// saved back with only the documented changes.

#include <gtest/gtest.h>

#include <string>

#include "../parser/temp_folder.h"
#include "config/pv_datfile.h"

using halvorn::pv_datfile;
using halvorn_test::TempFolder;

namespace {

const char* const kFile =
    "# main configuration\n"
    "Taxonomy_0\n"
    "Enabled\t1\n"
    "TaxID\t9606\n"
    "DefaultRule\tNCBI, CHOP: \"\\(a\\)\"\n"
    "end\n"
    "\n"
    "Taxonomy_64\n"
    "# per-database rules\n"
    "RULE_NCBInr\tNCBI, CHOP:PSW \"\\[\\(.*\\)\\]\"   \n"
    "SpeciesFiles\tNCBI:names.dmp,EMBL:x\n"
    "END\n"
    "Options\n"
    "MaxQueries   500   \n"
    "MailTransport 7\n"
    "# note\n"
    "UnixDirPerm 755\n"
    "END\n"
    "# last words\n";

}  // namespace

TEST(SectionsInMainFile, ReadCheckedAndSavedBack) {
  TempFolder folder;
  const std::string path = folder.write("parvex.dat", kFile);
  pv_datfile file(path.c_str(), 0, nullptr);
  ASSERT_TRUE(file.isValid()) << file.getLastErrorString();

  const auto* options = file.getParvexOptions();
  EXPECT_TRUE(options->isSectionAvailable());
  EXPECT_EQ(options->getMaxQueries(), 500);
  EXPECT_EQ(options->getMailTransport(), 2);
  EXPECT_EQ(options->getUnixDirPerm(), 0755);

  const auto* first = file.getTaxonomyRules(0);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isDBLevelTaxId());
  const auto* last = file.getTaxonomyRules(64);
  ASSERT_NE(last, nullptr);
  ASSERT_EQ(last->getNumberOfPerDbSrcRules(), 1);
  EXPECT_EQ(last->getPerDbSrcRule(0)->getChopSource(), 7u);
  EXPECT_EQ(last->getNumberOfSpeciesFiles(), 1);
  EXPECT_EQ(file.getTaxonomyRules(1), nullptr);

  const auto* errs = file.getErrorHandler();
  ASSERT_EQ(errs->getNumberOfErrors(), 3);
  EXPECT_EQ(errs->getErrorNumber(1), 1552);
  EXPECT_EQ(errs->getErrorString(1), "Incompatible TAXID with some other taxonomy rule parameters in taxonomy section of " +
                                         path + ": DefaultRule\tNCBI, CHOP: \"\\(a\\)\"");
  EXPECT_EQ(errs->getErrorNumber(2), 1551);
  EXPECT_EQ(errs->getErrorNumber(3), 1542);
  EXPECT_EQ(errs->getErrorString(3),
            "Error in line in Options section of the configuration file " + path + ": MailTransport 7");

  ASSERT_TRUE(file.save_file());
  // The end lines are written back as they were written.
  std::string expected = kFile;
  expected.replace(expected.find("MaxQueries   500   \n"), 20, "MaxQueries   500\n");
  EXPECT_EQ(TempFolder::read(path), expected);
}

TEST(SectionsInMainFile, SetSectionsThroughTheFileObject) {
  TempFolder folder;
  pv_datfile file;
  file.setFileName(folder.file("parvex.dat").c_str());
  halvorn::pv_parvexoptions options;
  options.setSectionAvailable(true);
  options.setMaxQueries(20);
  file.setParvexOptions(&options);
  halvorn::pv_taxonomyrules rules;
  rules.setSectionAvailable(true);
  rules.setEnabled(true);
  rules.setDBLevelTaxId(10090);
  file.setTaxonomyRules(11, &rules);
  ASSERT_TRUE(file.save_file());
  EXPECT_EQ(TempFolder::read(folder.file("parvex.dat")),
            "Taxonomy_11\nEnabled\t1\nTaxID\t10090\nend\nOptions\nMaxQueries 20\nend\n");
}

// Header and end lines are saved as they were written: a header in another letter case, with
// blanks or a comment after it; an end line with words after "end", in capitals, or with a CR
// and text after it. A save writes the same bytes, and the file reads back alike.
TEST(SectionsInMainFile, HeadersAndEndLinesAreSavedAsWritten) {
  const std::string text =
      "DATABASES\n"
      "Sp ../seq/sp.fasta AA 1234 32 1 1 4 0 0 3 3 3\n"
      "End of databases\n"
      "parse   # rules\n"
      "RULE_3\t\">\\(.*\\)\"\n"
      "END\n"
      "taxonomy_3\n"
      "Enabled\t1\n"
      "end\rtaxonomy three\n"
      "options\n"
      "MaxQueries 500\n"
      "End of plugin\n"
      "Cron\n"
      "CronEnable 0\n"
      "end\t# cron\n";
  TempFolder folder;
  const std::string path = folder.write("parvex.dat", text);
  pv_datfile file(path.c_str(), 0, nullptr);
  ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
  EXPECT_EQ(file.getParvexOptions()->getMaxQueries(), 500);
  ASSERT_TRUE(file.save_file());
  EXPECT_EQ(TempFolder::read(path), text);
  // A change inside a section keeps its header and end line too.
  halvorn::pv_parvexoptions options(*file.getParvexOptions());
  ASSERT_TRUE(options.setMaxQueries(600));
  file.setParvexOptions(&options);
  ASSERT_TRUE(file.save_file());
  std::string expected = text;
  expected.replace(expected.find("MaxQueries 500"), 14, "MaxQueries 600");
  EXPECT_EQ(TempFolder::read(path), expected);
  pv_datfile reread(path.c_str(), 0, nullptr);
  EXPECT_TRUE(reread.isValid()) << reread.getLastErrorString();
  EXPECT_EQ(reread.getParvexOptions()->getMaxQueries(), 600);
  EXPECT_EQ(reread.getDatabases()->getNumberOfDatabases(), 1);
  ASSERT_NE(reread.getTaxonomyRules(3), nullptr);
  EXPECT_TRUE(reread.getTaxonomyRules(3)->isEnabled());
}
