// Reading and saving the main configuration file as a whole: comment blocks, section order,
// the Files section, the status page, over-long lines and safe saving.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "../parser/temp_folder.h"
#include "parvex_dat_fixture.h"
#include "core/pv_config_file_errors.h"
#include "config/pv_datfile.h"

namespace {

using halvorn::pv_datfile;
using halvorn_test::TempFolder;

using halvorn_test::errorCodes;

// Reads `text` from a file of the folder, saves it to another and gives the saved text.
std::string readAndSave(const TempFolder& folder, const std::string& text, pv_datfile& file) {
  // The name is changed between reading and saving, so the input file stays as it was. The caller
  // passes the object in and can examine it afterwards.
  file.setFileName(folder.write("in.dat", text).c_str());
  file.read_file();
  file.setFileName(folder.file("out.dat").c_str());
  file.save_file();
  return TempFolder::read(folder.file("out.dat"));
}

// The include file is written first because its path goes into the main text. Comparing the saved
// text with that same text shows that saving does not put the included lines in place of the
// include line.
TEST(ParvexDatFile, RealisticFileIsSavedAsReadWithItsIncludeLine) {
  TempFolder folder;
  const std::string include = folder.write("cluster_nodes.inc", halvorn_test::includedClusterLines());
  pv_datfile file;
  const std::string saved = readAndSave(folder, halvorn_test::parvexDatText(include), file);
  EXPECT_EQ(errorCodes(file), "");
  EXPECT_EQ(saved, halvorn_test::parvexDatText(include));

  const halvorn::pv_databases* databases = file.getDatabases();
  ASSERT_EQ(databases->getNumberOfDatabases(), 4);
  // Databases count from 0, so this is the third one; an inactive database still counts among the
  // four.
  EXPECT_FALSE(databases->getDatabase(2)->isActive());
  EXPECT_EQ(file.getClusterParams()->getParvexNodeScript(), "/usr/local/parvex/node.sh");
  EXPECT_EQ(file.getClusterParams()->getNumberOfSubClusters(), 2);
  EXPECT_EQ(file.getCronOptions()->getNumberOfCronJobs(), 2);
  EXPECT_EQ(file.getWWWOptions()->getNumberOfEntries(), 4);
  EXPECT_NE(file.getTaxonomyRules(1), nullptr);
  EXPECT_TRUE(file.getParseOptions()->getParseRule(6)->isCompiled());
  EXPECT_FALSE(file.getParseOptions()->getParseRule(4)->isCompiled());  // no active database uses it
}

TEST(ParvexDatFile, SavingTwiceGivesTheSameText) {
  TempFolder folder;
  pv_datfile file;
  const std::string first = readAndSave(folder, halvorn_test::parvexDatText(""), file);
  // A fresh object reads the first result, so nothing remembered from the first read can help the
  // second one to match.
  pv_datfile again;
  EXPECT_EQ(readAndSave(folder, first, again), first);
}

// The two texts differ only where reading changes the layout, as in the case with leading blanks;
// elsewhere they are equal.
struct LayoutCase {
  const char* name;
  std::string in;
  std::string out;
};

class ParvexDatLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(ParvexDatLayout, SavesSectionsInTheirPlacesWithTheirBlocks) {
  TempFolder folder;
  pv_datfile file;
  EXPECT_EQ(readAndSave(folder, GetParam().in, file), GetParam().out);
}

// A header must be the whole section name, in any letter case: CronJobs and OptionsFile open
// nothing. The end line is known by its first word, so "END of section" closes a section and keeps
// its wording. A Files section without an end takes the following Cron lines as its own text. A
// repeated Taxonomy_3 is kept as text, so that neither copy is lost on saving.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParvexDatLayout,
    testing::Values(
        // Header and end lines are written back as they were written.
        LayoutCase{"HeaderInCapitalsOpensTheSection", "DATABASES\nend\n", "DATABASES\nend\n"},
        LayoutCase{"WordWithoutItsFinalSIsKeptAsText", "# a\nDatabase\n# b\n", "# a\nDatabase\n# b\n"},
        LayoutCase{"FilesSectionIsKeptInPlace",
                   "# top\nFiles\nModifications ../config/mod_file\nend\nUniGene\nX 1\nend\n# tail\n",
                   "# top\nFiles\nModifications ../config/mod_file\nend\nUniGene\nX 1\nend\n# tail\n"},
        LayoutCase{"SectionsAreWrittenInTheOrderRead",
                   "# 0\nCron\nCronEnable 1\nend\n# 1\nPARSE\nend\n# 2\n",
                   "# 0\nCron\nCronEnable 1\nend\n# 1\nPARSE\nend\n# 2\n"},
        LayoutCase{"ALineThatOnlyBeginsWithASectionNameOpensNoSection",
                   "OptionsFile a\nlevel 3\nend\nCronJobs\nOptions\nend\n",
                   "OptionsFile a\nlevel 3\nend\nCronJobs\nOptions\nend\n"},
        LayoutCase{"LeadingBlanksAreNotKeptTheEndLineAsWrittenIs",
                   "  # indented comment\n\tUniGene\n   A 1\nEND of section\n",
                   "# indented comment\nUniGene\nA 1\nEND of section\n"},
        LayoutCase{"FilesSectionWithoutEndKeepsTheRestAsText",
                   "UniGene\nA 1\nend\nFiles\nX y\nCron\nCronEnable 1\n",
                   "UniGene\nA 1\nend\nFiles\nX y\nCron\nCronEnable 1\n"},
        LayoutCase{"ASecondTaxonomySectionOfANumberIsKeptAsText",
                   "Taxonomy_3\nTitle:a\nend\nTaxonomy_3\nTitle:b\nend\n",
                   "Taxonomy_3\nTitle:a\nend\nTaxonomy_3\nTitle:b\nend\n"}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// Nothing has been read here, and that does not block saving; a read that broke off does.
TEST(ParvexDatFile, DefaultObjectSavesAnEmptyFile) {
  TempFolder folder;
  pv_datfile file;
  file.setFileName(folder.file("empty.dat").c_str());
  EXPECT_TRUE(file.save_file());
  EXPECT_EQ(TempFolder::read(folder.file("empty.dat")), "");
}

// The heading of the status page ends the reading: UniGene before it is kept, and Cron after it is
// never seen.
TEST(ParvexDatFile, StatusPageRecords2307AndKeepsWhatWasRead) {
  TempFolder folder;
  const std::string path = folder.write(
      "status.dat", "UniGene\nA 1\nend\n# dropped\n<BODY><H1>Parvex search status page</H1>\nCron\nCronEnable 1\nend\n");
  pv_datfile file(path.c_str(), 0, nullptr);
  EXPECT_FALSE(file.isValid());
  EXPECT_EQ(file.getLastError(), 2307);
  EXPECT_TRUE(file.getUniGeneOptions()->isSectionAvailable());
  EXPECT_FALSE(file.getCronOptions()->isSectionAvailable());
}

TEST(ParvexDatFile, MissingFileRecords1537) {
  TempFolder folder;
  pv_datfile file(folder.file("absent.dat").c_str(), 0, nullptr);
  EXPECT_FALSE(file.isValid());
  EXPECT_EQ(file.getLastError(), 1537);
}

// The comment line has 1502 characters, which is over the line limit. Reading stops there, inside
// the Cron section, so the CronEnable line after it has no effect while UniGene is complete.
TEST(ParvexDatFile, OverLongLineStopsReadingAndTheFileIsNotSaved) {
  TempFolder folder;
  const std::string text = "UniGene\nA 1\nend\nCron\n# " + std::string(1500, 'x') + "\nCronEnable 1\nend\n";
  const std::string path = folder.write("long.dat", text);
  pv_datfile file(path.c_str(), 0, nullptr);
  EXPECT_FALSE(file.isValid());
  EXPECT_EQ(file.getLastError(), 265);
  EXPECT_FALSE(file.isReadWhole());
  EXPECT_TRUE(file.getUniGeneOptions()->isSectionAvailable());
  EXPECT_FALSE(file.getCronOptions()->isCronEnabled());

  // The object holds only the first part of the file, and writing that out would lose the rest.
  // The refusal has its own error code, and the file on disk must keep its full text.
  EXPECT_FALSE(file.save_file());
  EXPECT_EQ(file.getLastError(), halvorn::PV_ERR_SAVE_NOT_READ_WHOLE);
  EXPECT_EQ(TempFolder::read(path), text);
}

TEST(ParvexDatFile, SaveReplacesTheFileThroughARenameAndLeavesNoTemporary) {
  TempFolder folder;
  const std::string path = folder.write("parvex.dat", "UniGene\nA 1\nend\n");
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  pv_datfile file(path.c_str(), 0, nullptr);
  // The change is made on a copy of the section, which is then handed back to the file object.
  halvorn::pv_unigeneoptions unigene(*file.getUniGeneOptions());
  unigene.setPropValStringByName("A", "2", false);
  file.setUniGeneOptions(&unigene);
  ASSERT_TRUE(file.save_file());
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // A new inode number shows that another file took the name, rather than the old one being
  // rewritten in place. The new file is created while the old one still exists, so the two numbers
  // cannot be equal by chance.
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_EQ(TempFolder::read(path), "UniGene\nA 2\nend\n");
  // Beside the file stands only its permanent lock file.
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    entries.push_back(entry.path().filename().string());
  }
  // directory_iterator gives entries in no fixed order, so they are sorted before the exact
  // comparison. A temporary file left behind would show up as an extra entry.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"parvex.dat", "parvex.dat.lock"}));
}

// Saving does not create missing folders; it returns false and records the error.
TEST(ParvexDatFile, SaveIntoAMissingFolderRecords256) {
  TempFolder folder;
  pv_datfile file;
  file.setFileName(folder.file("no/such/folder/parvex.dat").c_str());
  EXPECT_FALSE(file.save_file());
  EXPECT_EQ(file.getLastError(), 256);
}

TEST(ParvexDatFile, CopyTakesSectionsButNotErrors) {
  TempFolder folder;
  const std::string path = folder.write("p.dat", halvorn_test::parvexDatText("") + "Databases\nX y AA\nend\n");
  pv_datfile file(path.c_str(), 0, nullptr);
  // The short database line is added to cause an error. Without one in the original, the empty
  // error list of the copy would prove nothing.
  ASSERT_NE(file.getErrorHandler()->getNumberOfErrors(), 0);
  pv_datfile copy(file);
  EXPECT_EQ(copy.getErrorHandler()->getNumberOfErrors(), 0);
  EXPECT_EQ(copy.getDatabases()->getNumberOfDatabases(), file.getDatabases()->getNumberOfDatabases());
  EXPECT_NE(copy.getTaxonomyRules(1), nullptr);
  // Different addresses show that the copy has its own taxonomy rules, so changing or deleting a
  // slot in one object leaves the other alone.
  EXPECT_NE(copy.getTaxonomyRules(1), file.getTaxonomyRules(1));
}

// Slot 64 is the last valid one. Passing null empties a slot, and setting slot 65 is ignored.
TEST(ParvexDatFile, TaxonomySlotsAreSetAndDeleted) {
  pv_datfile file;
  EXPECT_EQ(file.getMaxTaxonomyRules(), 64);
  halvorn::pv_taxonomyrules rules;
  rules.setSectionAvailable(true);
  file.setTaxonomyRules(64, &rules);
  ASSERT_NE(file.getTaxonomyRules(64), nullptr);
  file.setTaxonomyRules(64, nullptr);
  EXPECT_EQ(file.getTaxonomyRules(64), nullptr);
  file.setTaxonomyRules(65, &rules);
  EXPECT_EQ(file.getTaxonomyRules(65), nullptr);
}

// The refused section costs one error but does not upset what follows: UniGene is still read.
// Unlike an over-long line, this error does not block saving, and the section is written back in
// full.
TEST(ParvexDatFile, TaxonomyNumberOutOfRangeRecords1551AndKeepsTheSectionAsText) {
  TempFolder folder;
  const std::string path = folder.write("t.dat", "Taxonomy_65\nTitle:x\nend\nUniGene\nend\n");
  pv_datfile file(path.c_str(), 0, nullptr);
  EXPECT_EQ(errorCodes(file), "1551 ");
  EXPECT_TRUE(file.getUniGeneOptions()->isSectionAvailable());
  file.setFileName(folder.file("out.dat").c_str());
  file.save_file();
  EXPECT_EQ(TempFolder::read(folder.file("out.dat")), "Taxonomy_65\nTitle:x\nend\nUniGene\nend\n");
}

// Every placeholder of a line is filled, not only the first of each kind (a line saved with one
// left would name no folder); the web address only when there is one. A folder whose name holds
// the placeholder itself is written as it is.
TEST(ParvexDatFile, ReplaceHashesReplacesEveryPlaceholder) {
  halvorn::pv_unigeneoptions lines;
  lines.appendText("A ###ROOT###/x ###ROOT###/y", false);
  lines.appendText("B ###HOSTNAME###:###URL### ###HOSTNAME###:###URL###", false);
  // With an empty web address ###URL### stays in the line, so the later call that has an address
  // can still fill it.
  EXPECT_TRUE(pv_datfile::replaceHashes(lines, "/srv", "node1", ""));
  EXPECT_EQ(lines.getPropValStringByNumber(0), "/srv/x /srv/y");
  EXPECT_EQ(lines.getPropValStringByNumber(1), "node1:###URL### node1:###URL###");
  EXPECT_TRUE(pv_datfile::replaceHashes(lines, "/srv", "node1", "http://h/parvex"));
  EXPECT_EQ(lines.getPropValStringByNumber(1), "node1:http://h/parvex node1:http://h/parvex");
  std::string value = "###ROOT###/a ###ROOT###/b";
  // The folder name contains the placeholder, so the search has to go on after the inserted text.
  // Searching that text again would find ###ROOT### each time and never finish.
  pv_datfile::fillPlaceholders(value, "/odd###ROOT###", "h", "");
  EXPECT_EQ(value, "/odd###ROOT###/a /odd###ROOT###/b");
}

}  // namespace

namespace {

// Runs in `folder`/run, beside `folder`/config, and goes back to the previous folder after.
class NodeRole : public testing::Test {
 protected:
  // The role file is found relative to the working folder, as ../config/iam.dat, so the test has
  // to run in a folder beside config. Both folders must exist before the switch.
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::create_directories(folder_.file("run"));
    std::filesystem::create_directories(folder_.file("config"));
    std::filesystem::current_path(folder_.file("run"));
  }
  // The working folder belongs to the whole process, so later tests would otherwise start in this
  // one. TearDown runs before folder_ is destroyed.
  void TearDown() override { std::filesystem::current_path(previous_); }

  // A null role writes no role file but does not remove one left by an earlier call in the same
  // test. The result is the control file held in memory after reading.
  std::string read(bool enabled, const char* role) {
    if (role != nullptr) folder_.write("config/iam.dat", role);
    const std::string text = std::string("Cluster\nEnabled ") + (enabled ? "1" : "0") +
                             "\nend\nOptions\nParvexControlFile ../data/own.control\n"
                             "ParvexNodeControlFile ../data/node.control\nend\n";
    pv_datfile file(folder_.write("parvex.dat", text).c_str(), 0, nullptr);
    const std::string value = file.getParvexOptions()->getParvexControlFile();
    file.setFileName(folder_.file("saved.dat").c_str());
    file.save_file();
    // The saved text must still name own.control, even when the node's control file has taken its
    // place in memory.
    EXPECT_EQ(TempFolder::read(folder_.file("saved.dat")), text);
    return value;
  }

  TempFolder folder_;
  std::filesystem::path previous_;
};

// Role 0 in an enabled cluster means a node, so ParvexNodeControlFile replaces the value of
// ParvexControlFile.
TEST_F(NodeRole, NodeTakesTheNodeControlFileInMemoryOnly) {
  EXPECT_EQ(read(true, "0\n"), "../data/node.control");
}

TEST_F(NodeRole, MasterKeepsItsControlFile) { EXPECT_EQ(read(true, "1\n"), "../data/own.control"); }

TEST_F(NodeRole, WithoutRoleFileOrClusterModeTheFileValueStays) {
  // This call has to come first, since the next ones leave an iam.dat behind. After it come a node
  // role with cluster mode off, and a role that is neither 0 nor 1; the value from the file stays
  // in both.
  EXPECT_EQ(read(true, nullptr), "../data/own.control");
  EXPECT_EQ(read(false, "0"), "../data/own.control");
  EXPECT_EQ(read(true, "x"), "../data/own.control");
}

}  // namespace
