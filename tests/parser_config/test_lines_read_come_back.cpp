// What a read of the main configuration file took, a plain save writes back, and what a setter
// accepts, the next read gives back: lines ending in a blank, a tab or a CR, files of CR CR LF
// line ends, names with a colon, values that begin with colons; the installer's placeholders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parvex_dat_fixture.h"
#include "config/pv_datfile.h"
#include "config/pv_dbprocessors.h"
#include "config/pv_installer_update.h"
#include "config/pv_parvexoptions.h"
#include "config/pv_processoroptions.h"
#include "config/pv_wwwentry.h"
#include "config/pv_wwwoptions.h"
#include "core/pv_config_file_errors.h"
#include "core/pv_errs.h"
#include "taxonomy/pv_parserule_plus.h"
#include "taxonomy/pv_taxonomyrules.h"

namespace {

using halvorn::pv_datfile;
using halvorn_test::TempFolder;

const std::string kDatabases =
    "Databases\n"
    "SwissProt\t../sp.fasta\tAA\t1234\t32\t1\t1\t1\t0\t0\t6\t3\t11\t5\n"
    "NCBInr\t../nr.fasta\tAA\t1234\t32\t1\t1\t2\t0\t0\t1\t2\t11\t5\n"
    "IPI:human\t../ipi.fasta\tAA\t1234\t32\t1\t1\t1\t0\t0\t1\t2\t11\t5\n"
    "end\n";

// Every line a read takes, a plain save writes back: the file's bytes come back (a CR LF line
// end is one line end, written back as LF as in every section; a CR more is the line's own).
TEST(LinesReadComeBack, PlainReadAndSaveKeepsEveryProcessorLine) {
  const struct {
    const char* name;
    std::string processor;
    std::string saved;  // empty: the same as `processor`
  } cases[] = {
      {"a blank at the ends", "Processor\nProcessorSet=0,1 \nSwissProt=0\nNCBInr=0,1 \nend\n", ""},
      {"a tab at the ends", "Processor\nProcessorSet=0,1\t\nSwissProt=0\t\nend\n", ""},
      {"a stray CR", "Processor\nProcessorSet=0,1\r\r\nNCBInr=0\r\r\nend\n", ""},
      {"a CR line end among LF ones", "Processor\nProcessorSet=0,1\r\nNCBInr=0\r\r\r\nend\n",
       "Processor\nProcessorSet=0,1\nNCBInr=0\r\r\r\nend\n"},
      {"a name with a colon", "Processor\nProcessorSet=0,1\nIPI:human=1\nend\n", ""},
      {"blanks around the equals sign", "Processor\nProcessorSet=0, 1\nNCBInr = 1 \nend\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    auto file = halvorn_test::readDatText(folder, kDatabases + c.processor);
    ASSERT_EQ(file->getProcessors()->getNumberOfProcessors(), 2);
    const int bindings = file->getProcessors()->getNumberOfDatabases();
    const std::string saved = halvorn_test::savedText(folder, *file);
    EXPECT_EQ(saved, kDatabases + (c.saved.empty() ? c.processor : c.saved));
    auto again = halvorn_test::readDatText(folder, saved);
    EXPECT_EQ(again->getProcessors()->getNumberOfProcessors(), 2);
    EXPECT_EQ(again->getProcessors()->getNumberOfDatabases(), bindings);
  }
}

TEST(LinesReadComeBack, FileOfCrCrLfLineEndsKeepsItsProcessorLines) {
  std::string text = kDatabases + "Processor\nProcessorSet=0,1\nSwissProt=0\nNCBInr=0,1\nend\n";
  std::string crcrlf;
  for (const char c : text) crcrlf += c == '\n' ? std::string("\r\r\n") : std::string(1, c);
  TempFolder folder;
  auto file = halvorn_test::readDatText(folder, crcrlf);
  ASSERT_EQ(file->getProcessors()->getNumberOfDatabases(), 2);
  auto again = halvorn_test::readDatText(folder, halvorn_test::savedText(folder, *file));
  EXPECT_EQ(again->getProcessors()->getNumberOfProcessors(), 2);
  EXPECT_EQ(again->getProcessors()->getNumberOfDatabases(), 2);
}

// A setter that says yes writes a line that the next read takes: names with a colon.
TEST(LinesReadComeBack, NamesWithAColonReachTheFile) {
  TempFolder folder;
  auto file = halvorn_test::readDatText(folder, kDatabases + "Processor\nProcessorSet=0\nend\nWWW\nend\n");
  halvorn::pv_processoroptions processors(*file->getProcessors());
  halvorn::pv_dbprocessors binding;
  binding.setName("IPI:human");
  binding.appendThreadProcessorID(0);
  ASSERT_TRUE(processors.appendDatabase(&binding));
  file->setProcessors(&processors);
  halvorn::pv_wwwoptions www(*file->getWWWOptions());
  halvorn::pv_wwwentry entry;
  entry.setName("IPI:human");
  entry.setType(halvorn::WWW_SEQ);
  entry.setHostName("localhost");
  entry.setPath("/cgi/get.pl?#ACCESSION#");
  ASSERT_TRUE(www.appendEntry(&entry));
  file->setWWWOptions(&www);

  auto again = halvorn_test::readDatText(folder, halvorn_test::savedText(folder, *file));
  ASSERT_EQ(again->getProcessors()->getNumberOfDatabases(), 1);
  EXPECT_EQ(again->getProcessors()->getDatabase(0)->getName(), "IPI:human");
  const halvorn::pv_wwwentry* read = again->getWWWOptions()->getSeqEntryByName("IPI:human");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->getPath(), "/cgi/get.pl?#ACCESSION#");
}

// The taxonomy reader takes a RULE_ line's database name up to a blank or tab, a colon and all:
// such a rule is taken and read back.
TEST(LinesReadComeBack, TaxonomyRuleOfANameWithAColonReachesTheFile) {
  TempFolder folder;
  auto file = halvorn_test::readDatText(folder, kDatabases + "Taxonomy_1\nTitle:t\nRULE_IPI:mouse\tSWISSPROT, CHOP:PW "
                                                            "\">\\(.*\\)\"\nend\n");
  ASSERT_NE(file->getTaxonomyRules(1), nullptr);
  halvorn::pv_taxonomyrules rules(*file->getTaxonomyRules(1));
  ASSERT_EQ(rules.getNumberOfPerDbSrcRules(), 1);
  EXPECT_EQ(rules.getPerDbSrcRule(0)->getNameOfDB(), "IPI:mouse");
  halvorn::pv_parserule_plus rule(*rules.getPerDbSrcRule(0));
  rule.setNameOfDB("IPI:human");
  ASSERT_TRUE(rules.appendPerDbSrcRule(&rule));
  file->setTaxonomyRules(1, &rules);
  auto again = halvorn_test::readDatText(folder, halvorn_test::savedText(folder, *file));
  ASSERT_EQ(again->getTaxonomyRules(1)->getNumberOfPerDbSrcRules(), 2);
  EXPECT_EQ(again->getTaxonomyRules(1)->getPerDbSrcRule(1)->getNameOfDB(), "IPI:human");
}

// A value that begins with colons reads back as set: addresses, passwords, log files.
TEST(LinesReadComeBack, ValuesThatBeginWithColonsReadBackAsSet) {
  using Options = halvorn::pv_parvexoptions;
  const struct {
    const char* key;
    bool (Options::*set)(const char*);
    std::string (Options::*get)() const;
  } keys[] = {
      {"EmailService", &Options::setEmailService, &Options::getEmailService},
      {"ProxyServer", &Options::setProxyServer, &Options::getProxyServer},
      {"EmailPassword", &Options::setEmailPassword, &Options::getEmailPassword},
      {"proxy_password", &Options::setProxyPassword, &Options::getProxyPassword},
      {"ErrorLogFile", &Options::setErrorLogFile, &Options::getErrorLogFile},
      {"SearchLogFile", &Options::setSearchLogFile, &Options::getSearchLogFile},
  };
  const char* const values[] = {"::1", "::ffff:10.0.0.1", ":Xy9-pass", ":"};
  // The key's line as it stood before: none, a plain line, a line with a colon after the key.
  const char* const before[] = {"", " old", ":old"};
  for (const auto& key : keys) {
    for (const char* value : values) {
      for (const char* line : before) {
        SCOPED_TRACE(std::string(key.key) + " = " + value + " over '" + line + "'");
        TempFolder folder;
        std::string options = "Options\n";
        if (*line != '\0') options += std::string(key.key) + line + "\n";
        auto file = halvorn_test::readDatText(folder, options + "end\n");
        Options changed(*file->getParvexOptions());
        const bool taken = (changed.*key.set)(value);
        if (!taken) continue;  // refused is sound too; what is taken must read back
        EXPECT_EQ((changed.*key.get)(), value);
        file->setParvexOptions(&changed);
        auto again = halvorn_test::readDatText(folder, halvorn_test::savedText(folder, *file));
        EXPECT_EQ((again->getParvexOptions()->*key.get)(), value);
      }
    }
  }
}

// Every value above is taken (the build before took them all).
TEST(LinesReadComeBack, ValuesThatBeginWithColonsAreTaken) {
  halvorn::pv_parvexoptions options;
  EXPECT_TRUE(options.setEmailService("::1"));
  EXPECT_TRUE(options.setProxyServer("::ffff:10.0.0.1"));
  EXPECT_TRUE(options.setEmailPassword(":Xy9-pass"));
  EXPECT_TRUE(options.setProxyPassword(":Xy9-pass"));
  EXPECT_TRUE(options.setErrorLogFile(":"));
  EXPECT_TRUE(options.setSearchLogFile("::searches.log"));
}

bool recorded(const halvorn::pv_errs& errs, int code) {
  for (int i = 1; i <= errs.getNumberOfErrors(); ++i) {
    if (errs.getErrorNumber(i) == code) return true;
  }
  return false;
}

class TestInstaller : public halvorn::pv_installer_update {
 public:
  TestInstaller() : pv_installer_update(1) {}

 protected:
  std::string hostName() const override { return "testhost"; }
  int logicalProcessorsPerPhysical() const override { return 1; }
};

// The template's cron line ends in a blank: the placeholder is replaced all the same.
TEST(LinesReadComeBack, InstallerReplacesAPlaceholderOfALineEndingInABlank) {
  TempFolder folder;
  const std::string templ = folder.write(
      "template.dat",
      "Cron\nCronEnable 0 \n0,30 * * * 1-5 ###ROOT###/bin/update_stats.pl \nend\n"
      "UniGene\nHs ###ROOT###/unigene/Hs.seq \t\nend\n"
      "Cluster\nIPCLogfile ###ROOT###/logs/IPC.log \nend\n");
  pv_datfile target;
  halvorn::pv_errs errs;
  ASSERT_TRUE(TestInstaller().run(target, errs, templ.c_str(), "", "/opt/parvex", "", "/opt/parvex/sequence", false,
                                  0, "", "", 0))
      << errs.getLastErrorString();
  const std::string saved = halvorn_test::savedText(folder, target);
  EXPECT_EQ(saved.find("###ROOT###"), std::string::npos) << saved;
  EXPECT_NE(saved.find("0,30 * * * 1-5 /opt/parvex/bin/update_stats.pl\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Hs /opt/parvex/unigene/Hs.seq\n"), std::string::npos) << saved;
}

// A placeholder whose line would be too long with the root folder in it: the run is refused
// with the reason, and nothing is saved.
TEST(LinesReadComeBack, InstallerRefusesARootThatALineCannotHold) {
  TempFolder folder;
  const std::string templ =
      folder.write("template.dat", "Cron\nCronEnable 0\n0 4 * * * ###ROOT###/bin/cleanup.pl\nend\n");
  const std::string root = "/" + std::string(990, 'r');
  pv_datfile target;
  halvorn::pv_errs errs;
  EXPECT_FALSE(
      TestInstaller().run(target, errs, templ.c_str(), "", root.c_str(), "", "/seq", false, 0, "", "", 0));
  EXPECT_TRUE(recorded(errs, halvorn::PV_ERR_INSTALLER_FOLDER));
}

// A vertical tab or form feed is a blank to the readers: such a root is refused before
// anything is read.
TEST(LinesReadComeBack, InstallerRefusesARootHoldingAVerticalTabOrFormFeed) {
  for (const char* root : {"/opt/par\vvex", "/opt/par\fvex"}) {
    TempFolder folder;
    const std::string templ = folder.write("template.dat", "Options\nParvexControlFile ###ROOT###/x\nend\n");
    pv_datfile target;
    halvorn::pv_errs errs;
    EXPECT_FALSE(TestInstaller().run(target, errs, templ.c_str(), "", root, "", "/seq", false, 0, "", "", 0));
    EXPECT_TRUE(recorded(errs, halvorn::PV_ERR_INSTALLER_FOLDER));
  }
}

}  // namespace
