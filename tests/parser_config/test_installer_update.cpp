// The installer's update of the main configuration file: a fresh installation from the
// template, an update of an existing file under each flag, placeholders, threads and cluster.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../parser/temp_folder.h"
#include "config/pv_datfile.h"
#include "config/pv_databases.h"
#include "core/pv_config_file_errors.h"
#include "core/pv_errs.h"
#include "config/pv_installer_update.h"

using halvorn::pv_datfile;
using halvorn::pv_errs;
using halvorn::pv_installer_update;
using halvorn_test::TempFolder;

namespace {

// A machine with a known name and processor layout.
class TestInstaller : public pv_installer_update {
 public:
  // The processor count goes to the base class and the other two values feed the overrides below,
  // so the results do not depend on the machine the tests run on.
  TestInstaller(int processors, int logicalPerPhysical, std::string host = "testhost")
      : pv_installer_update(processors), logical_(logicalPerPhysical), host_(std::move(host)) {}

 protected:
  // Fills the host placeholder of the template; an empty name makes the update stop with 6158.
  std::string hostName() const override { return host_; }
  // Multiplies the threads: 2 processors with 2 each give 4. With 0 the layout counts as unknown,
  // the threads equal the processors and message 6145 takes the place of 6144.
  int logicalProcessorsPerPhysical() const override { return logical_; }

 private:
  int logical_;
  std::string host_;
};

// The numbers here are chosen to work against the existing file below. SwissProt uses parse rules
// 5 and 6, rule 6 differs from the existing one, and rule 9 is new. The cluster's node folder
// stands in a comment, and ParvexMessage holds the address placeholder twice. Changing a rule
// number or an option changes the message lists expected in several tests.
const char* const kTemplate =
    "# Parvex configuration template\n"
    "Databases\n"
    "SwissProt\t###ROOT###/sequence/SwissProt/SwissProt_*.fasta\tAA\t1234\t1\t1\t1\t1\t0\t0\t5\t6\t-1\t0\n"
    "EST_human\t###ROOT###/sequence/EST_human/EST_human_*.fasta\tNA\t1234\t1\t1\t1\t1\t0\t0\t1\t1\t-1\t0\n"
    "end\n"
    "PARSE\n"
    "RULE_1\t\">\\([^ ]*\\)\"\n"
    "RULE_5\t\">sp|\\([^|]*\\)\"\n"
    "RULE_6\t\">[^ ]* \\(.*\\)\"\n"
    "RULE_9\t\"^\\(.*\\)$\"\n"
    "end\n"
    "WWW\n"
    "SwissProt_SEQ\t\"5\"\t\"###HOSTNAME###\"\t\"80\"\t\"/cgi/getseq.pl\"\n"
    "SwissProt_REP\t\"5\"\t\"www.uniprot.org\"\t\"80\"\t\"/uniprot/#ACCESSION#\"\n"
    "end\n"
    "Taxonomy_10\n"
    "Enabled\t1\n"
    "Identifier\tEST human\n"
    "TaxID\t9606\n"
    "end\n"
    "Taxonomy_11\n"
    "Enabled\t1\n"
    "TaxID\t10090\n"
    "end\n"
    "Cluster\n"
    "Enabled 0\n"
    "MasterComputerName ###HOSTNAME###\n"
    "SubClusterSet 0 ###THREADS###\n"
    "# DefaultNodeHomeDirFromMaster C:/ParvexNode\n"
    "end\n"
    "UniGene\n"
    "Hs ###ROOT###/unigene/Hs.seq.uniq\n"
    "end\n"
    "Options\n"
    "InterFileBasePath ###ROOT###/data\n"
    "ResultsFullURL ###URL###/cgi/master_results.pl\n"
    "ErrorLogFile ../logs/errorlog.txt\n"
    "ReportNumberChoices 5,10,20\n"
    "NewOption 7\n"
    "ParvexMessage ###URL### and ###URL###\n"
    "end\n"
    "Cron\n"
    "CronEnable 0\n"
    "0 4 * * * ###ROOT###/bin/cleanup.pl\n"
    "end\n";

// The counterpart to the template: SwissProt uses rules 3 and 6, number 2 is free, and rule 5 has
// the same text as in the template. EST_mouse is unknown to the template and still has a
// placeholder in its path. The Cluster section has no SubClusterSet, which one test relies on.
const char* const kExisting =
    "# Our server\n"
    "Databases\n"
    "SwissProt\t/data/sequence/SwissProt/SwissProt_*.fasta\tAA\t1234\t1\t1\t1\t4\t0\t0\t3\t6\t-1\t0\n"
    "EST_human\t/data/sequence/EST_human/EST_human_*.fasta\tNA\t1234\t1\t1\t1\t4\t0\t0\t1\t1\t-1\t0\n"
    "EST_mouse\t###ROOT###/sequence/EST_mouse/EST_mouse_*.fasta\tNA\t1234\t1\t1\t1\t4\t0\t0\t1\t1\t-1\t0\n"
    "end\n"
    "PARSE\n"
    "RULE_1\t\">\\([^ ]*\\)\"\n"
    "RULE_3\t\">\\([A-Z0-9]*\\)\"\n"
    "RULE_5\t\">sp|\\([^|]*\\)\"\n"
    "RULE_6\t\">\\(.*\\)\"\n"
    "end\n"
    "WWW\n"
    "end\n"
    "Cluster\n"
    "Enabled 0\n"
    "end\n"
    "Options\n"
    "ErrorLogFile ../logs/ourerrors.txt\n"
    "ReportNumberChoices AUTO,5\n"
    "end\n";

// Keeps the order of the messages, so comparing the whole list also checks the order in which the
// update takes its steps.
std::vector<int> codes(const pv_errs& errs) {
  std::vector<int> list;
  for (int i = 1; i <= errs.getNumberOfErrors(); ++i) list.push_back(errs.getErrorNumber(i));
  return list;
}

// For tests where only the presence of one code matters and the rest of the list may change.
bool contains(const std::vector<int>& list, int code) {
  for (int value : list) {
    if (value == code) return true;
  }
  return false;
}

const halvorn::pv_databaseoptions* database(const pv_datfile& file, const char* name) {
  const int index = file.getDatabases()->findDatabase(name, true);
  // A negative index means the name was not found; the null result lets a test check for a missing
  // database.
  return index < 0 ? nullptr : file.getDatabases()->getDatabase(index);
}

// The folder must stay the first member. Members are initialised in the order they are declared,
// and the two paths below are made by writing into that folder.
struct Fixture {
  TempFolder folder;
  std::string templ = folder.write("not.parvex.dat", kTemplate);
  std::string existing = folder.write("parvex.dat", kExisting);
};

}  // namespace

TEST(InstallerUpdate, FreshInstallationIsTheTemplateFilledIn) {
  Fixture f;
  pv_datfile target;
  pv_errs errs;
  // Without this level the informational messages are not kept. The test without an address leaves
  // it out and sees 6145 alone.
  errs.setLoggingLevel(pv_errs::sev_info);
  // The folders are given with backslashes and trailing separators on purpose: the results must
  // have forward slashes and no doubled ones, as in "C:/Parvex/data".
  ASSERT_TRUE(TestInstaller(2, 2).run(target, errs, f.templ.c_str(), "", "C:\\Parvex\\", "http://search.example/",
                                      "D:\\sequence\\", false, 1, nullptr, nullptr, 0));
  // Stops here if nothing was reported, as the next check reads the first message.
  ASSERT_GT(errs.getNumberOfErrors(), 0);
  EXPECT_EQ(errs.getErrorNumber(1), 6147);
  // The third message carries the thread count, 2 processors times 2 logical ones, which is 4.
  EXPECT_EQ(codes(errs), (std::vector<int>{6147, 6144, 6146}));
  EXPECT_EQ(errs.getErrorString(3), "Setting number of threads to 4");

  const auto* swissProt = database(target, "SwissProt");
  ASSERT_NE(swissProt, nullptr);
  // The update leaves SwissProt switched off, while EST_human from the same template stays active.
  EXPECT_FALSE(swissProt->isActive());
  // In a database path the root placeholder together with "/sequence" gives way to the sequence
  // folder. The root folder C:/Parvex does not appear here, though it does in the UniGene path.
  EXPECT_EQ(swissProt->getPath(), "D:/sequence/SwissProt/SwissProt_*.fasta");
  EXPECT_EQ(swissProt->getNumberOfThreads(), 4);
  EXPECT_TRUE(database(target, "EST_human")->isActive());
  EXPECT_EQ(target.getParvexOptions()->getPropValStringByName("InterFileBasePath"), "C:/Parvex/data");
  EXPECT_EQ(target.getParvexOptions()->getPropValStringByName("ResultsFullURL"),
            "http://search.example/cgi/master_results.pl");
  // The placeholder occurs twice in this line, so replacing the first one alone would fail here.
  EXPECT_EQ(target.getParvexOptions()->getPropValStringByName("ParvexMessage"),
            "http://search.example and http://search.example");
  EXPECT_EQ(target.getClusterParams()->getPropValStringByName("MasterComputerName"), "testhost");
  EXPECT_EQ(target.getUniGeneOptions()->getPropValStringByName("Hs"), "C:/Parvex/unigene/Hs.seq.uniq");
  // Searched and not compared as a whole, because the value holds several quoted fields and the
  // host is only one of them.
  EXPECT_NE(target.getWWWOptions()->getPropValStringByName("SwissProt_SEQ").find("testhost"), std::string::npos);
  EXPECT_NE(target.getTaxonomyRules(10), nullptr);

  // The template itself is never the file that a save would replace.
  EXPECT_EQ(target.getFileName(), "");
  // After a fresh installation the target has no file name, so one has to be set before save_file
  // can write anywhere.
  target.setFileName(f.folder.file("new.parvex.dat").c_str());
  ASSERT_TRUE(target.save_file());
  pv_datfile reread(f.folder.file("new.parvex.dat").c_str(), 0, nullptr);
  EXPECT_TRUE(reread.isValid()) << reread.getLastErrorString();
  // The inactive state has to survive saving and reading, not just exist in memory.
  EXPECT_FALSE(database(reread, "SwissProt")->isActive());
  EXPECT_EQ(TempFolder::read(f.templ), kTemplate);
}

TEST(InstallerUpdate, UrlPlaceholderStaysWithoutUrl) {
  Fixture f;
  pv_datfile target;
  pv_errs errs;
  // A null existing file means a fresh installation, just as an empty string does in other tests.
  ASSERT_TRUE(TestInstaller(1, 0).run(target, errs, f.templ.c_str(), nullptr, "/opt/parvex", "", "/seq", false, 0,
                                      "", "", 0));
  // With an empty address there is nothing to fill in, so the placeholder stays visible in the
  // value while the rest of the update succeeds.
  EXPECT_EQ(target.getParvexOptions()->getPropValStringByName("ResultsFullURL"), "###URL###/cgi/master_results.pl");
  EXPECT_EQ(codes(errs), (std::vector<int>{6145}));
  EXPECT_EQ(database(target, "EST_human")->getNumberOfThreads(), 1);
}

TEST(InstallerUpdate, SwissProtEntryIsPointedAtTheTemplateRules) {
  Fixture f;
  pv_datfile target;
  pv_errs errs;
  errs.setLoggingLevel(pv_errs::sev_info);
  ASSERT_TRUE(TestInstaller(1, 0).run(target, errs, f.templ.c_str(), f.existing.c_str(), "/opt/parvex", "", "/seq",
                                      false, 0, nullptr, nullptr, pv_installer_update::UPD_SWISSPROT));
  const std::vector<int> list = codes(errs);
  // The existing rule 5 has the template's text, so the accession index moves from 3 to 5 without
  // adding anything. The template's rule 6 has no equal in the file and number 6 is taken, so it
  // goes to the first free number, 2, and the description index follows it. That makes two 6160
  // messages and one 6153.
  EXPECT_EQ(list, (std::vector<int>{6147, 6148, 6145, 6146, 6160, 6160, 6153}));
  EXPECT_EQ(errs.getErrorString(5), "Changed accession parse rule from rule 3 to 5");
  EXPECT_EQ(errs.getErrorString(6), "Changed description parse rule from rule 6 to 2");
  EXPECT_EQ(errs.getErrorString(7), "Added parse rule number 2");
  const auto* swissProt = database(target, "SwissProt");
  ASSERT_NE(swissProt, nullptr);
  EXPECT_FALSE(swissProt->isActive());
  EXPECT_EQ(swissProt->getAccessionParseRuleIndex(), 5);
  EXPECT_EQ(swissProt->getDescriptionParseRuleIndex(), 2);
  // The parsed rule comes without quotes, while the section's own line keeps them; both have to be
  // updated or the saved file would differ from what is in memory.
  EXPECT_EQ(target.getParseOptions()->getParseRule(2)->getRuleStr(), ">[^ ]* \\(.*\\)");
  EXPECT_EQ(target.getParseOptions()->getPropValStringByName("RULE_2"), "\">[^ ]* \\(.*\\)\"");
  // The existing file's own values stay; only the placeholders of its paths change.
  EXPECT_EQ(target.getParvexOptions()->getErrorLogFile(), "../logs/ourerrors.txt");
  // EST_mouse is not in the template, yet its placeholder is filled and its thread count goes from
  // 4 to the 1 of this machine.
  EXPECT_EQ(database(target, "EST_mouse")->getPath(), "/seq/EST_mouse/EST_mouse_*.fasta");
  EXPECT_EQ(database(target, "EST_mouse")->getNumberOfThreads(), 1);
  EXPECT_TRUE(database(target, "EST_mouse")->isActive());
}

TEST(InstallerUpdate, MissingSwissProtIsAddedWithItsWebLines) {
  Fixture f;
  // A file with no SwissProt database but with a SwissProt_REP line of its own, which tells an
  // added web line from a kept one.
  const std::string existing = f.folder.write("other.dat",
                                              "Databases\n"
                                              "EST_human\t/d/e.fasta\tNA\t1234\t1\t1\t1\t4\t0\t0\t1\t1\t-1\t0\n"
                                              "end\n"
                                              "PARSE\n"
                                              "RULE_1\t\">\\([^ ]*\\)\"\n"
                                              "end\n"
                                              "WWW\n"
                                              "SwissProt_REP\t\"1\"\t\"ours\"\t\"80\"\t\"/rep\"\n"
                                              "end\n");
  pv_datfile target;
  pv_errs errs;
  errs.setLoggingLevel(pv_errs::sev_info);
  ASSERT_TRUE(TestInstaller(1, 0).run(target, errs, f.templ.c_str(), existing.c_str(), "/opt/parvex", "", "/seq",
                                      false, 0, nullptr, nullptr, pv_installer_update::UPD_SWISSPROT));
  EXPECT_TRUE(contains(codes(errs), 6150));
  const auto* swissProt = database(target, "SwissProt");
  ASSERT_NE(swissProt, nullptr);
  EXPECT_FALSE(swissProt->isActive());
  EXPECT_EQ(swissProt->getPath(), "/seq/SwissProt/SwissProt_*.fasta");
  const auto* www = target.getWWWOptions();
  EXPECT_NE(www->getPropValStringByName("SwissProt_SEQ").find("testhost"), std::string::npos);
  // The template has a tab after this key. The blank shows that the line was added with a
  // delimiter of its own and not copied as it stood.
  EXPECT_EQ(www->getDelimiterByNumber(www->findProperty("SwissProt_SEQ", 0)), " ");
  // An existing web line wins over the template's, even though the database itself had to be
  // added.
  EXPECT_NE(www->getPropValStringByName("SwissProt_REP").find("ours"), std::string::npos);
}

TEST(InstallerUpdate, TaxonomySectionsRulesAndEstDatabases) {
  Fixture f;
  pv_datfile target;
  pv_errs errs;
  errs.setLoggingLevel(pv_errs::sev_info);
  // The flags are bits and can be joined; each switches on one part of the update.
  const uint32_t flags = pv_installer_update::UPD_TAXONOMY_SECTIONS | pv_installer_update::UPD_PARSE_RULES |
                         pv_installer_update::UPD_EST_TAXONOMY;
  ASSERT_TRUE(TestInstaller(1, 0).run(target, errs, f.templ.c_str(), f.existing.c_str(), "/opt/parvex", "", "/seq",
                                      false, 0, nullptr, nullptr, flags));
  // After the four opening messages come two 6149 for taxonomy sections 10 and 11, one 6153 for
  // the parse rule, and two 6152 for the EST databases. Of the template's rules 1, 5, 6 and 9 only
  // 9 is missing from the file, hence the single rule message.
  EXPECT_EQ(codes(errs), (std::vector<int>{6147, 6148, 6145, 6146, 6149, 6149, 6153, 6152, 6152}));
  EXPECT_EQ(errs.getErrorString(7), "Added parse rule number 9");
  EXPECT_EQ(errs.getErrorString(8), "Changed taxonomy entry for EST_human");
  EXPECT_NE(target.getTaxonomyRules(10), nullptr);
  EXPECT_NE(target.getTaxonomyRules(11), nullptr);
  EXPECT_EQ(database(target, "EST_human")->getTaxonomyParseRuleIndex(), 10);
  // Section 11 has no Identifier line and is still the one that EST_mouse gets.
  EXPECT_EQ(database(target, "EST_mouse")->getTaxonomyParseRuleIndex(), 11);
  EXPECT_EQ(target.getParseOptions()->getParseRule(3)->getRuleStr(), ">\\([A-Z0-9]*\\)");
  // Rule 6 differs between the files and the existing text stays: this flag adds missing numbers
  // and does not replace those in use.
  EXPECT_EQ(target.getParseOptions()->getParseRule(6)->getRuleStr(), ">\\(.*\\)");
}

TEST(InstallerUpdate, OptionsFlagsAndGroups) {
  Fixture f;
  pv_datfile target;
  pv_errs errs;
  errs.setLoggingLevel(pv_errs::sev_info);
  const uint32_t flags = pv_installer_update::UPD_OPTIONS_LINES | pv_installer_update::UPD_REPORT_AUTO |
                         pv_installer_update::UPD_FORK_APACHE;
  // The argument after the cluster switch is the web server type. With 0 the fork setting is made;
  // the next test passes 2 with the same flag and the setting stays off.
  ASSERT_TRUE(TestInstaller(1, 0).run(target, errs, f.templ.c_str(), f.existing.c_str(), "/opt/parvex",
                                      "http://h", "/seq", false, 0, "Web Users", "Admins", flags));
  const auto* options = target.getParvexOptions();
  EXPECT_TRUE(options->isForkForUnixApache());
  EXPECT_EQ(options->getNTIUserGroup(), "Web Users");
  EXPECT_EQ(options->getNTMonitorGroup(), "Admins");
  EXPECT_EQ(options->getResultsFullURL(), "http://h/cgi/master_results.pl");
  EXPECT_EQ(options->getPropValStringByName("NewOption"), "7");
  // A line the template adds is filled in like the lines the file had.
  EXPECT_EQ(options->getPropValStringByName("InterFileBasePath"), "/opt/parvex/data");
  EXPECT_EQ(options->getPropValStringByName("ErrorLogFile"), "../logs/ourerrors.txt");
  // The value already begins with AUTO, so the flag changes nothing and no message is given for
  // it.
  EXPECT_EQ(options->getPropValStringByName("ReportNumberChoices"), "AUTO,5");
  const std::vector<int> list = codes(errs);
  // The three 6156 belong to the fork setting and the two groups; the three 6155 are for lines
  // taken over from the template. They come after the settings, so the order of the list matters.
  EXPECT_EQ(list, (std::vector<int>{6147, 6148, 6145, 6146, 6156, 6156, 6156, 6155, 6155, 6155}));
  EXPECT_EQ(errs.getErrorString(5), "Set the value of ForkForUnixApache to 1 in the options section of parvex.dat");
}

TEST(InstallerUpdate, ReportNumberChoicesGetAutoFirst) {
  Fixture f;
  pv_datfile target;
  pv_errs errs;
  errs.setLoggingLevel(pv_errs::sev_info);
  ASSERT_TRUE(TestInstaller(1, 0).run(target, errs, f.templ.c_str(), "", "/r", "", "/s", false, 2, nullptr, nullptr,
                                      pv_installer_update::UPD_REPORT_AUTO | pv_installer_update::UPD_FORK_APACHE));
  // AUTO goes to the front and the choices that were there keep their order.
  EXPECT_EQ(target.getParvexOptions()->getPropValStringByName("ReportNumberChoices"), "AUTO,5,10,20");
  EXPECT_FALSE(target.getParvexOptions()->isForkForUnixApache());
  // Being the last message, it also shows that nothing was reported for the fork setting after it.
  EXPECT_EQ(errs.getLastErrorString(),
            "Set the value of ReportNumberChoices to AUTO,5,10,20 in the options section of parvex.dat");
}

TEST(InstallerUpdate, ClusterConfiguration) {
  Fixture f;
  pv_datfile target;
  pv_errs errs;
  errs.setLoggingLevel(pv_errs::sev_info);
  // Both the cluster argument and the cluster flag are given here, with 4 processors of 2 logical
  // ones each.
  ASSERT_TRUE(TestInstaller(4, 2).run(target, errs, f.templ.c_str(), "", "/r", "", "/s", true, 0, nullptr, nullptr,
                                      pv_installer_update::UPD_CLUSTER));
  const auto* cluster = target.getClusterParams();
  EXPECT_TRUE(cluster->isEnabled());
  // The threads placeholder takes the 4 processors and not the 8 logical ones, unlike the thread
  // count of a database outside a cluster.
  EXPECT_EQ(cluster->getPropValStringByName("SubClusterSet"), "0 4");
  EXPECT_EQ(cluster->getDefaultNodeOS(), halvorn::OS_WINDOWS_NT);
  EXPECT_EQ(cluster->getDefaultNodeHomeDir(), "C:/ParvexNode");
  // In the template this line is commented out; the update turns it into a real one.
  EXPECT_EQ(cluster->getPropValStringByName("DefaultNodeHomeDirFromMaster"), "C:/ParvexNode");
  // With the cluster on, every database goes down to one thread, whatever the processor layout.
  for (int i = 0; i < target.getDatabases()->getNumberOfDatabases(); ++i)
    EXPECT_EQ(target.getDatabases()->getDatabase(i)->getNumberOfThreads(), 1);
  const std::vector<int> list = codes(errs);
  EXPECT_EQ(list, (std::vector<int>{6147, 6144, 6146, 6157, 6157, 6157, 6157}));
  EXPECT_EQ(errs.getErrorString(3), "Setting number of threads to 1");
}

TEST(InstallerUpdate, ClusterWithoutSubClusterSetFails) {
  Fixture f;
  pv_datfile target;
  pv_errs errs;
  errs.setLoggingLevel(pv_errs::sev_info);
  // The existing Cluster section has only its Enabled line, so there is no SubClusterSet to work
  // with. The update fails with 6159, and the section must not be left enabled.
  EXPECT_FALSE(TestInstaller(1, 0).run(target, errs, f.templ.c_str(), f.existing.c_str(), "/r", "", "/s", true, 0,
                                       nullptr, nullptr, pv_installer_update::UPD_CLUSTER));
  EXPECT_EQ(errs.getLastError(), 6159);
  EXPECT_FALSE(target.getClusterParams()->isEnabled());
}

TEST(InstallerUpdate, StopsWhenSomethingCannotBeHad) {
  Fixture f;
  {
    pv_datfile target;
    pv_errs errs;
    // The empty third argument replaces the default host name. Nothing but 6158 is in the list.
    EXPECT_FALSE(TestInstaller(1, 0, "").run(target, errs, f.templ.c_str(), "", "/r", "", "/s", false, 0, nullptr,
                                             nullptr, 0));
    EXPECT_EQ(codes(errs), std::vector<int>{6158});
  }
  {
    pv_datfile target;
    pv_errs errs;
    // file() only makes up a path in the folder; nothing is written there, so opening it has to
    // fail.
    const std::string missing = f.folder.file("missing.dat");
    EXPECT_FALSE(TestInstaller(1, 0).run(target, errs, missing.c_str(), "", "/r", "", "/s", false, 0, nullptr,
                                         nullptr, 0));
    EXPECT_EQ(errs.getLastError(), 1537);
  }
  {
    pv_datfile target;
    pv_errs errs;
    const std::string missing = f.folder.file("missing.dat");
    // A named file that does not exist is an error with the same code as a missing template. It is
    // not taken for a fresh installation, which only a null or empty name asks for.
    EXPECT_FALSE(TestInstaller(1, 0).run(target, errs, f.templ.c_str(), missing.c_str(), "/r", "", "/s", false, 0,
                                         nullptr, nullptr, 0));
    EXPECT_EQ(errs.getLastError(), 1537);
    EXPECT_FALSE(errs.isValid());
  }
}

TEST(InstallerUpdate, RepeatedMessagesStaySeparate) {
  Fixture f;
  pv_datfile target;
  pv_errs errs;
  errs.setLoggingLevel(pv_errs::sev_info);
  ASSERT_TRUE(TestInstaller(1, 0).run(target, errs, f.templ.c_str(), f.existing.c_str(), "/r", "", "/s", false, 0,
                                      nullptr, nullptr, pv_installer_update::UPD_OPTIONS_LINES));
  // Other tests count equal codes one by one, such as three 6155 in a row. If the update let
  // repeats be combined, those lists would shrink.
  EXPECT_FALSE(errs.getCombineRepeats());
  EXPECT_EQ(errs.getErrorRepeats(-1), 0);
}

TEST(InstallerUpdate, FileObjectMemberRunsTheSameUpdate) {
  Fixture f;
  pv_datfile viaClass;
  pv_errs classErrs;
  // No processor count is given here, so no fixed thread number can be expected; the class and the
  // member are compared with each other instead.
  ASSERT_TRUE(pv_installer_update().run(viaClass, classErrs, f.templ.c_str(), nullptr, "/opt/parvex", "", "/seq",
                                        false, 0, "", "", 0));
  pv_datfile viaMember;
  pv_errs memberErrs;
  ASSERT_TRUE(viaMember.updateForInstaller(&memberErrs, f.templ.c_str(), nullptr, "/opt/parvex", "", "/seq", false,
                                           pv_datfile::WST_APACHE, "", "", 0));
  EXPECT_EQ(codes(memberErrs), codes(classErrs));
  EXPECT_EQ(database(viaMember, "EST_human")->getNumberOfThreads(),
            database(viaClass, "EST_human")->getNumberOfThreads());
  // Without an error handler the member refuses to run, even though the object has just been
  // updated with the same arguments.
  EXPECT_FALSE(viaMember.updateForInstaller(nullptr, f.templ.c_str(), nullptr, "/opt/parvex", "", "/seq", false,
                                            pv_datfile::WST_APACHE, "", "", 0));
}

namespace {

// A processor list of `packages` packages of `perPackage` logical processors each, in the
// form of /proc/cpuinfo; `named` false leaves out "physical id" and "siblings".
std::string cpuInfo(int packages, int perPackage, bool named, bool siblings = true) {
  std::string text;
  for (int package = 0; package < packages; ++package) {
    for (int i = 0; i < perPackage; ++i) {
      // Processor numbers run on across packages: in package 1 of 4 per package, the third entry
      // is 1 * 4 + 2 = 6.
      text += "processor\t: " + std::to_string(package * perPackage + i) + "\nmodel name\t: Test CPU\n";
      if (named) text += "physical id\t: " + std::to_string(package) + "\n";
      // Siblings are written only along with the package number, so leaving out the packages
      // leaves out both.
      if (named && siblings) text += "siblings\t: " + std::to_string(perPackage) + "\n";
      // The blank line closes the record of one processor, as in the real list.
      text += "\n";
    }
  }
  return text;
}

// Points the library's processor list at `path` while it lives.
class CpuInfoOverride {
 public:
  // setenv copies the text, so the path may be a temporary string. The 1 lets it replace a value
  // that is already set.
  explicit CpuInfoOverride(const std::string& path) { ::setenv("HALVORN_CPUINFO", path.c_str(), 1); }
  ~CpuInfoOverride() { ::unsetenv("HALVORN_CPUINFO"); }
  // Copying is ruled out because the first copy to be destroyed would remove the variable while
  // the other one still counts on it.
  CpuInfoOverride(const CpuInfoOverride&) = delete;
  CpuInfoOverride& operator=(const CpuInfoOverride&) = delete;
};

}  // namespace

TEST(InstallerUpdate, ProcessorLayoutFromTheProcessorList) {
  // Expected layout of each list. Without siblings the processors of a package are counted: 3
  // packages of 2 give 3 and 2. Without package numbers each processor counts as a package and the
  // logical number is 0, for unknown, so 6 processors give 6 and 0. An empty list gives 0 and 0. A
  // siblings value of 99999999 is not believed, and the one processor counted gives 1.
  struct Case {
    const char* name;
    std::string text;
    int packages;
    int logical;
  } cases[] = {
      {"two packages of four with siblings", cpuInfo(2, 4, true), 2, 4},
      {"one package of eight without siblings", cpuInfo(1, 8, true, false), 1, 8},
      {"three packages without siblings", cpuInfo(3, 2, true, false), 3, 2},
      {"no packages named", cpuInfo(1, 6, false), 6, 0},
      {"empty list", "", 0, 0},
      {"absurd siblings", "processor : 0\nphysical id : 0\nsiblings : 99999999\n", 1, 1},
  };
  for (const Case& c : cases) {
    // The layout is read from any stream, so these cases need neither a file nor the environment
    // variable.
    std::istringstream in(c.text);
    const pv_installer_update::ProcessorLayout layout = pv_installer_update::readProcessorLayout(in);
    EXPECT_EQ(layout.packages, c.packages) << c.name;
    EXPECT_EQ(layout.logicalPerPackage, c.logical) << c.name;
  }
}

TEST(InstallerUpdate, FileObjectMemberTakesTheProcessorsOfTheMachine) {
  // Expected results for two machines. Two packages of eight give 2 * 8 = 16 threads and message
  // 6144, and the cluster line takes the 2 packages. Four processors without package numbers give
  // 4 threads and message 6145, and the cluster line takes 4.
  struct Machine {
    const char* name;
    std::string cpuinfo;
    int threads;                // of each database without the cluster
    std::vector<int> messages;  // up to the thread count
    const char* subClusterSet;  // with the cluster flag
  } machines[] = {
      {"two packages of eight", cpuInfo(2, 8, true), 16, {6147, 6144, 6146}, "0 2"},
      {"four processors, packages unnamed", cpuInfo(1, 4, false), 4, {6147, 6145, 6146}, "0 4"},
  };
  for (const Machine& m : machines) {
    SCOPED_TRACE(m.name);
    Fixture f;
    // Has to exist before the first update call and lasts to the end of this round, so both
    // updates below see the same machine.
    CpuInfoOverride machine(f.folder.write("cpuinfo", m.cpuinfo));
    pv_datfile plain;
    pv_errs errs;
    errs.setLoggingLevel(pv_errs::sev_info);
    ASSERT_TRUE(plain.updateForInstaller(&errs, f.templ.c_str(), nullptr, "/opt/parvex", "", "/seq", false,
                                         pv_datfile::WST_APACHE, "", "", 0));
    EXPECT_EQ(codes(errs), m.messages);
    EXPECT_EQ(database(plain, "EST_human")->getNumberOfThreads(), m.threads);

    // A new target, because the first one has already been filled from the template without the
    // cluster.
    pv_datfile clustered;
    pv_errs clusterErrs;
    ASSERT_TRUE(clustered.updateForInstaller(&clusterErrs, f.templ.c_str(), nullptr, "/opt/parvex", "", "/seq", true,
                                             pv_datfile::WST_APACHE, "", "", pv_installer_update::UPD_CLUSTER));
    EXPECT_EQ(clustered.getClusterParams()->getPropValStringByName("SubClusterSet"), m.subClusterSet);
    EXPECT_EQ(database(clustered, "EST_human")->getNumberOfThreads(), 1);
  }
}

// A second taxonomy section of a number in the existing file, kept as it stood, never takes
// over from the first one through the update and its save.
TEST(InstallerUpdate, ASecondTaxonomySectionOfTheExistingFileDoesNotTakeOver) {
  Fixture f;
  const std::string existing = f.folder.write(
      "twice.parvex.dat", std::string("Taxonomy_3\nTitle:FIRST\nend\nTaxonomy_3\nTitle:SECOND\nend\n") + kExisting);
  pv_datfile target;
  pv_errs errs;
  ASSERT_TRUE(TestInstaller(1, 0).run(target, errs, f.templ.c_str(), existing.c_str(), "/opt/parvex", "", "/seq",
                                      false, 0, nullptr, nullptr, 0));
  auto titleOf = [](const pv_datfile& file) {
    const halvorn::pv_taxonomyrules* rules = file.getTaxonomyRules(3);
    // Both branches return a std::string; "(none)" keeps a missing section apart from one whose
    // title is empty.
    return rules == nullptr ? std::string("(none)") : rules->getPropValStringByName("Title");
  };
  const std::string updated = titleOf(target);
  EXPECT_EQ(updated, "FIRST");
  // Saved under another name, because after an update the target would otherwise write over the
  // existing file.
  target.setFileName(f.folder.file("updated.dat").c_str());
  ASSERT_TRUE(target.save_file());
  const std::string first = TempFolder::read(f.folder.file("updated.dat"));
  pv_datfile reread(f.folder.file("updated.dat").c_str(), 0, nullptr);
  // The second section is still in the saved text, so the next read could pick the wrong one; the
  // title has to be the same as before the save.
  EXPECT_EQ(titleOf(reread), updated);
  ASSERT_TRUE(reread.save_file());
  // Saving what was read back must give the same bytes, so the two sections neither change places
  // nor multiply.
  EXPECT_EQ(TempFolder::read(f.folder.file("updated.dat")), first);
}

// A folder or address that the file can hold only cut (a blank, tab or line break ends a
// database path and the Options file names there) is refused with the reason before anything
// is read or changed: the object holds nothing a caller could save.
TEST(InstallerUpdate, FoldersTheFileCannotHoldAreRefusedBeforeAnythingChanges) {
  struct Case {
    const char* name;
    const char* root;
    const char* url;
    const char* sequence;
  };
  // The folder with the line break is the worst of these: written as it stands, its "end" would
  // close the Databases section and its last line would open another one.
  const Case cases[] = {
      {"sequence folder with a blank", "/opt/parvex", "http://search.example", "/srv/my data/sequence"},
      {"sequence folder with a tab", "/opt/parvex", "http://search.example", "/srv/my\tdata"},
      {"sequence folder with a line break", "/opt/parvex", "http://search.example", "/srv/x\nend\nOptions"},
      {"root folder with a blank", "/opt/my parvex", "http://search.example", "/srv/sequence"},
      {"address with a blank", "/opt/parvex", "http://search.example/my results", "/srv/sequence"},
  };
  for (const Case& c : cases) {
    // Each folder is tried on both ways through the update, the fresh installation and the
    // existing file, since both would write it.
    for (const bool fresh : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (fresh ? ", fresh" : ", update"));
      Fixture f;
      pv_datfile target;
      pv_errs errs;
      // The flags 0xff ask for many parts of the update at once, and still none of them may begin.
      EXPECT_FALSE(TestInstaller(1, 1).run(target, errs, f.templ.c_str(), fresh ? "" : f.existing.c_str(), c.root, c.url,
                                           c.sequence, false, 0, nullptr, nullptr, 0xff));
      EXPECT_EQ(codes(errs), (std::vector<int>{281}));
      // The message may name the refused folder, but the line break in it must not reach the
      // message and split it in two.
      EXPECT_EQ(errs.getErrorString(1).find('\n'), std::string::npos) << errs.getErrorString(1);
      // Zero databases shows that not even the template was read into the target.
      EXPECT_EQ(target.getDatabases()->getNumberOfDatabases(), 0);
      EXPECT_EQ(target.getFileName(), "");
      EXPECT_EQ(TempFolder::read(f.existing), kExisting);
    }
  }
  // The same folder without the blank is written so that the next read has every database.
  Fixture f;
  pv_datfile target;
  pv_errs errs;
  ASSERT_TRUE(TestInstaller(1, 1).run(target, errs, f.templ.c_str(), f.existing.c_str(), "/opt/parvex", "",
                                      "/srv/my_data/sequence", false, 0, nullptr, nullptr, 0));
  // No name is set here: after an update of an existing file the target keeps that file's name, so
  // this save replaces it and the next object reads the same path.
  ASSERT_TRUE(target.save_file()) << target.getLastErrorString();
  pv_datfile reread(f.existing.c_str(), 0, nullptr);
  EXPECT_TRUE(reread.isValid()) << reread.getLastErrorString();
  // Three, because EST_mouse counts too; a path cut short at a blank could have spoiled its line.
  ASSERT_EQ(reread.getDatabases()->getNumberOfDatabases(), 3);
  EXPECT_EQ(database(reread, "EST_mouse")->getPath(), "/srv/my_data/sequence/EST_mouse/EST_mouse_*.fasta");
}

// An upgrade that adds the template's Options lines (flag 32) fills their placeholders, and every
// placeholder of a line is filled (a cron job naming the root folder twice): the saved file holds
// none, and reads back with the folders in place.
TEST(InstallerUpdate, NoPlaceholderIsLeftInTheSavedFile) {
  TempFolder folder;
  // A small template without address placeholders, so the search for "###" in the saved file may
  // demand that none is left although no address is given.
  const std::string templ = folder.write("not.parvex.dat",
                                         "Databases\n"
                                         "Local\t###ROOT###/sequence/Local/Local_*.fasta\tAA\t1234\t1\t1\t1\t1\t0\t0\t1\t1\t-1\t0\n"
                                         "end\n"
                                         "PARSE\n"
                                         "RULE_1\t\">\\([^ ]*\\)\"\n"
                                         "end\n"
                                         "Options\n"
                                         "MonitorPidFile ###ROOT###/logs/monitor.pid\n"
                                         "InterFileBasePath ###ROOT###/data\n"
                                         "ErrorLogFile ../logs/errorlog.txt\n"
                                         "end\n"
                                         "Cron\n"
                                         "CronEnable 1\n"
                                         "0 3 * * * ###ROOT###/bin/clean_logs.pl --dir ###ROOT###/logs --days 30\n"
                                         "end\n");
  // The Cron line of the existing file has the root placeholder twice itself, so the update has to
  // fill the file's own lines as well as those it adds.
  const std::string existing = folder.write("parvex.dat",
                                            "Databases\n"
                                            "Local\t/d/Local/Local_*.fasta\tAA\t1234\t1\t1\t1\t1\t0\t0\t1\t1\t-1\t0\n"
                                            "end\n"
                                            "PARSE\n"
                                            "RULE_1\t\">\\([^ ]*\\)\"\n"
                                            "end\n"
                                            "Options\n"
                                            "ErrorLogFile ../logs/ours.txt\n"
                                            "end\n"
                                            "Cron\n"
                                            "CronEnable 1\n"
                                            "0 3 * * * ###ROOT###/bin/clean_logs.pl --dir ###ROOT###/logs --days 30\n"
                                            "end\n");
  // The empty string makes the second round a fresh installation; the options have to come out the
  // same in both.
  for (const char* existingFile : {existing.c_str(), ""}) {
    SCOPED_TRACE(*existingFile == '\0' ? "fresh installation" : "update");
    pv_datfile target;
    pv_errs errs;
    errs.setLoggingLevel(pv_errs::sev_info);
    ASSERT_TRUE(TestInstaller(1, 0).run(target, errs, templ.c_str(), existingFile, "/srv/parvex", "", "/seq", false, 0,
                                        nullptr, nullptr, pv_installer_update::UPD_OPTIONS_LINES))
        << errs.getLastErrorString();
    const auto* options = target.getParvexOptions();
    EXPECT_EQ(options->getPropValStringByName("MonitorPidFile"), "/srv/parvex/logs/monitor.pid");
    EXPECT_EQ(options->getPropValStringByName("InterFileBasePath"), "/srv/parvex/data");
    target.setFileName(folder.file("saved.dat").c_str());
    ASSERT_TRUE(target.save_file()) << target.getLastErrorString();
    const std::string saved = TempFolder::read(folder.file("saved.dat"));
    EXPECT_EQ(saved.find("###"), std::string::npos) << saved;
    // The line break at the end of the searched text shows that the job was written whole, up to
    // its last argument.
    EXPECT_NE(saved.find("/srv/parvex/bin/clean_logs.pl --dir /srv/parvex/logs --days 30\n"), std::string::npos)
        << saved;
    pv_datfile reread(folder.file("saved.dat").c_str(), 0, nullptr);
    EXPECT_TRUE(reread.isValid()) << reread.getLastErrorString();
    EXPECT_EQ(reread.getParvexOptions()->getPropValStringByName("MonitorPidFile"), "/srv/parvex/logs/monitor.pid");
  }
  // The message of an added line names the value as it was added.
  pv_datfile target;
  pv_errs errs;
  errs.setLoggingLevel(pv_errs::sev_info);
  ASSERT_TRUE(TestInstaller(1, 0).run(target, errs, templ.c_str(), existing.c_str(), "/srv/parvex", "", "/seq", false,
                                      0, nullptr, nullptr, pv_installer_update::UPD_OPTIONS_LINES));
  // MonitorPidFile comes before InterFileBasePath in the template and ErrorLogFile is already in
  // the file, so InterFileBasePath is the last line added.
  EXPECT_EQ(errs.getLastErrorString(), "Added InterFileBasePath /srv/parvex/data to the options section of parvex.dat");
}

// A line the template adds that the file cannot take once filled in (too long for its line)
// stops the update with the reason, instead of reporting it added.
TEST(InstallerUpdate, AnOptionsLineTheFileCannotTakeStopsTheUpdate) {
  TempFolder folder;
  const std::string templ = folder.write("not.parvex.dat", "Options\nMonitorPidFile ###ROOT###/logs/monitor.pid\nend\n");
  const std::string existing = folder.write("parvex.dat", "Options\nErrorLogFile ../logs/ours.txt\nend\n");
  // The folder has 981 characters and no blank. With "/logs/monitor.pid" the value has 998, and
  // with the key and a blank the whole line comes to 1013.
  const std::string root = "/" + std::string(980, 'r');
  pv_datfile target;
  pv_errs errs;
  errs.setLoggingLevel(pv_errs::sev_info);
  EXPECT_FALSE(TestInstaller(1, 0).run(target, errs, templ.c_str(), existing.c_str(), root.c_str(), "", "/seq", false,
                                       0, nullptr, nullptr, pv_installer_update::UPD_OPTIONS_LINES));
  EXPECT_TRUE(contains(codes(errs), halvorn::PV_ERR_INSTALLER_FOLDER));
  EXPECT_FALSE(contains(codes(errs), 6155));
  // -1 means not found: the refused line must not stay behind in the section, not even cut short.
  EXPECT_EQ(target.getParvexOptions()->findProperty("MonitorPidFile", 0), -1);

  // A group name the section cannot hold (a line break) is refused alike, never reported set.
  pv_datfile other;
  pv_errs otherErrs;
  otherErrs.setLoggingLevel(pv_errs::sev_info);
  // Groups are set without any flag, so 0 is enough to reach this check. A blank in a group name
  // is fine, as "Web Users" shows elsewhere; the line break is what gets refused.
  EXPECT_FALSE(TestInstaller(1, 0).run(other, otherErrs, templ.c_str(), existing.c_str(), "/srv", "", "/seq", false, 0,
                                       "Web\nUsers", nullptr, 0));
  EXPECT_TRUE(contains(codes(otherErrs), halvorn::PV_ERR_INSTALLER_FOLDER));
  EXPECT_FALSE(contains(codes(otherErrs), 6156));
}

// A file without an Options or WWW section (or without Databases): the sections the update
// makes are saved, so every line it reports added or set is in the file read back.
TEST(InstallerUpdate, SectionsTheUpdateMakesAreSaved) {
  // Three files with fewer and fewer sections, down to a lone comment. Each round asks for the
  // same things, so the update has to make whatever section is missing.
  const struct {
    const char* what;
    const char* existing;
  } files[] = {
      {"no Options, no WWW",
       "# Our server\n"
       "Databases\n"
       "EST_human\t/d/e.fasta\tNA\t1234\t1\t1\t1\t4\t0\t0\t1\t1\t-1\t0\n"
       "end\n"
       "PARSE\n"
       "RULE_1\t\">\\([^ ]*\\)\"\n"
       "end\n"},
      {"no Databases either", "PARSE\nRULE_1\t\">\\([^ ]*\\)\"\nend\n"},
      {"nothing at all", "# only a comment\n"},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.what);
    Fixture f;
    const std::string existing = f.folder.write("bare.dat", file.existing);
    pv_datfile target;
    pv_errs errs;
    errs.setLoggingLevel(pv_errs::sev_info);
    const uint32_t flags = pv_installer_update::UPD_SWISSPROT | pv_installer_update::UPD_OPTIONS_LINES |
                           pv_installer_update::UPD_FORK_APACHE;
    ASSERT_TRUE(TestInstaller(1, 0).run(target, errs, f.templ.c_str(), existing.c_str(), "/opt/parvex", "http://h",
                                        "/seq", false, 0, "Web Users", "Admins", flags));
    // Written to the existing file's own path, which is then read back into a separate object;
    // checking the target would only show what is in memory.
    ASSERT_TRUE(target.save_file());
    const pv_datfile saved(existing.c_str(), 0, nullptr);
    // Every option reported added (6155) or set (6156) is in the file with its value.
    int reported = 0;
    for (int i = 1; i <= errs.getNumberOfErrors(); ++i) {
      const int code = errs.getErrorNumber(i);
      if (code != 6155 && code != 6156) continue;
      ++reported;
      const std::string message = errs.getErrorString(i);
      for (const char* name : {"InterFileBasePath", "ResultsFullURL", "ErrorLogFile", "ReportNumberChoices",
                               "NewOption", "ParvexMessage", "ForkForUnixApache", "NTIUserGroup", "NTMonitorGroup"}) {
        // Messages name an option in two forms, "Added NAME value" and "Set the value of NAME to".
        // The blanks around the name keep it from matching inside a longer word.
        if (message.find(std::string(" ") + name + " ") == std::string::npos &&
            message.find(std::string("of ") + name) == std::string::npos) {
          continue;
        }
        // Any index from 0 up means the option is in the saved file; the message is printed to
        // tell which one was lost.
        EXPECT_GE(saved.getParvexOptions()->findProperty(name, 0), 0) << message;
      }
    }
    // Keeps the loop from passing with nothing to check. The fork setting and the two groups
    // account for three, so at least five lines must have come from the template.
    EXPECT_GE(reported, 8);
    EXPECT_TRUE(saved.getParvexOptions()->isSectionAvailable());
    EXPECT_EQ(saved.getParvexOptions()->getNTIUserGroup(), "Web Users");
    EXPECT_EQ(saved.getParvexOptions()->getResultsFullURL(), "http://h/cgi/master_results.pl");
    EXPECT_EQ(saved.getParvexOptions()->getPropValStringByName("NewOption"), "7");
    // SwissProt added (6150) with its two web lines.
    EXPECT_TRUE(contains(codes(errs), 6150));
    // None of the three files has this database, so finding it after the read proves that a
    // Databases section was saved, even where there was none before.
    EXPECT_NE(database(saved, "SwissProt"), nullptr);
    EXPECT_NE(saved.getWWWOptions()->findProperty("SwissProt_SEQ", 0), -1);
    EXPECT_NE(saved.getWWWOptions()->findProperty("SwissProt_REP", 0), -1);
  }
}
