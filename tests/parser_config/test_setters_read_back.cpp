// What a setter changes is what the next read returns: the line it writes is the line its
// reader takes, in a spelling the reader reads, and a value the reader would replace is refused.
// Section headers are whole words, and a plain read and save keeps every other line as it
// stood. Checked case by case and by a seeded run of random setter operations (read, change,
// save, read: every change reads back; a second save gives the same bytes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "parvex_dat_fixture.h"
#include "chemistry/pv_enzymefile.h"
#include "chemistry/pv_fragrulesfile.h"
#include "chemistry/pv_masses.h"
#include "chemistry/pv_modfile.h"
#include "chemistry/pv_modification.h"
#include "core/pv_config_file_errors.h"
#include "core/pv_text_utils.h"
#include "taxonomy/pv_taxonomyfile.h"
#include "config/pv_clusterparams.h"
#include "config/pv_cronjob.h"
#include "config/pv_cronoptions.h"
#include "config/pv_databases.h"
#include "config/pv_parseoptions.h"
#include "config/pv_unigeneoptions.h"
#include "config/pv_datfile.h"
#include "config/pv_parvexoptions.h"
#include "config/pv_processoroptions.h"
#include "config/pv_wwwoptions.h"
#include "taxonomy/pv_taxonomyrules.h"

namespace {

using halvorn::pv_datfile;
using halvorn_test::TempFolder;

// A plain read and save gives back every line that is no section header as it stood.
TEST(WholeWordHeaders, LinesThatOnlyBeginLikeAHeaderAreKept) {
  // The check runs on the file as first read, before anything is saved. It gets a const reference,
  // so it can look at the sections but not change what the later save writes.
  struct Case {
    const char* name;
    std::string text;
    std::function<void(const pv_datfile&)> check;
  };
  // Each text mixes real headers with lines that come close to one. A header counts when its whole
  // word is followed by the line's end or by blanks, in whatever letter case; a following word, a
  // dot or letters in place of the taxonomy number make it an ordinary line.
  const std::vector<Case> cases = {
      {"plug-in section naming a taxonomy file and an ini file",
       "MyPlugin\nTaxonomy_file ../config/plugin_taxonomy.conf\nOptions.ini ../config/plugin.ini\nend\n"
       "Options\nMassDecimalPlaces 3\nend\n",
       [](const pv_datfile& file) {
         // Index 0 is where Taxonomy_file would land if its tail were converted as a number, since
         // "file" has no digits and a plain conversion gives 0. A null pointer here shows that no
         // such section was opened.
         EXPECT_EQ(file.getTaxonomyRules(0), nullptr);
         EXPECT_EQ(file.getParvexOptions()->getMassDecimalPlaces(), 3);
       }},
      {"end followed by a tab ends the section",
       "Options\nMassDecimalPlaces 3\nend\t\nCron\nCronEnable 1\nend\n",
       [](const pv_datfile& file) {
         // The Options section must stop at "end" plus a tab. Were that line missed, the Cron
         // header below it would be swallowed as one more Options line and this section would not
         // be available.
         EXPECT_TRUE(file.getCronOptions()->isSectionAvailable());
         EXPECT_TRUE(file.getCronOptions()->isCronEnabled());
         // One property means that Options holds the MassDecimalPlaces line and nothing after it.
         // A section that ran on would also count the Cron and CronEnable lines.
         EXPECT_EQ(file.getParvexOptions()->getNumberOfProperties(), 1);
       }},
      {"headers with trailing blanks, in other letter case",
       "taxonomy_12 \t\nTaxID 9606\nend\nOPTIONS  \nMassDecimalPlaces 4\nend \n",
       [](const pv_datfile& file) {
         // The assertion guards the dereference on the next line. Inside a lambda a failed ASSERT
         // leaves the lambda alone, so the loop below still goes on to save and compare this case.
         ASSERT_NE(file.getTaxonomyRules(12), nullptr);
         EXPECT_EQ(file.getTaxonomyRules(12)->getDBLevelTaxId(), 9606);
         EXPECT_EQ(file.getParvexOptions()->getMassDecimalPlaces(), 4);
       }},
      {"a header followed by a word opens nothing",
       "Options for the plug-in\nMassDecimalPlaces 5\nend\nTaxonomy_ 3\nCron jobs\n",
       [](const pv_datfile& file) {
         // Nothing in this text is a section: the Options line goes on with words, a blank stands
         // between "Taxonomy_" and its number, and "Cron jobs" has a second word that is no
         // comment. The "end" line therefore closes nothing and is plain text too.
         EXPECT_FALSE(file.getParvexOptions()->isSectionAvailable());
         EXPECT_EQ(file.getTaxonomyRules(3), nullptr);
         EXPECT_FALSE(file.getCronOptions()->isSectionAvailable());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    // The folder is new for each case, so a file saved by one case cannot be read by the next.
    auto file = halvorn_test::readDatText(folder, c.text);
    c.check(*file);
    const std::string saved = halvorn_test::savedText(folder, *file);
    // Header and end lines are written in their own spelling: compare without them.
    auto file2 = halvorn_test::readDatText(folder, saved);
    // The text saved first is read and saved once more and must not change. This holds for all
    // four cases, also for those whose first save is not compared with the original text below.
    EXPECT_EQ(halvorn_test::savedText(folder, *file2), saved);
    // The choice goes by the case's name and not by its text: names that contain "plug-in" or
    // "opens nothing" are also compared byte for byte with their original. Rewording a name can
    // therefore switch this comparison off without any test failing.
    if (std::string(c.name).find("plug-in") != std::string::npos ||
        std::string(c.name).find("opens nothing") != std::string::npos) {
      EXPECT_EQ(saved, c.text);
    }
  }
}

// A known header followed by blanks and a comment opens its section, and the comment is
// written back with it: every section header alike.
TEST(WholeWordHeaders, AHeaderFollowedByACommentOpensItsSection) {
  // The spacing differs on purpose from header to header: one blank, a tab after PARSE, two blanks
  // after Cluster and no blank after its comment sign. The final comparison needs all of it back,
  // including the Files section, which no getter here looks at.
  const std::string text =
      "Databases # the searchable ones\nOne /p/one AA 1 1 1 1 1 0 0 1 1 1\nend\n"
      "PARSE\t# rules\nRULE_1 \"\\(x\\)\"\nend\n"
      "WWW # links\nend\n"
      "Taxonomy_3 # human\nTaxID 9606\nend\n"
      "Cluster  #cluster\nIPCTimeout 20\nend\n"
      "UniGene # files\nHs a\nend\n"
      "Processor # cpus\nProcessorSet=0,1\nend\n"
      "Options # comment\nMaxQueries 77\nend\n"
      "Cron # jobs\nCronEnable 1\nend\n"
      "Files # skipped\nx y\nend\n";
  TempFolder folder;
  auto file = halvorn_test::readDatText(folder, text);
  // An empty list of error codes shows that the comments were not taken as stray words. The
  // getters that follow then check one value from each section, because a section that was skipped
  // could also give no error.
  EXPECT_EQ(halvorn_test::errorCodes(*file), "");
  EXPECT_EQ(file->getDatabases()->getNumberOfDatabases(), 1);
  EXPECT_TRUE(file->getParseOptions()->getParseRule(1)->isAvailable());
  EXPECT_TRUE(file->getWWWOptions()->isSectionAvailable());
  ASSERT_NE(file->getTaxonomyRules(3), nullptr);
  EXPECT_EQ(file->getTaxonomyRules(3)->getDBLevelTaxId(), 9606);
  EXPECT_EQ(file->getClusterParams()->getIPCTimeout(), 20);
  EXPECT_EQ(file->getUniGeneOptions()->getPropValStringByName("Hs"), "a");
  EXPECT_EQ(file->getProcessors()->getNumberOfProcessors(), 2);
  EXPECT_EQ(file->getParvexOptions()->getMaxQueries(), 77);
  EXPECT_TRUE(file->getCronOptions()->isCronEnabled());
  // Nothing was set between read and save, so the text must come back byte for byte, header
  // comments included.
  EXPECT_EQ(halvorn_test::savedText(folder, *file), text);
}

// The reader adds up every ProcessorSet line: the setters leave one line with the whole set.
// A section read in two parts keeps its parts when lines are deleted.
TEST(ProcessorSetters, WriteWhatTheReaderReadsBack) {
  // One text serves both halves of the test. It defines database Two, which the "Two=0,1" line in
  // the second half needs before it can be understood, and the RULE_1 that goes with it.
  const std::string databases = "Databases\nTwo /p AA 1 1 1 1 2 0 0 1 1 1\nend\nPARSE\nRULE_1 \"\\(x\\)\"\nend\n";
  TempFolder folder;
  auto file = halvorn_test::readDatText(
      folder, databases + "Processor\nProcessorSet=0,1\nprocessorset 2,3\nProcessorSet:4\nend\n");
  // The three lines use "=", a blank and ":" after the key, and one key is in lower case. Their
  // counts add up: two, two and one processors make five.
  ASSERT_EQ(file->getProcessors()->getNumberOfProcessors(), 5);
  // The getters give const objects, so a change is made on a copy that is handed back through the
  // setter. The same copy, change and set steps recur through the tests below.
  halvorn::pv_processoroptions processors(*file->getProcessors());
  processors.appendProcessor(5);
  file->setProcessors(&processors);
  const std::string saved = halvorn_test::savedText(folder, *file);
  // The search text includes the header before and the end line after the set, so it also proves
  // that the other two ProcessorSet lines are gone. If one were left, the reader would add its
  // processors to the six in the new line.
  EXPECT_NE(saved.find("Processor\nProcessorSet=0,1,2,3,4,5\nend\n"), std::string::npos) << saved;
  auto again = halvorn_test::readDatText(folder, saved);
  EXPECT_EQ(again->getProcessors()->getNumberOfProcessors(), 6);

  // Processor before and after the Databases section: the second part's database line stays in
  // the second part, where its database is known.
  auto split = halvorn_test::readDatText(
      folder, "Processor\nProcessorSet=0,1\nend\n" + databases + "Processor\nTwo=0,1\nend\n");
  // The assertion makes sure that "Two=0,1" was taken as a database line before the clearing
  // starts; otherwise the count of one after the read-back would prove nothing.
  ASSERT_EQ(split->getProcessors()->getNumberOfDatabases(), 1);
  halvorn::pv_processoroptions cleared(*split->getProcessors());
  // Clearing the processors drops the ProcessorSet line in the first part and must leave the
  // database line in the second. After the read-back there are thus no processors and still one
  // database.
  cleared.clearProcessors();
  split->setProcessors(&cleared);
  auto readBack = halvorn_test::readDatText(folder, halvorn_test::savedText(folder, *split));
  // Were the two parts joined at the first one's place, the line for Two would stand above the
  // Databases section and name a database not yet read. The empty error list rules that out.
  EXPECT_EQ(halvorn_test::errorCodes(*readBack), "");
  EXPECT_EQ(readBack->getProcessors()->getNumberOfDatabases(), 1);
  EXPECT_EQ(readBack->getProcessors()->getNumberOfProcessors(), 0);
}

// Names that differ only in letter case are two entries for the reader, and for the setters.
TEST(WwwSetters, NamesAreComparedAsTheReaderDoes) {
  TempFolder folder;
  auto file = halvorn_test::readDatText(
      folder, "WWW\nNCBInr_SEQ\t\"1\"\t\"h\"\t\"80\"\t\"/n\"\nSwissProt_SEQ\t\"2\"\t\"h\"\t\"80\"\t\"/s\"\nend\n");
  // The section starts with two names in mixed case. Appending their lower-case forms must add two
  // entries, which makes four; a comparison that ignored case would replace the first two and
  // leave the count at two.
  halvorn::pv_wwwoptions www(*file->getWWWOptions());
  halvorn::pv_wwwentry entry;
  entry.setName("ncbinr");
  entry.setPath("/lower");
  EXPECT_TRUE(www.appendEntry(&entry));
  // The same entry object is used again with a new name and keeps the path "/lower". The test
  // relies on the section holding its own copy, since the entry appended as "ncbinr" must still be
  // found under that name after this change.
  entry.setName("swissprot");
  EXPECT_TRUE(www.appendEntry(&entry));
  ASSERT_EQ(www.getNumberOfEntries(), 4);
  file->setWWWOptions(&www);
  auto again = halvorn_test::readDatText(folder, halvorn_test::savedText(folder, *file));
  const halvorn::pv_wwwoptions* read = again->getWWWOptions();
  ASSERT_EQ(read->getNumberOfEntries(), 4);
  // The names are looked up without the "_SEQ" that the lines carry. Two different paths show that
  // the look-up tells the two spellings apart, and that the old entry was not overwritten by the
  // new one.
  EXPECT_EQ(read->getSeqEntryByName("NCBInr")->getPath(), "/n");
  EXPECT_EQ(read->getSeqEntryByName("ncbinr")->getPath(), "/lower");

  // Cleared and filled again: both names stay.
  www.clearEntries();
  entry.setName("A");
  www.appendEntry(&entry);
  entry.setName("a");
  www.appendEntry(&entry);
  file->setWWWOptions(&www);
  auto refilled = halvorn_test::readDatText(folder, halvorn_test::savedText(folder, *file));
  // "A" and "a" were added after a clear, so this checks that names are compared in the same way
  // in a section whose earlier lines have been removed.
  EXPECT_EQ(refilled->getWWWOptions()->getNumberOfEntries(), 2);

  // An entry the reader would not read back is refused.
  halvorn::pv_wwwentry bad;
  // A blank in the name would split the line in the wrong place when it is read. A quote in the
  // path, tried next, would close the quoted field early, so "/a" would come back in place of the
  // whole path.
  bad.setName("two words");
  EXPECT_FALSE(www.appendEntry(&bad));
  bad.setName("Q");
  bad.setPath("/a\"b");
  EXPECT_FALSE(www.appendEntry(&bad));
  // The count is still two after both refusals, so a refused entry leaves no half-made line
  // behind.
  EXPECT_EQ(www.getNumberOfEntries(), 2);
}

// A key the reader takes is the key the setter changes, in a spelling the reader reads.
TEST(SpellingSetters, TheValueSetIsTheValueReadBack) {
  // The value function is run twice for each case, on the changed file in memory and on the file
  // read back, and must give the expected text both times.
  struct Case {
    const char* name;
    std::string text;
    std::function<void(pv_datfile&)> change;
    std::function<std::string(const pv_datfile&)> value;
    const char* expected;
  };
  // The texts hold a key in an unusual form or hold it twice. A setter that looked only for the
  // plain form would add a line and leave the old one, and the old value could then win at the
  // next read.
  const std::vector<Case> cases = {
      {"IPCTimeout:20", "Cluster\nIPCTimeout:20\nend\n",
       [](pv_datfile& f) {
         // The key is followed by a colon instead of a blank. The setter has to find this very
         // line and put 30 in place of 20.
         halvorn::pv_clusterparams c(*f.getClusterParams());
         EXPECT_TRUE(c.setIPCTimeout(30));
         f.setClusterParams(&c);
       },
       [](const pv_datfile& f) { return std::to_string(f.getClusterParams()->getIPCTimeout()); }, "30"},
      {"MassDecimalPlaces:4", "Options\nMassDecimalPlaces:4\nend\n",
       [](pv_datfile& f) {
         halvorn::pv_parvexoptions o(*f.getParvexOptions());
         o.setMassDecimalPlaces(5);
         f.setParvexOptions(&o);
       },
       [](const pv_datfile& f) { return std::to_string(f.getParvexOptions()->getMassDecimalPlaces()); }, "5"},
      {"ErrorLevel:2 in a taxonomy section", "Taxonomy_2\nErrorLevel:2\nend\n",
       [](pv_datfile& f) {
         halvorn::pv_taxonomyrules t(*f.getTaxonomyRules(2));
         t.setErrorLevel(3);
         f.setTaxonomyRules(2, &t);
       },
       [](const pv_datfile& f) { return std::to_string(f.getTaxonomyRules(2)->getErrorLevel()); }, "3"},
      {"CronEnabled 0 after CronEnable 1", "Cron\nCronEnable 1\nCronEnabled 0\nend\n",
       [](pv_datfile& f) {
         // Two lines speak about the same switch here. After it is set to true the file must read
         // as on, so the "CronEnabled 0" line, which comes later, must not be left to turn it off
         // again.
         halvorn::pv_cronoptions c(*f.getCronOptions());
         c.setCronEnabled(true);
         f.setCronOptions(&c);
       },
       [](const pv_datfile& f) { return std::to_string(f.getCronOptions()->isCronEnabled()); }, "1"},
      {"EnabledX 1 in a taxonomy section", "Taxonomy_2\nEnabled 0\nEnabledX 1\nend\n",
       [](pv_datfile& f) {
         // The value set is the one the first line already states. The setter still has work to
         // do, because the "EnabledX 1" line after it must not turn the section on at the next
         // read.
         halvorn::pv_taxonomyrules t(*f.getTaxonomyRules(2));
         t.setEnabled(false);
         f.setTaxonomyRules(2, &t);
       },
       [](const pv_datfile& f) { return std::to_string(f.getTaxonomyRules(2)->isEnabled()); }, "0"},
      {"two PrefixRemoves lines", "Taxonomy_2\nPrefixRemoves A\nPrefixRemoves B\nend\n",
       [](pv_datfile& f) {
         // The two lines hold one prefix each and the reader collects both. Clearing must remove
         // both lines: if it took away the first alone, the count after the read-back would be
         // one.
         halvorn::pv_taxonomyrules t(*f.getTaxonomyRules(2));
         t.clearPrefixRemoves();
         f.setTaxonomyRules(2, &t);
       },
       [](const pv_datfile& f) { return std::to_string(f.getTaxonomyRules(2)->getNumberOfPrefixRemoves()); }, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    auto file = halvorn_test::readDatText(folder, c.text);
    c.change(*file);
    // The value is checked in memory first. A failure here points at the setter or at setting the
    // section into the file, a failure on the last line at the writing or reading of it.
    EXPECT_EQ(c.value(*file), c.expected);
    auto again = halvorn_test::readDatText(folder, halvorn_test::savedText(folder, *file));
    EXPECT_EQ(c.value(*again), c.expected);
  }
}

// A number keeps every digit it holds through a text: what a getter gives, to compare.
std::string exact(double value) {
  // Seventeen significant digits tell any two different doubles apart, so equal texts mean equal
  // values. For example 0.1 comes out as 0.10000000000000001. Comparing these texts is stricter
  // than comparing rounded numbers, and a failure prints both values.
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// A value the reader would reset to the default is refused by its setter; keys written by
// their setters are read.
TEST(OptionsSetters, AcceptOnlyWhatReadsBack) {
  // The options object stands alone at first, without a file. The refusals below are thus made by
  // the setters themselves and do not wait for a save.
  halvorn::pv_parvexoptions options;
  options.setSectionAvailable(true);
  EXPECT_FALSE(options.setMailTransport(7));
  // The refused 7 leaves the value at 2. A file that states 7 is read as 2 as well, with an error,
  // so writing the 7 would have given back another value than the one set.
  EXPECT_EQ(options.getMailTransport(), 2);
  EXPECT_TRUE(options.setMailTransport(3));
  EXPECT_FALSE(options.setProteinsInResultsFile(0));
  EXPECT_TRUE(options.setProteinsInResultsFile(3));
  EXPECT_FALSE(options.setPrecursorCutOutLowerLimit(50));  // above the upper limit -1
  EXPECT_EQ(options.getPrecursorCutOutLowerLimit(), -1.0);
  // The order matters, because the lower limit may not be above the upper one. The upper limit
  // starts at -1, so it has to be raised to 1500 before 50 can be taken as the lower limit; after
  // that an upper limit of 10 is refused.
  EXPECT_TRUE(options.setPrecursorCutOutUpperLimit(1500));
  EXPECT_TRUE(options.setPrecursorCutOutLowerLimit(50));
  EXPECT_FALSE(options.setPrecursorCutOutUpperLimit(10));
  options.setSelectSwitch(5);
  options.setMudpitSwitch(0.25);

  // The options go into a file object that was not read from disk, so each line of the saved
  // section comes from the setters. The read-back then shows that their keys and values are
  // spelled as the reader wants them.
  TempFolder folder;
  pv_datfile file;
  file.setParvexOptions(&options);
  const std::string saved = halvorn_test::savedText(folder, file);
  auto again = halvorn_test::readDatText(folder, saved);
  const halvorn::pv_parvexoptions* read = again->getParvexOptions();
  // No error may be recorded: a value that the reader replaces by its default would show up here
  // even if the default happened to be the value expected below.
  EXPECT_EQ(halvorn_test::errorCodes(*again), "") << saved;
  EXPECT_EQ(read->getMailTransport(), 3);
  EXPECT_EQ(read->getProteinsInResultsFile(), 3);
  EXPECT_EQ(read->getPrecursorCutOutLowerLimit(), 50.0);
  EXPECT_EQ(read->getPrecursorCutOutUpperLimit(), 1500.0);
  EXPECT_EQ(read->getSelectSwitch(), 5);
  EXPECT_EQ(read->getMudpitSwitch(), 0.25);
}


// Options values set, saved and read again: the value held after the setter is the value the
// reader gives back (a value the reader would give back otherwise is refused), no error, and a
// second save gives the same bytes.
TEST(OptionsSetters, NumbersAndTextsHeldAreTheValuesReadBack) {
  using O = halvorn::pv_parvexoptions;
  // There is no flag for taken or refused. The test asks only that the value held after the
  // setter, be it the new or the old one, is the value that the next read gives.
  struct Case {
    const char* name;
    std::function<void(O&)> set;
    std::function<std::string(const O&)> get;
  };
  // The getter is passed as a pointer to a member function and its result goes through exact(), so
  // a difference in the last digit makes the case fail. The text helper below does the same for
  // strings without a conversion.
  const auto number = [](const char* name, std::function<void(O&)> set, double (O::*get)() const) {
    return Case{name, set, [get](const O& o) { return exact((o.*get)()); }};
  };
  const auto text = [](const char* name, std::function<void(O&)> set, std::string (O::*get)() const) {
    return Case{name, set, [get](const O& o) { return (o.*get)(); }};
  };
  const std::string longText(300, 'p');
  // The values sit where a line and a number drift apart: more digits than a short format keeps,
  // very small numbers, integers beyond what a float or 32 bits can hold, empty texts, blanks at
  // the ends and a line break. The message over two lines would, if written as it is, put a
  // MailTransport line into the section.
  const std::vector<Case> cases = {
      number("ShowSubsets 0.25", [](O& o) { o.setShowSubsets(0.25); }, &O::getShowSubsets),
      number("ShowSubsets 0.999", [](O& o) { o.setShowSubsets(0.999); }, &O::getShowSubsets),
      number("ShowSubsets 1", [](O& o) { o.setShowSubsets(1.0); }, &O::getShowSubsets),
      number("ShowSubsets 1.5", [](O& o) { o.setShowSubsets(1.5); }, &O::getShowSubsets),
      number("ShowSubsets -0.5", [](O& o) { o.setShowSubsets(-0.5); }, &O::getShowSubsets),
      number("CentroidWidth 0.1", [](O& o) { o.setCentroidWidth(0.1); }, &O::getCentroidWidth),
      number("CentroidWidth 0.123456789", [](O& o) { o.setCentroidWidth(0.123456789); }, &O::getCentroidWidth),
      number("CentroidWidth 9.99999999", [](O& o) { o.setCentroidWidth(9.99999999); }, &O::getCentroidWidth),
      number("CentroidWidth 1e-9", [](O& o) { o.setCentroidWidth(1e-9); }, &O::getCentroidWidth),
      number("FeatureTableMinScore 13.3", [](O& o) { o.setFeatureTableMinScore(13.3); }, &O::getFeatureTableMinScore),
      number("FeatureTableMinScore 123456.789", [](O& o) { o.setFeatureTableMinScore(123456.789); },
             &O::getFeatureTableMinScore),
      number("FeatureTableMinScore 1e-8", [](O& o) { o.setFeatureTableMinScore(1e-8); }, &O::getFeatureTableMinScore),
      number("SigThreshold 0.123456789", [](O& o) { o.setSigThreshold(0.123456789); }, &O::getSigThreshold),
      number("IgnoreIonsScoreBelow 12.345678912", [](O& o) { o.setIgnoreIonsScoreBelow(12.345678912); },
             &O::getIgnoreIonsScoreBelow),
      number("MudpitSwitch 0.00012345678", [](O& o) { o.setMudpitSwitch(0.00012345678); }, &O::getMudpitSwitch),
      number("PrecursorCutOut 50.123 to 1500.987",
             [](O& o) {
               // The upper limit comes first here too: with the upper limit at its starting value
               // the lower limit of 50.123 would be refused and the case would test nothing new.
               o.setPrecursorCutOutUpperLimit(1500.987);
               o.setPrecursorCutOutLowerLimit(50.123);
             },
             &O::getPrecursorCutOutLowerLimit),
      number("PrecursorCutOut upper 1500.987", [](O& o) { o.setPrecursorCutOutUpperLimit(1500.987); },
             &O::getPrecursorCutOutUpperLimit),
      Case{"Vmemory 16777217", [](O& o) { o.setVmemory(16777217); },
           [](const O& o) { return std::to_string(o.getVmemory()); }},
      Case{"Vmemory 123456789123", [](O& o) { o.setVmemory(123456789123LL); },
           [](const O& o) { return std::to_string(o.getVmemory()); }},
      text("ErrorLogFile with a blank", [](O& o) { o.setErrorLogFile("../logs/my errors.txt"); }, &O::getErrorLogFile),
      text("ErrorLogFile empty", [](O& o) { o.setErrorLogFile(""); }, &O::getErrorLogFile),
      text("ErrorLogFile of 300 characters", [longText](O& o) { o.setErrorLogFile(longText.c_str()); },
           &O::getErrorLogFile),
      text("ParvexMessage with blanks at both ends", [](O& o) { o.setParvexMessage("  down at noon  "); },
           &O::getParvexMessage),
      text("ParvexMessage over two lines", [](O& o) { o.setParvexMessage("one\nMailTransport 0"); },
           &O::getParvexMessage),
      text("ParvexMessage kept", [](O& o) { o.setParvexMessage("down at noon: back at one"); }, &O::getParvexMessage),
      text("ICATFilter empty", [](O& o) { o.setICATFilter(""); }, &O::getICATFilter),
      text("ICATFilter with a colon", [](O& o) { o.setICATFilter("C:K"); }, &O::getICATFilter),
      text("SortUnassigned bestfirst", [](O& o) { o.setSortUnassigned("bestfirst"); }, &O::getSortUnassigned),
      text("SortUnassigned queryup", [](O& o) { o.setSortUnassigned("queryup"); }, &O::getSortUnassigned),
      text("EmailFromTextName quoted", [](O& o) { o.setEmailFromTextName("'Server'"); }, &O::getEmailFromTextName),
      text("TaxBrowserURL with a blank", [](O& o) { o.setTaxBrowserUrl("http://a b"); }, &O::getTaxBrowserUrl),
      Case{"ReportNumberChoices 0", [](O& o) { o.appendReportNumberChoice(0); },
           [](const O& o) {
             // The list is joined with a comma after each number, so that 1 and 0 do not look the
             // same as 10. The number of items and their order become part of the comparison.
             std::string out;
             for (int i = 0; i < o.getNumberOfReportNumberChoices(); ++i) out += std::to_string(o.getReportNumberChoice(i)) + ",";
             return out;
           }},
      Case{"IgnoreDupeAccessions with a blank", [](O& o) { o.appendIgnoreDupeAccession("two words"); },
           [](const O& o) {
             std::string out;
             for (unsigned i = 0; i < o.getNumberOfIgnoreDupeAccessions(); ++i) out += o.getIgnoreDupeAccession(i) + ",";
             return out;
           }},
      Case{"ReviewColWidths 400", [](O& o) { o.setReviewColWidth(halvorn::PV_REVIEW_COL_FIRST, 400); },
           [](const O& o) { return std::to_string(o.getReviewColWidth(halvorn::PV_REVIEW_COL_FIRST)); }},
      Case{"UnixDirPerm -1", [](O& o) { o.setUnixDirPerm(-1); },
           [](const O& o) { return std::to_string(o.getUnixDirPerm()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    // The base text has a comment and one other option. They show whether a setter disturbs lines
    // that are not its own.
    auto file = halvorn_test::readDatText(folder, "Options\n# kept\nMassDecimalPlaces 3\nend\n");
    O options(*file->getParvexOptions());
    c.set(options);
    // The value is read from the copy after the setter ran, so a refusal is seen as the old value
    // and the comparison below stays valid for it.
    const std::string held = c.get(options);
    file->setParvexOptions(&options);
    const std::string saved = halvorn_test::savedText(folder, *file);
    auto again = halvorn_test::readDatText(folder, saved);
    EXPECT_EQ(halvorn_test::errorCodes(*again), "") << saved;
    EXPECT_EQ(c.get(*again->getParvexOptions()), held) << saved;
    // MassDecimalPlaces was not set by any of the cases, so it must still be 3. A value that broke
    // its line, or that ended the section early, could lose or change it.
    EXPECT_EQ(again->getParvexOptions()->getMassDecimalPlaces(), 3) << saved;
    EXPECT_EQ(halvorn_test::savedText(folder, *again), saved);
  }
}

// The reader adds up every ReportNumberChoices line: a choice appended is one more, not the
// list again.
TEST(OptionsSetters, ReportNumberChoicesOnTwoLinesReadBack) {
  TempFolder folder;
  auto file = halvorn_test::readDatText(folder, "Options\nReportNumberChoices AUTO,5\nReportNumberChoices 10\nend\n");
  halvorn::pv_parvexoptions options(*file->getParvexOptions());
  // Two choices on the first line and one on the second make three. The assertion fixes this
  // start, so that the four at the end can only mean one more choice.
  ASSERT_EQ(options.getNumberOfReportNumberChoices(), 3);
  options.appendReportNumberChoice(20);
  file->setParvexOptions(&options);
  auto again = halvorn_test::readDatText(folder, halvorn_test::savedText(folder, *file));
  // If the setter wrote the full list into the first line and left the second one, the reader
  // would find AUTO, 5, 10, 20 and once more 10, five in all. Four shows that the lines and the
  // list agree.
  EXPECT_EQ(again->getParvexOptions()->getNumberOfReportNumberChoices(), 4);
}

// Instruments given to the file that a read of the file would repair, or whose lines it
// would take otherwise, are refused; what is taken reads back as it was given.
TEST(FragmentationRulesSetters, InstrumentsTakenAreTheInstrumentsReadBack) {
  using halvorn::pv_fragmentationrules;
  // The make function changes rules that already have the title ESI-QUAD, so a case states just
  // what is special about it and may replace the title as well.
  struct Case {
    const char* name;
    std::function<void(pv_fragmentationrules&)> make;
    bool taken;
  };
  // A case about a missing partner series also sets a second series that is fine by itself, such
  // as 13 or 8. The refusal then comes from the rule the case names and not from rules without a
  // usable series, which is the "immonium only" case.
  const std::vector<Case> cases = {
      {"valid", [](pv_fragmentationrules& r) { r.setSeriesUsed(8, true); }, true},
      {"series 10 without 8", [](pv_fragmentationrules& r) { r.setSeriesUsed(10, true), r.setSeriesUsed(13, true); },
       false},
      {"series 6 without 5", [](pv_fragmentationrules& r) { r.setSeriesUsed(6, true), r.setSeriesUsed(13, true); }, false},
      {"series 15 without 13", [](pv_fragmentationrules& r) { r.setSeriesUsed(15, true), r.setSeriesUsed(8, true); },
       false},
      {"both 2+ rules", [](pv_fragmentationrules& r) { r.setCharged2Plus(true), r.setCharged3Plus(true), r.setSeriesUsed(8, true); },
       false},
      {"immonium only", [](pv_fragmentationrules& r) { r.setSeriesUsed(4, true); }, false},
      {"negative internal mass", [](pv_fragmentationrules& r) { r.setSeriesUsed(8, true), r.setMinInternalMass(-5); },
       false},
      {"internal masses out of order",
       [](pv_fragmentationrules& r) { r.setSeriesUsed(8, true), r.setMinInternalMass(300), r.setMaxInternalMass(200); },
       false},
      {"internal mass with many digits", [](pv_fragmentationrules& r) { r.setSeriesUsed(8, true), r.setMinInternalMass(12.3456789); },
       true},
      {"internal mass longer than a line", [](pv_fragmentationrules& r) { r.setSeriesUsed(8, true), r.setMaxInternalMass(1e200); },
       false},
      {"title in blanks", [](pv_fragmentationrules& r) { r.setTitle("  ESI  "), r.setSeriesUsed(8, true); }, false},
      {"title of one letter", [](pv_fragmentationrules& r) { r.setTitle("E"), r.setSeriesUsed(8, true); }, false},
      {"title over two lines", [](pv_fragmentationrules& r) { r.setTitle("ES\n*"), r.setSeriesUsed(8, true); }, false},
      {"title longer than a line", [](pv_fragmentationrules& r) { r.setTitle(std::string(130, 'T').c_str()), r.setSeriesUsed(8, true); },
       false},
      {"a line the reader stops at", [](pv_fragmentationrules& r) { r.setSeriesUsed(8, true), r.appendText("*", false); },
       false},
      {"comment line before the title", [](pv_fragmentationrules& r) {
         // Series 8 and 13 are set, wiped by clearSeries and then 13 is set again. The record ends
         // with the comment line and series 13 alone, and this state, not the steps that led to
         // it, must come back from the file.
         r.appendText("# note", false), r.setSeriesUsed(8, true), r.setSeriesUsed(13, true), r.clearSeries(),
             r.setSeriesUsed(13, true);
       },
       true},
  };
  const std::string base = "# rules\ntitle:Default\n1\n8\n*\n";
  for (const Case& c : cases) {
    // Both ways into the file are tried, as the checks must be the same. An update replaces the
    // one record of the base text and an append adds a second one.
    for (const bool update : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (update ? ", updated" : ", appended"));
      TempFolder folder;
      const std::string path = folder.write("rules", base);
      halvorn::pv_fragrulesfile file(path.c_str(), nullptr);
      pv_fragmentationrules rules;
      rules.setTitle("ESI-QUAD");
      c.make(rules);
      if (update) {
        // The result of the call is not used. Whether the file took the rules is judged further
        // down from its contents, in the same way for update and append.
        file.updateInstrumentByNumber(0, rules);
      } else {
        file.appendInstrument(&rules);
      }
      // The shot has one text line for each instrument: title, the two internal masses and a 1 or
      // 0 for each series number from 1 up to the last. Comparing it covers a changed value as
      // well as a lost or added record.
      const auto shot = [](const halvorn::pv_fragrulesfile& f) {
        std::string out;
        for (int i = 0; i < f.getNumberOfInstruments(); ++i) {
          const pv_fragmentationrules* r = f.getInstrumentByNumber(i);
          out += r->getTitle() + " " + exact(r->getMinInternalMass()) + " " + exact(r->getMaxInternalMass()) + " ";
          for (int k = 1; k <= pv_fragmentationrules::getLastSeries(); ++k) out += r->isSeriesUsed(k) ? "1" : "0";
          out += "\n";
        }
        return out;
      };
      const std::string held = shot(file);
      // This is the shot of the untouched base file: masses 0 and 700, which the text does not
      // state, and a 1 at places 1 and 8 of the 25. Any other shot means that the rules were
      // taken. A change to the base text or to the number of series needs a change here as well.
      const bool taken = held != "Default 0 700 1000000100000000000000000\n";
      EXPECT_EQ(taken, c.taken) << held;
      ASSERT_TRUE(file.save_file()) << file.getLastErrorString();
      const std::string first = TempFolder::read(path);
      halvorn::pv_fragrulesfile again(path.c_str(), nullptr);
      // The file must read as valid also after a refusal. A record that the reader has to repair
      // would fail here or give another shot on the next line.
      EXPECT_TRUE(again.isValid()) << again.getLastErrorString() << "\n" << first;
      EXPECT_EQ(shot(again), held) << first;
      ASSERT_TRUE(again.save_file());
      EXPECT_EQ(TempFolder::read(path), first);
    }
  }
}

// The masses file: a mass the reader refuses, or takes for another, is refused by its setter;
// a mass taken is held as the line holds it.
TEST(MassesSetters, MassesHeldAreTheMassesReadBack) {
  using halvorn::pv_masses;
  // As with the options, no case says whether its value is taken. A refused mass leaves the old
  // one, and the comparison holds for both outcomes.
  struct Case {
    const char* name;
    std::function<void(pv_masses&)> set;
  };
  // The values have more decimals than a line keeps, lie outside the range for a residue, or are
  // no number. One residue is given as the small letter 'a', which the shot below would show under
  // 'A' if it were taken.
  const std::vector<Case> cases = {
      {"residue 57.0214637236", [](pv_masses& m) { m.setResidueMasses('G', 57.0214637236, 57.05132); }},
      {"residue above 300", [](pv_masses& m) { m.setResidueMasses('W', 400.0, 400.2); }},
      {"residue below 0", [](pv_masses& m) { m.setResidueMasses('a', -1.0, 71.0779); }},
      {"hydrogen 1.00782503207", [](pv_masses& m) { m.setHydrogenMass(1.00782503207, 1.00794); }},
      {"oxygen not a number", [](pv_masses& m) { m.setOxygenMass(std::nan(""), 15.9994); }},
      {"electron 0.00549", [](pv_masses& m) { m.setElectronMass(0.00549); }},
      {"electron 10.00549", [](pv_masses& m) { m.setElectronMass(10.00549); }},
      {"electron 0.00054858", [](pv_masses& m) { m.setElectronMass(0.00054858); }},
  };
  // The shot takes both masses of the 26 letters, the monoisotopic masses of hydrogen and oxygen
  // and the electron mass. A setter that changed a neighbour by mistake would show up as well as
  // one whose value is not read back.
  const auto shot = [](const pv_masses& m) {
    std::string out;
    for (char c = 'A'; c <= 'Z'; ++c)
      out += exact(m.getResidueMass(halvorn::MASS_TYPE_MONO, c)) + "," + exact(m.getResidueMass(halvorn::MASS_TYPE_AVE, c)) + " ";
    return out + exact(m.getHydrogenMass(halvorn::MASS_TYPE_MONO)) + " " + exact(m.getOxygenMass(halvorn::MASS_TYPE_MONO)) +
           " " + exact(m.getElectronMass());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    // The file states two masses. The others keep the values that the object has without them, and
    // the read is still valid, so the setters also work on masses that have no line yet.
    const std::string path = folder.write("masses", "# masses\nA: 71.037114, 71.0779\nELECTRON: 0.000549, 0.000549\n");
    pv_masses masses(path.c_str(), nullptr);
    ASSERT_TRUE(masses.isValid()) << masses.getLastErrorString();
    c.set(masses);
    // The masses are taken after the setter, as rounded for the line. If a setter kept more digits
    // than it writes, this text and the one after the read would differ.
    const std::string held = shot(masses);
    ASSERT_TRUE(masses.save_file()) << masses.getLastErrorString();
    const std::string first = TempFolder::read(path);
    pv_masses again(path.c_str(), nullptr);
    EXPECT_TRUE(again.isValid()) << again.getLastErrorString() << "\n" << first;
    EXPECT_EQ(shot(again), held) << first;
    ASSERT_TRUE(again.save_file());
    EXPECT_EQ(TempFolder::read(path), first);
  }
}

// The enzymes and taxonomy choices files: a record the reader would take otherwise is refused.
TEST(ListFileSetters, RecordsTakenAreTheRecordsReadBack) {
  // The two files have different types, so a case here is a function that does the whole round
  // trip. The helpers below build such functions from a title and the expected outcome.
  struct Case {
    const char* name;
    std::function<void(TempFolder&)> run;
  };
  const auto enzymes = [](std::string title, bool taken) {
    // Title and outcome are captured by value, because the returned function runs later, when the
    // parameters of the helper no longer exist. Its assertions are allowed there since it returns
    // nothing.
    return [title, taken](TempFolder& folder) {
      const std::string path = folder.write("enzymes", "Title:Trypsin\nCleavage:KR\nRestrict:P\nCterm\n*\n");
      halvorn::pv_enzymefile file(path.c_str(), nullptr);
      halvorn::pv_enzyme enzyme;
      // A title that is refused leaves the enzyme without one, and the append that follows must
      // then be refused too. The test does not ask which of the two calls said no.
      enzyme.setTitle(title.c_str());
      enzyme.addCutter(halvorn::pv_enzyme::CTERM_CUTTER, "K", "");
      file.appendEnzyme(&enzyme);
      // The base has one enzyme, Trypsin, so two means taken and one means refused. The last
      // record compared below is then the new enzyme or Trypsin itself, which makes the same check
      // fit both outcomes.
      EXPECT_EQ(file.getNumberOfEnzymes(), taken ? 2 : 1);
      ASSERT_TRUE(file.save_file());
      halvorn::pv_enzymefile again(path.c_str(), nullptr);
      EXPECT_TRUE(again.isValid()) << again.getLastErrorString();
      // This has to stop the run when it fails, because the number is used as an index on the next
      // line.
      ASSERT_EQ(again.getNumberOfEnzymes(), file.getNumberOfEnzymes());
      EXPECT_EQ(again.getEnzymeByNumber(again.getNumberOfEnzymes() - 1)->getTitle(),
                file.getEnzymeByNumber(file.getNumberOfEnzymes() - 1)->getTitle());
    };
  };
  const auto choices = [](std::string title, int id, bool taken) {
    return [title, id, taken](TempFolder& folder) {
      const std::string path = folder.write("taxonomy", "Title:All entries\n*\n");
      halvorn::pv_taxonomyfile file(path.c_str(), nullptr);
      halvorn::pv_taxonomychoice choice;
      choice.setTitle(title.c_str());
      // The id is given to the choice whatever happened to its title. A choice that lost its title
      // must not slip into the file on the strength of its id.
      choice.appendIncludeTaxonomy(id);
      file.appendEntry(&choice);
      EXPECT_EQ(file.getNumberOfEntries(), taken ? 2 : 1);
      ASSERT_TRUE(file.save_file());
      halvorn::pv_taxonomyfile again(path.c_str(), nullptr);
      EXPECT_TRUE(again.isValid()) << again.getLastErrorString();
      ASSERT_EQ(again.getNumberOfEntries(), file.getNumberOfEntries());
      const halvorn::pv_taxonomychoice* last = again.getEntryByNumber(again.getNumberOfEntries() - 1);
      const halvorn::pv_taxonomychoice* held = file.getEntryByNumber(file.getNumberOfEntries() - 1);
      EXPECT_EQ(last->getTitle(), held->getTitle());
      EXPECT_EQ(last->getNumberOfIncludeTaxonomies(), held->getNumberOfIncludeTaxonomies());
    };
  };
  // The long titles are 600 letters for an enzyme and 1100 for a choice, both beyond what one line
  // of their file takes. The title "Mammals\n*" would close its record after the first line, since
  // a star ends a record in these files.
  const std::vector<Case> cases = {
      {"enzyme", enzymes("Lys-C", true)},
      {"enzyme title over two lines", enzymes("Lys\nCleavage:DE", false)},
      {"enzyme title longer than a line", enzymes(std::string(600, 'E'), false)},
      {"choice", choices("Mammals", 40674, true)},
      {"choice title in blanks", choices("Mammals  ", 40674, false)},
      {"choice title over two lines", choices("Mammals\n*", 40674, false)},
      {"choice title longer than a line", choices(std::string(1100, 'M'), 40674, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    c.run(folder);
  }
}


// ---- the other sections' setters: hostile values ----

// A value that would end its section and open another, and the other texts the readers of
// the main file take otherwise: blanks, tabs, nothing, quotes, separators, a comment's or an
// end line's beginning, a line longer than the reader's.
std::vector<std::string> hostileTexts() {
  // The first text closes its section, adds an Options section with MaxQueries 77 and ends with a
  // Cron header that would take up the end line left over from the real section, so the file would
  // still look well formed. Since kHostileBase states 500, a 77 gives it away. "plain" and
  // "ok_value" are ordinary values beside the difficult ones.
  return {"x\nend\nOptions\nMaxQueries 77\nend\nCron",
          "x\r\nend",
          "/srv/my data/sequence",
          "a\tb",
          "",
          " lead",
          "trail ",
          "#hash",
          "end",
          "END",
          "q\"uote",
          "c,omma",
          "plain",
          "ok_value",
          std::string(300, 'p'),
          std::string(1200, 'l')};
}

// Most setters find a line to replace here, while a few, such as the reboot script, have to add
// one. One database line is written with tabs and the other with blanks, so a plain save must keep
// both forms. MaxQueries 500 belongs to no setter of the table.
const char* const kHostileBase =
    "# every section a setter writes\n"
    "Databases\nTwo\t/p/two\tAA\t1\t1\t1\t1\t2\t0\t0\t1\t1\t1\t0\nThree /p/three NA 1 1 1 1 3 0 0 1 1 1\nend\n"
    "PARSE\nRULE_1 \"\\(x\\)\"\nend\n"
    "Taxonomy_2\nEnabled 1\nIdentifier human\nQuickRefSearch \"gi|\"\nPrefixRemoves A\nend\n"
    "Cluster\nEnabled 0\nDefaultNodeHomeDir /node\nParvexNodeScript ../bin/node.pl\nIPCLogfile ../logs/ipc.log\n"
    "SubClusterSet 1 2\nend\n"
    "UniGene\nHs ../unigene/Hs.seq.uniq\nend\n"
    "Options\nMaxQueries 500\nend\n"
    "Cron\nCronEnable 1\n0 4 * * *\t../bin/cleanup.pl\nend\n";

// What the setters of the main file hold, as the getters give it: databases, rules, taxonomy,
// cluster, UniGene and cron lines, and one Options value that no other setter may touch.
std::string mainFileShot(const pv_datfile& file) {
  // Fields are set apart by bars, so an empty text is seen as two bars in a row and cannot be
  // confused with a missing field. Numbers and flags are written beside the texts to catch a value
  // that ends up in the field next to its own.
  std::string out;
  const halvorn::pv_databases* d = file.getDatabases();
  for (int i = 0; i < d->getNumberOfDatabases(); ++i) {
    const halvorn::pv_databaseoptions* db = d->getDatabase(i);
    out += "db " + db->getName() + "|" + db->getPath() + "|" + std::to_string(db->getDBType()) + "|" +
           std::to_string(db->isActive()) + std::to_string(db->isBlastIndexFiles()) + std::to_string(db->isLocalRefFile()) +
           "|" + std::to_string(db->getTaxonomyParseRuleIndex()) + "\n";
  }
  // Rule numbers 0 to 3 are enough, as the base has rule 1 and the table writes rule 2. Rules that
  // are not available are left out, so a refused rule adds no line.
  for (int n = 0; n < 4; ++n) {
    const halvorn::pv_parserule* rule = file.getParseOptions()->getParseRule(n);
    if (rule->isAvailable()) out += "rule " + std::to_string(n) + " " + rule->getRuleStr() + "\n";
  }
  // Without a Taxonomy_2 section this line is simply missing from the shot. If a value made the
  // section disappear on the read-back, the two shots would differ.
  if (const halvorn::pv_taxonomyrules* t = file.getTaxonomyRules(2)) {
    out += "taxonomy " + t->getIdentifier() + "|" + t->getQuickRefSearch() + "|" + std::to_string(t->getErrorLevel());
    for (int i = 0; i < t->getNumberOfPrefixRemoves(); ++i) out += "|p" + t->getPrefixRemove(i);
    for (int i = 0; i < t->getNumberOfSuffixRemoves(); ++i) out += "|s" + t->getSuffixRemove(i);
    for (int i = 0; i < t->getNumberOfNoBreakDescLineIf(); ++i) out += "|n" + t->getNoBreakDescLineIf(i);
    for (int i = 0; i < t->getNumberOfSpeciesFiles(); ++i) out += "|f" + t->getSpeciesFile(i)->getFileName();
    out += "\n";
  }
  const halvorn::pv_clusterparams* c = file.getClusterParams();
  out += "cluster " + c->getDefaultNodeHomeDir() + "|" + c->getParvexNodeScript() + "|" + c->getIPCLogfile() + "|" +
         c->getDefaultNodeHomeDirFromMaster() + "|" + c->getParvexNodeRebootScript() + "|" +
         std::to_string(c->getDefaultNodeOS());
  for (int i = 0; i < c->getNumberOfSubClusters(); ++i)
    out += "|" + std::to_string(c->getSubClusterID(i)) + ":" + std::to_string(c->getSubClusterMaxCPU(i));
  out += "\nunigene";
  // Names and values are put in brackets because either of them may hold blanks; the shot would
  // otherwise read the same for different splits of the same words.
  const halvorn::pv_unigeneoptions* u = file.getUniGeneOptions();
  for (int i = 0; i < u->getNumberOfProperties(); ++i)
    out += " [" + u->getPropertyName(i) + "=" + u->getPropValStringByNumber(i) + "]";
  out += "\ncron";
  const halvorn::pv_cronoptions* cron = file.getCronOptions();
  for (int i = 0; i < cron->getNumberOfCronJobs(); ++i) out += " [" + cron->getCronJob(i)->getCommandStr() + "]";
  // MaxQueries closes the shot as a witness: it changes if a value of another section manages to
  // write an Options line.
  out += "\noptions " + std::to_string(file.getParvexOptions()->getMaxQueries()) + "\n";
  return out;
}

using TextSetter = std::function<void(pv_datfile&, const std::string&)>;

// The section type is named by the caller and the two member pointers say how to fetch and replace
// it. One change function thus becomes a setter that works on a whole file.
template <typename Section>
TextSetter inSection(const Section* (pv_datfile::*get)() const, void (pv_datfile::*set)(const Section*),
                     std::function<void(Section&, const std::string&)> change) {
  return [get, set, change](pv_datfile& file, const std::string& text) {
    // The getter's result is dereferenced without a check, which suits sections whose getter gives
    // an object in any case. Taxonomy sections can be null and have their own helper below.
    Section section(*(file.*get)());
    // Whether the change was taken is not asked. A refusal leaves the copy as it was and the file
    // gets the same section back, which must be as harmless as a change.
    change(section, text);
    (file.*set)(&section);
  };
}

TextSetter onDatabase(std::function<void(halvorn::pv_databaseoptions&, const std::string&)> change) {
  return inSection<halvorn::pv_databases>(&pv_datfile::getDatabases, &pv_datfile::setDatabases,
                                          [change](halvorn::pv_databases& d, const std::string& text) {
                                            // Database 0 of the base is the one named Two. Two
                                            // refusals are possible: by the setter of the single
                                            // database, or by the section when the changed line
                                            // would be read otherwise.
                                            halvorn::pv_databaseoptions db(*d.getDatabase(0));
                                            change(db, text);
                                            d.updateDatabaseByNumber(0, db);
                                          });
}

TextSetter onTaxonomy(std::function<void(halvorn::pv_taxonomyrules&, const std::string&)> change) {
  return [change](pv_datfile& file, const std::string& text) {
    // The file text must have a Taxonomy_2 section, since the pointer is used without a check.
    // Both base texts that go through this helper contain one.
    halvorn::pv_taxonomyrules rules(*file.getTaxonomyRules(2));
    change(rules, text);
    file.setTaxonomyRules(2, &rules);
  };
}

TextSetter onCluster(std::function<void(halvorn::pv_clusterparams&, const std::string&)> change) {
  return inSection<halvorn::pv_clusterparams>(&pv_datfile::getClusterParams, &pv_datfile::setClusterParams, change);
}

// Every text setter of the main file's sections besides Options and WWW.
std::vector<std::pair<const char*, TextSetter>> textSetters() {
  using D = halvorn::pv_databaseoptions;
  using T = halvorn::pv_taxonomyrules;
  using C = halvorn::pv_clusterparams;
  // The order matters to the random run further down, which removes the first pair because it
  // renames a database. A new setter may be added at the end or in the middle, but not before
  // "database name".
  return {
      {"database name", onDatabase([](D& d, const std::string& t) { d.setName(t.c_str()); })},
      {"database path", onDatabase([](D& d, const std::string& t) { d.setPath(t.c_str()); })},
      {"new database", inSection<halvorn::pv_databases>(&pv_datfile::getDatabases, &pv_datfile::setDatabases,
                                                        [](halvorn::pv_databases& d, const std::string& t) {
                                                          // The text is used twice, as the name and as a part
                                                          // of the path. Both parse rule indexes are set to 1
                                                          // because RULE_1 is the rule that the base texts
                                                          // define.
                                                          D db;
                                                          db.setName(t.c_str());
                                                          db.setPath(("/p/" + t).c_str());
                                                          db.setAccessionParseRuleIndex(1);
                                                          db.setDescriptionParseRuleIndex(1);
                                                          db.setActive(true);
                                                          d.appendDatabase(&db);
                                                        })},
      {"parse rule", inSection<halvorn::pv_parseoptions>(&pv_datfile::getParseOptions, &pv_datfile::setParseOptions,
                                                         [](halvorn::pv_parseoptions& p, const std::string& t) {
                                                           // The rule goes into slot 2, which is empty in the
                                                           // base, and is marked available even when its text
                                                           // was refused. The section must then cope with an
                                                           // available rule that has no text.
                                                           halvorn::pv_parserule rule;
                                                           rule.setRuleStr(t.c_str());
                                                           rule.setAvailable(true);
                                                           p.setParseRule(2, &rule);
                                                         })},
      {"node home folder", onCluster([](C& c, const std::string& t) { c.setDefaultNodeHomeDir(t.c_str()); })},
      {"node script", onCluster([](C& c, const std::string& t) { c.setParvexNodeScript(t.c_str()); })},
      {"IPC log file", onCluster([](C& c, const std::string& t) { c.setIPCLogfile(t.c_str()); })},
      {"node home folder from master", onCluster([](C& c, const std::string& t) { c.setDefaultNodeHomeDirFromMaster(t.c_str()); })},
      {"node reboot script", onCluster([](C& c, const std::string& t) { c.setParvexNodeRebootScript(t.c_str()); })},
      {"master computer", onCluster([](C& c, const std::string& t) {
         // The shot has no field for the master computer. This setter is checked through the error
         // list, the unchanged other values and the second save, which must give the same bytes.
         halvorn::pv_computeraddress address;
         address.setHostName(t.c_str());
         c.setMasterComputer(&address);
       })},
      {"cron command", inSection<halvorn::pv_cronoptions>(&pv_datfile::getCronOptions, &pv_datfile::setCronOptions,
                                                          [](halvorn::pv_cronoptions& c, const std::string& t) {
                                                            // Minute, hour and month are filled in because the
                                                            // section refuses a job without them. With these
                                                            // set, the command is the one thing left that can
                                                            // make it refuse the job.
                                                            halvorn::pv_cronjob job;
                                                            job.setMinute(30, true);
                                                            job.setHour(4, true);
                                                            job.setMonthOfYear(1, true);
                                                            job.setCommandStr(t.c_str());
                                                            c.appendCronJob(&job);
                                                          })},
      {"taxonomy identifier", onTaxonomy([](T& r, const std::string& t) { r.setIdentifier(t.c_str()); })},
      {"quick reference search", onTaxonomy([](T& r, const std::string& t) { r.setQuickRefSearch(t.c_str()); })},
      {"prefix", onTaxonomy([](T& r, const std::string& t) { r.appendPrefixRemove(t.c_str()); })},
      {"suffix", onTaxonomy([](T& r, const std::string& t) { r.appendSuffixRemove(t.c_str()); })},
      {"no-break entry", onTaxonomy([](T& r, const std::string& t) { r.appendNoBreakDescLineIf(t.c_str()); })},
      {"species file", onTaxonomy([](T& r, const std::string& t) {
         halvorn::pv_taxspeciesfiles species;
         species.setFileName(t.c_str());
         r.appendSpeciesFile(&species);
       })},
      {"UniGene value", inSection<halvorn::pv_unigeneoptions>(&pv_datfile::getUniGeneOptions, &pv_datfile::setUniGeneOptions,
                                                              [](halvorn::pv_unigeneoptions& u, const std::string& t) {
                                                                // The name Mm has no line in the base, so this
                                                                // setter has to add one, while Hs beside it must
                                                                // keep its value.
                                                                u.setPropValStringByName("Mm", t.c_str(), false);
                                                              })},
      {"UniGene name", inSection<halvorn::pv_unigeneoptions>(&pv_datfile::getUniGeneOptions, &pv_datfile::setUniGeneOptions,
                                                             [](halvorn::pv_unigeneoptions& u, const std::string& t) {
                                                               u.appendProperty(t.c_str(), "1", " ", false);
                                                             })},
  };
}

// Each text through each setter: what the setter holds is what the next read gives back (a
// value it cannot hold is refused and changes nothing), no value writes a line of another
// section, the read finds nothing wrong, and a second save writes the same bytes.
TEST(MainFileSetters, HostileTextsAreRefusedOrReadBack) {
  TempFolder folder;
  {
    // The base has to read without errors and save unchanged before any setter is tried. Otherwise
    // a failure in the loop could come from the base text itself.
    auto plain = halvorn_test::readDatText(folder, kHostileBase);
    ASSERT_EQ(halvorn_test::errorCodes(*plain), "");
    ASSERT_EQ(halvorn_test::savedText(folder, *plain), kHostileBase);
  }
  // With 19 setters and 16 texts the loop runs 304 times. Each run reads the base anew, so no
  // value is left over from the one before.
  for (const auto& setter : textSetters()) {
    for (const std::string& text : hostileTexts()) {
      // The text is cut to 40 characters for the message, since the longest one has 1200.
      SCOPED_TRACE(std::string(setter.first) + " <" + text.substr(0, 40) + ">");
      auto file = halvorn_test::readDatText(folder, kHostileBase);
      setter.second(*file, text);
      // The shot is taken from memory before the save. It shows what the setter claims to hold,
      // and the shot of the file read back has to match it, whether the text was taken or not.
      const std::string held = mainFileShot(*file);
      const std::string first = halvorn_test::savedText(folder, *file);
      auto again = halvorn_test::readDatText(folder, first);
      EXPECT_EQ(mainFileShot(*again), held) << first;
      EXPECT_EQ(halvorn_test::errorCodes(*again), "") << first;
      // The comparison above would miss a wrong value that is the same on both sides. The fixed
      // 500 does not: it fails as soon as the line with 77 from the first hostile text is read as
      // an option.
      EXPECT_EQ(again->getParvexOptions()->getMaxQueries(), 500) << first;
      EXPECT_EQ(halvorn_test::savedText(folder, *again), first);
    }
  }
}

// Numbers the readers replace or cannot place: refused, with the value held before.
TEST(MainFileSetters, NumbersTheReaderWouldReplaceAreRefused) {
  halvorn::pv_databaseoptions db;
  ASSERT_TRUE(db.setName("Db"));
  ASSERT_TRUE(db.setPath("/p"));
  // The accepted types are 0 and 1, so the refused values lie just below, just above and well
  // above them. The getter is asked after each one to show that the 0 held before is still there.
  for (int type : {-1, 2, 7}) {
    EXPECT_FALSE(db.setDBType(type)) << type;
    EXPECT_EQ(db.getDBType(), 0);
  }
  EXPECT_TRUE(db.setDBType(1));
  // An empty name or path would leave a gap in the line, and the reader would take the next field
  // in its place.
  EXPECT_FALSE(db.setName(""));
  EXPECT_FALSE(db.setPath(""));
  EXPECT_EQ(db.getPath(), "/p");
  // The two flags exclude each other: once the index files are switched on, the local reference
  // file is refused.
  db.setBlastIndexFiles(true);
  EXPECT_FALSE(db.setLocalRefFile(true));
  EXPECT_FALSE(db.setTaxonomyParseRuleIndex(4));
  EXPECT_EQ(db.getTaxonomyParseRuleIndex(), -1);
  halvorn::pv_databases databases;
  EXPECT_FALSE(databases.appendDatabase(nullptr));
  // The temporary object lives until the end of the whole expression, so the pointer is valid
  // during the call. A database without name and path has no line that could be read back, and is
  // refused like the null pointer before it.
  EXPECT_FALSE(databases.appendDatabase(std::make_unique<halvorn::pv_databaseoptions>().get()));
  EXPECT_TRUE(databases.appendDatabase(&db));

  halvorn::pv_clusterparams cluster;
  // The highest number taken is 49, as the next call shows, so 50 is the first one outside. The
  // value held stays at 0 until then.
  for (int id : {-3, 50, 99999}) EXPECT_FALSE(cluster.setThisSubClusterID(id)) << id;
  EXPECT_EQ(cluster.getThisSubClusterID(), 0);
  EXPECT_TRUE(cluster.setThisSubClusterID(49));
  // The sub-cluster number has the same upper bound here. The two calls after it use a valid
  // number with an impossible count, 0 and 70000, and the list must still be empty after the three
  // refusals.
  EXPECT_FALSE(cluster.appendSubCluster(50, 2));
  EXPECT_FALSE(cluster.appendSubCluster(1, 0));
  EXPECT_FALSE(cluster.appendSubCluster(1, 70000));
  EXPECT_EQ(cluster.getNumberOfSubClusters(), 0);
  // The cast makes a value that the enumeration does not name. The setter has to check the number
  // itself, since the type alone does not keep it out.
  EXPECT_FALSE(cluster.setDefaultNodeOS(static_cast<halvorn::OPERATING_SYS>(9)));
  EXPECT_EQ(cluster.getDefaultNodeOS(), halvorn::OS_WINDOWS_NT);

  halvorn::pv_taxonomyrules rules;
  EXPECT_FALSE(rules.setErrorLevel(-2));
  EXPECT_EQ(rules.getErrorLevel(), 1);
  // Here the outcome is seen in the value alone: after -5 the id is -1, not the negative number
  // given.
  rules.setDBLevelTaxId(-5);
  EXPECT_EQ(rules.getDBLevelTaxId(), -1);
  // A prefix is held as a read gives it back.
  EXPECT_TRUE(rules.appendPrefixRemove("plain"));
  // The held form is in capitals with a blank after it, though the text given was "plain". The
  // object shows this form at once and not only after a save and a read, which keeps the shots
  // before and after equal.
  EXPECT_EQ(rules.getPrefixRemove(0), "PLAIN ");
  EXPECT_FALSE(rules.appendPrefixRemove("two words"));
  EXPECT_EQ(rules.getNumberOfPrefixRemoves(), 1);

  halvorn::pv_cronjob job;
  // The line break would make "end" a line of its own and close the Cron section. The command with
  // a trailing blank is refused next, while an empty command is accepted and the job then has an
  // empty line text.
  EXPECT_FALSE(job.setCommandStr("run\nend"));
  EXPECT_FALSE(job.setCommandStr("run "));
  EXPECT_TRUE(job.setCommandStr(""));
  EXPECT_EQ(job.getStringValue(), "");
  EXPECT_TRUE(job.setCommandStr("run now"));
  halvorn::pv_cronoptions cron;
  EXPECT_FALSE(cron.appendCronJob(&job));  // no minute: the reader refuses "*" there
  job.setMinute(5, true);
  EXPECT_FALSE(cron.appendCronJob(&job));  // no hour and no month: empty fields
  job.setHour(4, true);
  job.setMonthOfYear(1, true);
  // The same job is taken now that minute, hour and month are set; nothing else about it has
  // changed. The section checks the job as it would be written, not the command alone.
  EXPECT_TRUE(cron.appendCronJob(&job));
  EXPECT_EQ(cron.getNumberOfCronJobs(), 1);

  halvorn::pv_parserule rule;
  EXPECT_FALSE(rule.setRuleStr("a\nb"));
  // The rule object takes this text of 127 letters, yet the section refuses the rule below and
  // slot 3 stays unavailable. A text can thus pass its own setter and still be turned down where
  // its full line is known.
  ASSERT_TRUE(rule.setRuleStr(std::string(127, 'r').c_str()));
  rule.setAvailable(true);
  halvorn::pv_parseoptions parse;
  EXPECT_FALSE(parse.setParseRule(3, &rule));
  EXPECT_FALSE(parse.getParseRule(3)->isAvailable());

  halvorn::pv_unigeneoptions unigene;
  // Three ways to close the section are tried: a value with a line break, a property called "end"
  // and a free text that starts with "END". The refusal has to ignore letter case, because the
  // reader does so with end lines.
  EXPECT_FALSE(unigene.setPropValStringByName("Hs", "a\nend", false));
  EXPECT_FALSE(unigene.appendProperty("end", "", "", false));
  EXPECT_FALSE(unigene.appendText("END here", false));
  EXPECT_EQ(unigene.getNumberOfProperties(), 0);
}

// ---- the round-trip property over random setter operations ----

std::string fixed(double value, int decimals) {
  // The buffer size is passed on, so a very long number would be cut and not written past the end.
  // The values printed this way in the run are short.
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// What the setters of the run change, as the getters give it.
std::string snapshot(const pv_datfile& file) {
  // Each value is printed that the random operations may change, so an operation cannot alter
  // something unseen. An operation on a new value needs a field here, or its round trip is not
  // checked.
  std::string out;
  const halvorn::pv_parvexoptions* o = file.getParvexOptions();
  out += "options " + std::to_string(o->getMassDecimalPlaces()) + " " + std::to_string(o->getMailTransport()) + " " +
         std::to_string(o->getProteinsInResultsFile()) + " " + std::to_string(o->getSelectSwitch()) + " " +
         fixed(o->getMudpitSwitch(), 7) + " " + fixed(o->getPrecursorCutOutLowerLimit(), 2) + " " +
         fixed(o->getPrecursorCutOutUpperLimit(), 2) + " " + o->getErrorLogFile() + " " +
         std::to_string(o->isSaveLastQueryAsc()) + " " + std::to_string(o->getMaxQueries()) + "\n";
  // The limits and the switch are printed again with all their digits. The line above shows them
  // rounded, which is easier to read in a failure, while this one does the strict comparison.
  out += "numbers " + exact(o->getShowSubsets()) + " " + exact(o->getCentroidWidth()) + " " +
         exact(o->getFeatureTableMinScore()) + " " + exact(o->getSigThreshold()) + " " + exact(o->getMudpitSwitch()) +
         " " + exact(o->getPrecursorCutOutLowerLimit()) + " " + exact(o->getPrecursorCutOutUpperLimit()) + " " +
         std::to_string(o->getVmemory()) + " " + o->getParvexMessage() + "\n";
  const halvorn::pv_clusterparams* c = file.getClusterParams();
  out += "cluster " + std::to_string(c->getIPCTimeout()) + " " + std::to_string(c->getIPCLogging()) + " " +
         std::to_string(c->isEnabled()) + "\n";
  out += "cron " + std::to_string(file.getCronOptions()->isCronEnabled()) + "\n";
  const halvorn::pv_processoroptions* p = file.getProcessors();
  out += "processors";
  for (int i = 0; i < p->getNumberOfProcessors(); ++i) out += " " + std::to_string(p->getProcessor(i));
  for (int i = 0; i < p->getNumberOfDatabases(); ++i)
    out += " " + p->getDatabase(i)->getName() + "=" + p->getDatabase(i)->getStringValue();
  out += "\nwww";
  const halvorn::pv_wwwoptions* w = file.getWWWOptions();
  // The line name is used and not the plain name, so entries of different type under the same name
  // stay apart in the snapshot.
  for (int i = 0; i < w->getNumberOfEntries(); ++i) {
    const halvorn::pv_wwwentry* e = w->getEntry(i);
    out += " " + e->getLineName() + ":" + std::to_string(e->getParseRule()) + ":" + e->getHostName() + ":" + e->getPath();
  }
  const halvorn::pv_taxonomyrules* t = file.getTaxonomyRules(2);
  if (t != nullptr) {
    out += "\ntaxonomy " + std::to_string(t->getErrorLevel()) + " " + std::to_string(t->isEnabled()) + " " +
           std::to_string(t->getNumberOfPrefixRemoves());
  }
  // The other sections' text setters (hostile texts among the random operations).
  return out + "\n" + mainFileShot(file);
}

// The base gathers the odd spellings that the tests above take one by one: a second ProcessorSet
// line, names that differ in letter case, keys with a colon, two lines for one switch, two Options
// parts and a second Processor part after the databases. The random operations then meet them in
// combination.
const char* const kPropertyBase =
    "# random operations start from here\n"
    "Processor\nProcessorSet=0,1\nprocessorset 2\nend\n"
    "Databases\nTwo /p AA 1 1 1 1 2 0 0 1 1 1\nThree /p AA 1 1 1 1 3 0 0 1 1 1\nend\n"
    "PARSE\nRULE_1 \"\\(x\\)\"\nend\n"
    "WWW\nNCBInr_SEQ\t\"1\"\t\"h\"\t\"80\"\t\"/n\"\nncbinr_SEQ\t\"1\"\t\"h\"\t\"80\"\t\"/l\"\nend\n"
    "Taxonomy_2\nErrorLevel:2\nEnabled 1\nPrefixRemoves A\nPrefixRemoves B\nend\n"
    "Cluster\nEnabled 0\nIPCTimeout:20\nIPCLogging 1\nend\n"
    "Processor\nTwo=0,1\n# second part\nend\n"
    "Options\nMassDecimalPlaces:4\nMailTransport 1\nSelectSwitch 7\nend\n"
    "Cron\nCronEnable 1\nCronEnabled 0\nend\n"
    "Options\n# a second Options part\nErrorLogFile ../logs/e.txt\nend\n"
    "UniGene\nHs ../unigene/Hs\nend\n"
    "# the end\n";

using Operation = std::function<void(pv_datfile&, std::mt19937&)>;

// The section type has to be named, as in on<O>, while the other three are worked out from the
// arguments. In contrast to inSection, the change gets the random generator and draws its own
// values.
template <typename Section, typename Get, typename Set, typename Change>
Operation on(Get get, Set set, Change change) {
  return [get, set, change](pv_datfile& file, std::mt19937& random) {
    Section section(*(file.*get)());
    change(section, random);
    (file.*set)(&section);
  };
}

// Both ends are included, so pick(random, 0, 3) gives one of four values. Callers that index an
// array have to pass its size minus one.
int pick(std::mt19937& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

// A number with many digits, at times beyond the range a key takes.
double anyNumber(std::mt19937& random, double low, double high) {
  // The lower end is included and the upper one is not. A value drawn here has far more digits
  // than a line keeps, so a setter must round it or refuse it.
  return std::uniform_real_distribution<double>(low, high)(random);
}

std::vector<Operation> operations() {
  using O = halvorn::pv_parvexoptions;
  using C = halvorn::pv_clusterparams;
  using P = halvorn::pv_processoroptions;
  using W = halvorn::pv_wwwoptions;
  // These helpers fix the getter and setter of one section, so an entry in the list below states
  // nothing but the change.
  const auto options = [](std::function<void(O&, std::mt19937&)> f) {
    return on<O>(&pv_datfile::getParvexOptions, &pv_datfile::setParvexOptions, f);
  };
  const auto cluster = [](std::function<void(C&, std::mt19937&)> f) {
    return on<C>(&pv_datfile::getClusterParams, &pv_datfile::setClusterParams, f);
  };
  const auto processors = [](std::function<void(P&, std::mt19937&)> f) {
    return on<P>(&pv_datfile::getProcessors, &pv_datfile::setProcessors, f);
  };
  const auto www = [](std::function<void(W&, std::mt19937&)> f) {
    return on<W>(&pv_datfile::getWWWOptions, &pv_datfile::setWWWOptions, f);
  };
  const auto taxonomy = [](std::function<void(halvorn::pv_taxonomyrules&, std::mt19937&)> f) {
    // The taxonomy setters need the section's number, which the general helper cannot pass. The
    // pointer is used without a check, since kPropertyBase has a Taxonomy_2 section.
    return Operation([f](pv_datfile& file, std::mt19937& random) {
      halvorn::pv_taxonomyrules rules(*file.getTaxonomyRules(2));
      f(rules, random);
      file.setTaxonomyRules(2, &rules);
    });
  };
  // Several ranges go past what the setters take, for example -1 to 4 for the number of proteins,
  // where 0 is refused. A refused operation counts as well: the old value has to survive. The
  // place in this list is the number shown in a failure message, so inserting an entry shifts the
  // numbers after it.
  return {
      options([](O& o, std::mt19937& r) { o.setMassDecimalPlaces(pick(r, 0, 9)); }),
      options([](O& o, std::mt19937& r) { o.setMailTransport(pick(r, -2, 5)); }),
      options([](O& o, std::mt19937& r) { o.setProteinsInResultsFile(pick(r, -1, 4)); }),
      options([](O& o, std::mt19937& r) { o.setSelectSwitch(pick(r, 0, 5000)); }),
      options([](O& o, std::mt19937& r) { o.setMudpitSwitch(pick(r, 0, 64) / 8.0); }),
      options([](O& o, std::mt19937& r) { o.setPrecursorCutOutLowerLimit(pick(r, -2, 60) * 25.0); }),
      options([](O& o, std::mt19937& r) { o.setPrecursorCutOutUpperLimit(pick(r, -2, 60) * 25.0); }),
      options([](O& o, std::mt19937& r) { o.setErrorLogFile(("../logs/e" + std::to_string(pick(r, 0, 9))).c_str()); }),
      options([](O& o, std::mt19937& r) { o.setSaveLastQueryAsc(pick(r, 0, 1) == 1); }),
      options([](O& o, std::mt19937& r) { o.setMaxQueries(pick(r, 0, 20)); }),
      options([](O& o, std::mt19937& r) { o.setShowSubsets(pick(r, -1, 5) / 4.0); }),
      options([](O& o, std::mt19937& r) { o.setCentroidWidth(anyNumber(r, -1, 11)); }),
      options([](O& o, std::mt19937& r) { o.setFeatureTableMinScore(anyNumber(r, -1, 1e6)); }),
      options([](O& o, std::mt19937& r) { o.setSigThreshold(anyNumber(r, -0.01, 1)); }),
      options([](O& o, std::mt19937& r) { o.setMudpitSwitch(anyNumber(r, 0, 0.001)); }),
      options([](O& o, std::mt19937& r) { o.setPrecursorCutOutLowerLimit(anyNumber(r, -2, 1500)); }),
      options([](O& o, std::mt19937& r) { o.setPrecursorCutOutUpperLimit(anyNumber(r, -2, 3000)); }),
      options([](O& o, std::mt19937& r) {
        // The range goes from -3 up to 2 to the power of 40, or 1,099,511,627,776. Values of that
        // size need more than 32 bits on the way through the text and back.
        o.setVmemory(static_cast<int64_t>(std::uniform_int_distribution<int64_t>(-3, INT64_C(1) << 40)(r)));
      }),
      options([](O& o, std::mt19937& r) {
        static const char* const texts[] = {"back at one", " lead", "trail ", "a: b", "", "two\nlines"};
        // The highest index, 5, belongs to the last of the six texts and has to grow with the
        // array.
        o.setParvexMessage(texts[pick(r, 0, 5)]);
      }),
      cluster([](C& c, std::mt19937& r) { c.setIPCTimeout(pick(r, -1, 50)); }),
      cluster([](C& c, std::mt19937& r) { c.setIPCLogging(pick(r, -1, 3)); }),
      cluster([](C& c, std::mt19937& r) { c.setEnabled(pick(r, 0, 1) == 1); }),
      on<halvorn::pv_cronoptions>(&pv_datfile::getCronOptions, &pv_datfile::setCronOptions,
                                  [](halvorn::pv_cronoptions& c, std::mt19937& r) { c.setCronEnabled(pick(r, 0, 1) == 1); }),
      processors([](P& p, std::mt19937& r) { p.appendProcessor(pick(r, 0, 7)); }),
      processors([](P& p, std::mt19937&) { p.clearProcessors(); }),
      processors([](P& p, std::mt19937&) { p.clearDatabases(); }),
      processors([](P& p, std::mt19937& r) {
        halvorn::pv_dbprocessors list;
        // Both names are defined in the Databases section of the base, and the line can be placed
        // in the Processor part that follows it.
        list.setName(pick(r, 0, 1) == 0 ? "Two" : "Three");
        list.appendThreadProcessorID(pick(r, 0, 3));
        p.appendDatabase(&list);
      }),
      www([](W& w, std::mt19937& r) {
        // The first two names differ in letter case alone and are both in the base. An entry of
        // the same name may meet an existing one, a new one or one of the other type.
        static const char* const names[] = {"NCBInr", "ncbinr", "SwissProt", "X"};
        halvorn::pv_wwwentry entry;
        entry.setName(names[pick(r, 0, 3)]);
        entry.setType(pick(r, 0, 1) == 0 ? halvorn::WWW_SEQ : halvorn::WWW_REP);
        entry.setPath(("/p" + std::to_string(pick(r, 0, 9))).c_str());
        w.appendEntry(&entry);
      }),
      www([](W& w, std::mt19937&) { w.clearEntries(); }),
      taxonomy([](halvorn::pv_taxonomyrules& t, std::mt19937& r) { t.setErrorLevel(pick(r, 0, 4)); }),
      taxonomy([](halvorn::pv_taxonomyrules& t, std::mt19937& r) { t.setEnabled(pick(r, 0, 1) == 1); }),
      taxonomy([](halvorn::pv_taxonomyrules& t, std::mt19937& r) {
        // One letter from C to H is added, so it differs from the A and B that the base already
        // has. Repeated draws may add the same letter twice.
        t.appendPrefixRemove(std::string(1, static_cast<char>('C' + pick(r, 0, 5))).c_str());
      }),
      taxonomy([](halvorn::pv_taxonomyrules& t, std::mt19937&) { t.clearPrefixRemoves(); }),
      Operation([](pv_datfile& file, std::mt19937& r) {
        // A database renamed would leave the Processor section's lines of its old name without
        // their database: renames are the table test's, on a file without a Processor section.
        static const std::vector<std::pair<const char*, TextSetter>> setters = [] {
          std::vector<std::pair<const char*, TextSetter>> all = textSetters();
          // This drops the pair "database name" by its place, not by its name, so that setter must
          // stay the first in textSetters().
          all.erase(all.begin());
          return all;
        }();
        static const std::vector<std::string> texts = hostileTexts();
        // One random number chooses the setter and a second one the text. Size minus one is the
        // highest index, since both ends of the range count.
        setters[static_cast<std::size_t>(pick(r, 0, static_cast<int>(setters.size()) - 1))].second(
            file, texts[static_cast<std::size_t>(pick(r, 0, static_cast<int>(texts.size()) - 1))]);
      }),
      Operation([](pv_datfile& file, std::mt19937& r) {
        halvorn::pv_databases databases(*file.getDatabases());
        // The base has two databases and no operation removes one, so 0 and 1 exist in each round.
        // A database added by another operation is not changed here.
        const int at = pick(r, 0, 1);
        halvorn::pv_databaseoptions db(*databases.getDatabase(at));
        db.setDBType(pick(r, -1, 7));
        db.setBlastIndexFiles(pick(r, 0, 3) == 0);
        db.setLocalRefFile(pick(r, 0, 1) == 1);
        db.setTaxonomyParseRuleIndex(pick(r, -2, 3));
        // The section may refuse the changed database. It then keeps the old line, and the copy
        // that is set back into the file equals what was there.
        databases.updateDatabaseByNumber(at, db);
        file.setDatabases(&databases);
      }),
      cluster([](C& c, std::mt19937& r) { c.appendSubCluster(pick(r, -1, 51), pick(r, -1, 70000)); }),
      cluster([](C& c, std::mt19937& r) { c.setDefaultNodeOS(static_cast<halvorn::OPERATING_SYS>(pick(r, -1, 10))); }),
      taxonomy([](halvorn::pv_taxonomyrules& t, std::mt19937& r) { t.setErrorLevel(pick(r, -3, 4)); }),
  };
}

TEST(SettersReadBack, RandomOperationsOnTheMainFileReadBackAndSaveStably) {
  const std::vector<Operation> all = operations();
  // A fixed seed makes a failure come back on the next run. The distributions are left to the
  // standard library, so another library may draw other operations from the same seed. Adding an
  // operation also changes what each round does.
  std::mt19937 random(20261215);
  TempFolder folder;
  const std::string base = folder.write("base.dat", kPropertyBase);
  {
    // As in the table test, the base must be free of errors and save unchanged, so that later
    // differences come from the operations.
    pv_datfile plain(base.c_str(), 0, nullptr);
    ASSERT_EQ(halvorn_test::errorCodes(plain), "");
    ASSERT_EQ(halvorn_test::savedText(folder, plain), kPropertyBase);
  }
  for (int round = 0; round < 200; ++round) {
    // Each round starts from the base file and not from the result of the last one. The rounds
    // share the random generator alone, so a failure depends on at most eight operations.
    pv_datfile file(base.c_str(), 0, nullptr);
    std::string applied;
    const int count = pick(random, 1, 8);
    for (int i = 0; i < count; ++i) {
      const int which = pick(random, 0, static_cast<int>(all.size()) - 1);
      // The numbers of the operations are collected for the message, in the order in which they
      // ran.
      applied += std::to_string(which) + " ";
      all[static_cast<std::size_t>(which)](file, random);
    }
    const std::string expected = snapshot(file);
    const std::string first = halvorn_test::savedText(folder, file);
    // The name has to be that of the file savedText has just written into this folder. The
    // snapshot of it is then compared with the one taken before the save.
    pv_datfile again(folder.file("saved.dat").c_str(), 0, nullptr);
    // The first failing round ends the test. The message has the round, the operations and the
    // saved text, which is what is needed to repeat the case by hand.
    ASSERT_EQ(snapshot(again), expected) << "round " << round << ", operations " << applied << "\n" << first;
    ASSERT_EQ(halvorn_test::errorCodes(again), "") << "round " << round << ", operations " << applied << "\n" << first;
    ASSERT_EQ(halvorn_test::savedText(folder, again), first) << "round " << round << ", operations " << applied;
  }
}

// The list files: random changes of their records through the file objects' setters.
template <typename File>
void expectRandomRoundTrips(const char* text, const std::function<void(File&, std::mt19937&)>& change,
                            const std::function<std::string(const File&)>& shot) {
  // Each list file starts with the same seed of its own, so a change to one test does not alter
  // the draws of another.
  std::mt19937 random(4101);
  TempFolder folder;
  const std::string base = folder.write("base", text);
  const std::string out = folder.file("saved");
  for (int round = 0; round < 150; ++round) {
    // A type used here needs a constructor that takes a path and a null pointer, and besides it
    // isValid, setFileName and save_file. The mod file is built from four arguments and has a loop
    // of its own below.
    File file(base.c_str(), nullptr);
    ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
    const int count = pick(random, 1, 5);
    for (int i = 0; i < count; ++i) change(file, random);
    const std::string expected = shot(file);
    // The file is pointed at another path before it is saved, so the base stays as it was for the
    // rounds that follow.
    file.setFileName(out.c_str());
    ASSERT_TRUE(file.save_file()) << file.getLastErrorString();
    const std::string first = TempFolder::read(out);
    File again(out.c_str(), nullptr);
    // The record contents are compared first and the bytes after a second save next. The first
    // finds a value that is lost, the second a spelling that changes each time the file is
    // written.
    ASSERT_EQ(shot(again), expected) << "round " << round << "\n" << first;
    ASSERT_TRUE(again.save_file()) << again.getLastErrorString();
    ASSERT_EQ(TempFolder::read(out), first) << "round " << round;
  }
}

TEST(SettersReadBack, RandomChangesOfEnzymesReadBack) {
  expectRandomRoundTrips<halvorn::pv_enzymefile>(
      "# enzymes\nTitle:Trypsin\nCleavage:KR\nRestrict:P\nCterm\n*\n# two\nTitle:Asp-N\nCleavage:D\nNterm\n*\n",
      [](halvorn::pv_enzymefile& file, std::mt19937& r) {
        const int n = file.getNumberOfEnzymes();
        const int what = pick(r, 0, 3);
        // The record to copy and the place to write it to are drawn separately, so an enzyme may
        // be written over another one and bring its title along. Whatever the file makes of that
        // has to read back.
        if (what == 0 && n > 0) {
          halvorn::pv_enzyme enzyme(*file.getEnzymeByNumber(pick(r, 0, n - 1)));
          enzyme.setSemiSpecific(pick(r, 0, 1) == 1);
          enzyme.setIndependent(pick(r, 0, 1) == 1);
          file.updateEnzymeByNumber(pick(r, 0, n - 1), enzyme);
        } else if (what == 1 && n > 1) {
          // One record is left in place because the branch needs at least two. With fewer, the
          // draw falls through to the branch that appends.
          file.deleteEnzymeByNumber(pick(r, 0, n - 1));
        } else {
          halvorn::pv_enzyme enzyme;
          enzyme.setTitle(("E" + std::to_string(pick(r, 0, 99))).c_str());
          // The three draws are arguments of one call, and C++ leaves their order open. Another
          // compiler may thus build other cutters from the same seed, though the property checked
          // stays the same.
          enzyme.addCutter(pick(r, 0, 1) == 0 ? halvorn::pv_enzyme::NTERM_CUTTER : halvorn::pv_enzyme::CTERM_CUTTER,
                           pick(r, 0, 1) == 0 ? "K" : "DE", pick(r, 0, 1) == 0 ? "" : "P");
          file.appendEnzyme(&enzyme);
        }
      },
      [](const halvorn::pv_enzymefile& file) {
        std::string out;
        for (int i = 0; i < file.getNumberOfEnzymes(); ++i) {
          const halvorn::pv_enzyme* e = file.getEnzymeByNumber(i);
          out += e->getTitle() + " " + std::to_string(e->isSemiSpecific()) + std::to_string(e->isIndependent());
          // Type, cleavage and restriction of each cutter are printed with a slash between the
          // last two, so that an empty restriction can be told from a missing cutter.
          for (int c = 0; c < e->getNumberOfCutters(); ++c)
            out += " " + std::to_string(e->getCutterType(c)) + e->getCleave(c) + "/" + e->getRestrict(c);
          out += "\n";
        }
        return out;
      });
}

TEST(SettersReadBack, RandomChangesOfFragmentationRulesReadBack) {
  expectRandomRoundTrips<halvorn::pv_fragrulesfile>(
      "# rules\ntitle:Default\n1\n2\n8\n9\n13\n*\ntitle:ESI-QUAD\n1\n5\n8\nminInternalMass 20\n*\n",
      [](halvorn::pv_fragrulesfile& file, std::mt19937& r) {
        const int n = file.getNumberOfInstruments();
        const int what = pick(r, 0, 3);
        // Two of the four draws change an existing record: 0 switches one series on or off, 1
        // moves one of the two mass limits. Switching off a series that another one needs is a
        // change the file must refuse.
        if (what <= 1 && n > 0) {
          const int at = pick(r, 0, n - 1);
          halvorn::pv_fragmentationrules rules(*file.getInstrumentByNumber(at));
          if (what == 0) {
            rules.setSeriesUsed(pick(r, 1, 25), pick(r, 0, 1) == 1);
          } else if (pick(r, 0, 1) == 0) {
            // The range reaches below 0, which is refused, and above the usual upper mass, so it
            // can also put the two limits out of order.
            rules.setMinInternalMass(anyNumber(r, -10, 800));
          } else {
            rules.setMaxInternalMass(anyNumber(r, -10, 800));
          }
          // The file refuses what its reader would repair (a series without the one it needs,
          // both 2+ rules, masses out of order).
          file.updateInstrumentByNumber(at, rules);
        } else if (what == 2 && n > 1) {
          file.deleteInstrumentByNumber(pick(r, 0, n - 1));
        } else {
          halvorn::pv_fragmentationrules rules;
          rules.setTitle(("I" + std::to_string(pick(r, 0, 99))).c_str());
          // Series 5 is set three times out of four. Series 6 needs it, so both the complete pair
          // and the broken one turn up among the records.
          if (pick(r, 0, 3) != 0) rules.setSeriesUsed(5, true);
          rules.setSeriesUsed(pick(r, 2, 25), true);
          rules.setSeriesUsed(pick(r, 2, 25), true);
          file.appendInstrument(&rules);
        }
      },
      [](const halvorn::pv_fragrulesfile& file) {
        std::string out;
        for (int i = 0; i < file.getNumberOfInstruments(); ++i) {
          const halvorn::pv_fragmentationrules* f = file.getInstrumentByNumber(i);
          out += f->getTitle() + " " + exact(f->getMinInternalMass()) + " " + exact(f->getMaxInternalMass());
          for (int k = 1; k <= halvorn::pv_fragmentationrules::getLastSeries(); ++k) out += f->isSeriesUsed(k) ? "1" : "0";
          out += "\n";
        }
        return out;
      });
}

TEST(SettersReadBack, RandomChangesOfTaxonomyChoicesReadBack) {
  expectRandomRoundTrips<halvorn::pv_taxonomyfile>(
      "# choices\nTitle:All entries\n*\nTitle:Mammals\nInclude: 40674\nExclude: 9606\n*\n",
      [](halvorn::pv_taxonomyfile& file, std::mt19937& r) {
        // One draw in six empties the whole file, which checks that a file without entries can be
        // saved and read as well. Later changes of the same round may fill it again.
        if (pick(r, 0, 5) == 0) {
          file.clearEntries();
          return;
        }
        halvorn::pv_taxonomychoice choice;
        choice.setTitle(("C" + std::to_string(pick(r, 0, 99))).c_str());
        // The starting value is drawn once and counted down, so zero to three ids are added. A
        // choice without any id is one of the outcomes.
        for (int i = pick(r, 0, 3); i > 0; --i) choice.appendIncludeTaxonomy(pick(r, 1, 99999));
        for (int i = pick(r, 0, 2); i > 0; --i) choice.appendExcludeTaxonomy(pick(r, 1, 99999));
        file.appendEntry(&choice);
      },
      [](const halvorn::pv_taxonomyfile& file) {
        std::string out;
        for (int i = 0; i < file.getNumberOfEntries(); ++i) {
          const halvorn::pv_taxonomychoice* c = file.getEntryByNumber(i);
          // The slash parts the included ids from the excluded ones, so an id that changed sides
          // would be noticed.
          out += c->getTitle() + ":";
          for (int k = 0; k < c->getNumberOfIncludeTaxonomies(); ++k) out += " " + std::to_string(c->getIncludeTaxonomy(k));
          out += " /";
          for (int k = 0; k < c->getNumberOfExcludeTaxonomies(); ++k) out += " " + std::to_string(c->getExcludeTaxonomy(k));
          out += "\n";
        }
        return out;
      });
}

// ---- the mod file's modifications ----

const char* const kModBase =
    "# modifications\n"
    "Title:Phospho (ST)\nResidues:S 166.998359 167.0572\nResidues:T 181.014009 181.0838\n"
    "NeutralLoss:97.976896 97.9952\n*\n"
    "Title:Acetyl (N-term)\nNterm:43.018390 43.0446\n*\n"
    "Title:Amidated (C-term)\nCterm:16.018724 16.0226\nIgnore: 1.000000 1.0000\n*\n"
    "Title:Pyro (N-term Q)\nResiduesNterm:Q 1.007825 1.0079\n*\n";

// Every value a modification holds, bit for bit, in title order.
std::string modShot(const halvorn::pv_modfile& file) {
  using halvorn::MASS_TYPE_AVE;
  using halvorn::MASS_TYPE_MONO;
  // The records are collected one by one and sorted before they are joined. An append puts a
  // record last, while a read sorts by title, and the shots of both must be equal.
  std::vector<std::string> records;
  for (int i = 0; i < file.getNumberOfModifications(); ++i) {
    const halvorn::pv_modification& m = *file.getModificationByNumber(i);
    // The title in capitals, up to the bar, is a sorting key alone. It is cut off again at the
    // end, so the order ignores letter case while the title itself is compared as it is spelled.
    std::string out = halvorn::upperCaseAscii(m.getTitle()) + "|" + m.getTitle() + " type " +
                      std::to_string(m.getModificationType()) + " hidden " + std::to_string(m.isHidden()) + " delta " +
                      exact(m.getDelta(MASS_TYPE_MONO)) + "," + exact(m.getDelta(MASS_TYPE_AVE)) + " N " +
                      exact(m.getNTerminusMass(MASS_TYPE_MONO)) + "," + exact(m.getNTerminusMass(MASS_TYPE_AVE)) + " C " +
                      exact(m.getCTerminusMass(MASS_TYPE_MONO)) + "," + exact(m.getCTerminusMass(MASS_TYPE_AVE)) + " residues";
    for (int r = 0; r < m.getNumberOfModifiedResidues(); ++r) {
      const char c = m.getModifiedResidue(r);
      out += std::string(" ") + c + "=" + exact(m.getResidueMass(MASS_TYPE_MONO, c)) + "," +
             exact(m.getResidueMass(MASS_TYPE_AVE, c));
    }
    // The average list is read at the places of the monoisotopic one without a check, so it must
    // be at least as long. A setter given lists of different length therefore has to leave the
    // modification with matching ones.
    const auto list = [&out](const char* name, const std::vector<double>& mono, const std::vector<double>& average) {
      out += std::string(" ") + name;
      for (std::size_t k = 0; k < mono.size(); ++k) out += " " + exact(mono[k]) + "," + exact(average[k]);
    };
    list("losses", m.getNeutralLoss(MASS_TYPE_MONO), m.getNeutralLoss(MASS_TYPE_AVE));
    // The flag is r for a required loss and o for the others. They are written after the masses,
    // in the same order, so a flag that moved to another loss is seen.
    for (bool required : m.getNeutralLossRequired()) out += required ? " r" : " o";
    list("pep", m.getPepNeutralLoss(MASS_TYPE_MONO), m.getPepNeutralLoss(MASS_TYPE_AVE));
    list("reqpep", m.getReqPepNeutralLoss(MASS_TYPE_MONO), m.getReqPepNeutralLoss(MASS_TYPE_AVE));
    std::vector<double> ignores[2];
    for (int k = 0; k < m.getNumberOfIgnoreMasses(); ++k) {
      ignores[0].push_back(m.getIgnoreMass(MASS_TYPE_MONO, k));
      ignores[1].push_back(m.getIgnoreMass(MASS_TYPE_AVE, k));
    }
    list("ignore", ignores[0], ignores[1]);
    records.push_back(out + "\n");
  }
  std::sort(records.begin(), records.end());
  std::string all;
  for (const std::string& record : records) all += record.substr(record.find('|') + 1);
  return all;
}

// Saves `file` to `path`, reads it back and expects the same values and, saved again, the same
// bytes. The text of the first save.
std::string expectModFileReadsBack(halvorn::pv_modfile& file, const std::string& path) {
  // The shot is taken before the save, because it stands for what the setters hold and the file
  // has to match that.
  const std::string held = modShot(file);
  file.setFileName(path.c_str());
  // The checks here are EXPECT, since a fatal ASSERT cannot be used in a function that returns a
  // value. The function therefore runs to its end even when the save has failed.
  EXPECT_TRUE(file.save_file()) << file.getLastErrorString();
  const std::string first = TempFolder::read(path);
  halvorn::pv_modfile again(path.c_str(), nullptr, false, nullptr);
  EXPECT_TRUE(again.isValid()) << again.getLastErrorString() << "\n" << first;
  EXPECT_EQ(modShot(again), held) << first;
  EXPECT_TRUE(again.save_file()) << again.getLastErrorString();
  EXPECT_EQ(TempFolder::read(path), first);
  // The text of the first save is returned for callers that want to look at the lines themselves.
  return first;
}

// A setter of a modification holds what the mod file's reader computes from the line it writes
// (masses as the line states them, the delta from that text and the mass file) or changes
// nothing; the file takes the record and gives the same values back after a save.
TEST(ModificationSetters, ValuesHeldAreTheValuesReadBack) {
  using M = halvorn::pv_modification;
  // The title names one of the four records of kModBase, as a setter can be right for one kind of
  // modification and wrong for another. The taken flag is checked on the file, not on the setter's
  // return value.
  struct Case {
    const char* name;
    const char* title;  // the record changed
    std::function<void(M&)> set;
    bool taken;
  };
  const double nan = std::nan("");
  // Some numbers sit close to a limit. A loss of 8000.0000004 is written with six decimals as
  // 8000.000000 and is taken, while 8000.001 is refused. A title of 504 letters makes a line of
  // 510 with "Title:" and fits; 510 letters make 516 and do not. A delta of -120 would bring
  // serine, about 87.03, below zero.
  const std::vector<Case> cases = {
      {"delta with many decimals", "Phospho (ST)", [](M& m) { m.setDelta(79.96633052075, 79.96633); }, true},
      {"delta making a residue mass negative", "Phospho (ST)", [](M& m) { m.setDelta(-120.0, -120.0); }, false},
      {"delta not a number", "Phospho (ST)", [nan](M& m) { m.setDelta(nan, 79.9799); }, false},
      {"delta without a residue", "Phospho (ST)", [](M& m) { m.clearModifiedResidues(); m.setDelta(79.966331, 79.9799); }, false},
      {"residue with many decimals", "Phospho (ST)", [](M& m) { m.appendModifiedResidue('y', 243.02964, 243.15593); }, true},
      {"residue of mass 0", "Phospho (ST)", [](M& m) { m.appendModifiedResidue('Y', 0.0, 0.0); }, false},
      {"residue masses far apart", "Phospho (ST)", [](M& m) { m.appendModifiedResidue('Y', 100.0, 300.0); }, false},
      {"residue on a terminus type", "Acetyl (N-term)", [](M& m) { m.appendModifiedResidue('K', 170.1, 170.2); }, false},
      {"residue on a residue terminus type", "Pyro (N-term Q)", [](M& m) { m.appendModifiedResidue('E', 0.0, 0.0); }, true},
      {"N-terminus with many decimals", "Acetyl (N-term)", [](M& m) { m.setNTerminusMass(44.01838977, 44.04462); }, true},
      {"N-terminus as long as a line", "Acetyl (N-term)", [](M& m) { m.setNTerminusMass(1e300, 1e300); }, false},
      {"C-terminus on an N-terminus type", "Acetyl (N-term)", [](M& m) { m.setCTerminusMass(16.0187, 16.0226); }, false},
      {"C-terminus with many decimals", "Amidated (C-term)", [](M& m) { m.setCTerminusMass(17.02654911, 17.03058); }, true},
      {"terminus of a residue terminus type", "Pyro (N-term Q)", [](M& m) { m.setNTerminusMass(-16.0187241, -16.0226); }, true},
      {"type outside 0 to 8", "Acetyl (N-term)", [](M& m) { m.setModificationType(9); }, false},
      {"neutral loss with many decimals", "Phospho (ST)",
       [](M& m) { m.setNeutralLoss({97.9768963, 0.0}, {97.99521}, {true, false}); }, true},
      {"neutral loss of 8000", "Phospho (ST)", [](M& m) { m.setNeutralLoss({8000.0000004}, {8000.0}, {}); }, true},
      {"neutral loss above 8000", "Phospho (ST)", [](M& m) { m.setNeutralLoss({8000.001}, {8000.0}, {}); }, false},
      {"negative neutral loss", "Phospho (ST)", [](M& m) { m.setNeutralLoss({-18.0105647}, {-18.01528}, {}); }, true},
      {"neutral loss as long as a line", "Phospho (ST)", [](M& m) { m.setNeutralLoss({-1e300}, {-1e300}, {}); }, false},
      {"peptide loss with many decimals", "Phospho (ST)", [](M& m) { m.setPepNeutralLoss({18.0105647}, {18.01528}); }, true},
      {"peptide loss above 16000", "Phospho (ST)", [](M& m) { m.setPepNeutralLoss({16000.5}, {16000.0}); }, false},
      {"required peptide loss above 16000", "Phospho (ST)", [](M& m) { m.setReqPepNeutralLoss({1.0}, {16000.01}); }, false},
      {"required peptide loss of 16000", "Phospho (ST)", [](M& m) { m.setReqPepNeutralLoss({16000.0}, {16000.0}); }, true},
      {"ignore mass with many decimals", "Amidated (C-term)", [](M& m) { m.appendIgnoreMass(97.97689634, 97.99521); }, true},
      {"negative ignore mass", "Amidated (C-term)", [](M& m) { m.appendIgnoreMass(-1.0, 1.0); }, false},
      {"ignore mass not a number", "Amidated (C-term)", [nan](M& m) { m.appendIgnoreMass(1.0, nan); }, false},
      {"title", "Acetyl (N-term)", [](M& m) { m.setTitle(" Acetyl (K)"); }, true},
      {"title with trailing blanks", "Acetyl (N-term)", [](M& m) { m.setTitle("Acetyl (K)  "); }, false},
      {"title with a line break", "Acetyl (N-term)", [](M& m) { m.setTitle("Acetyl\nNterm:1 1"); }, false},
      {"title with a carriage return", "Acetyl (N-term)", [](M& m) { m.setTitle("Acetyl (K)\r"); }, false},
      {"title with a comma", "Acetyl (N-term)", [](M& m) { m.setTitle("Acetyl, (K)"); }, false},
      {"title longer than a line", "Acetyl (N-term)", [](M& m) { m.setTitle(std::string(510, 'A').c_str()); }, false},
      {"title as long as a line", "Acetyl (N-term)", [](M& m) { m.setTitle(std::string(504, 'A').c_str()); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    halvorn::pv_modfile file(folder.write("mod_file", kModBase).c_str(), nullptr, false, nullptr);
    ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
    // The pointer leads into the file and stays good because that file is not changed afterwards;
    // the changes are made on a copy.
    const halvorn::pv_modification* original = file.getModificationByName(c.title);
    ASSERT_NE(original, nullptr);
    M changed(*original);
    c.set(changed);
    // This file holds the one record and then gets the changed copy in its place. A second file
    // keeps the record as it was, so that a taken value must make the two shots differ and a
    // refused one must leave them equal.
    halvorn::pv_modfile only;
    only.appendModification(original);
    // A setter may refuse its value, or the file may refuse the record that results. Both count as
    // not taken, as in the case where the residues are cleared before the delta is set.
    only.updateModificationByNumber(0, changed);
    halvorn::pv_modfile unchanged;
    unchanged.appendModification(original);
    if (c.taken) {
      EXPECT_NE(modShot(only), modShot(unchanged)) << "the value was not taken";
    } else {
      EXPECT_EQ(modShot(only), modShot(unchanged)) << "a refused value changed the modification";
    }
    // The round trip is done for refused cases as well, since the record that stayed behind has to
    // be one that can be written and read.
    expectModFileReadsBack(only, folder.file("saved"));
  }
}

// The setters say whether they took a value; the file takes a record only when a read of its
// lines gives it back, and no title twice.
TEST(ModificationSetters, RefusalsAreReportedAndTheFileTakesOnlyWhatReadsBack) {
  using halvorn::MASS_TYPE_MONO;
  halvorn::pv_modification m;
  EXPECT_TRUE(m.setTitle("Oxidation (M)"));
  // The blank at the end would not come back from a read, so the title is refused and the one set
  // before stays.
  EXPECT_FALSE(m.setTitle("Oxidation (M) "));
  EXPECT_EQ(m.getTitle(), "Oxidation (M)");
  EXPECT_FALSE(m.appendModifiedResidue('M', 0.0, 0.0));
  EXPECT_EQ(m.getNumberOfModifiedResidues(), 0);
  // The modification has no residue yet, the last one having been refused, so there is no line
  // that could state the delta.
  EXPECT_FALSE(m.setDelta(15.994915, 15.9994));
  EXPECT_TRUE(m.appendModifiedResidue('M', 147.03540502, 147.19527));
  // The mass 147.03540502 is held as 147.035405, the six decimals that its line shows. The
  // rounding happens in the setter, so the value is the same before and after a save.
  EXPECT_EQ(m.getResidueMass(MASS_TYPE_MONO, 'M'), 147.035405);
  // 131.040485 + 15.99491462 is written as 147.035400: the delta is what a read computes from it.
  EXPECT_TRUE(m.setDelta(15.99491462, 15.9994));
  EXPECT_EQ(m.getResidueMass(MASS_TYPE_MONO, 'M'), 147.0354);
  // The delta is the written mass less that of the plain residue, 147.0354 - 131.040485, or about
  // 15.994915, and not the 15.99491462 that was passed in.
  EXPECT_EQ(m.getDelta(MASS_TYPE_MONO), 147.0354 - m.getMassFile()->getResidueMass(MASS_TYPE_MONO, 'M'));
  EXPECT_FALSE(m.setNeutralLoss({8001.0}, {1.0}, {}));
  EXPECT_FALSE(m.appendIgnoreMass(-0.5, 0.0));
  EXPECT_EQ(m.getNumberOfIgnoreMasses(), 0);

  halvorn::pv_modfile file;
  EXPECT_TRUE(file.appendModification(&m));
  halvorn::pv_modification twice(m);
  twice.setTitle("OXIDATION (M)");
  // The title differs from the first one in letter case alone, and that counts as the same title.
  // The update that follows is taken, because there the record with this title is the one being
  // replaced.
  EXPECT_FALSE(file.appendModification(&twice));
  EXPECT_TRUE(file.updateModificationByNumber(0, twice));
  // Masses held beyond the decimals a line states (as the calculator's working copies and a
  // modification taken from Unimod hold them) do not read back as they are: the file takes the
  // record as its lines give it back, rounded as they are written, and a read of the saved file
  // gives exactly that.
  halvorn::pv_modification exact;
  // From here on the name exact means this modification and hides the function of that name, so
  // exact(value) cannot be called in the rest of this test.
  exact.setTitle("Exact (K)");
  halvorn::pv_modification_exact::appendModifiedResidue(exact, 'K', 170.10552769, 170.2210);
  EXPECT_FALSE(exact.readsBack());
  EXPECT_TRUE(file.appendModification(&exact));
  ASSERT_EQ(file.getNumberOfModifications(), 2);
  const halvorn::pv_modification& taken = *file.getModificationByNumber(1);
  // The record was given 170.10552769 and the file holds 170.105528, as the line states it. The
  // object that was passed in is not the one looked at here.
  EXPECT_EQ(taken.getResidueMass(MASS_TYPE_MONO, 'K'), 170.105528);
  EXPECT_TRUE(taken.readsBack());
  // A record whose line would be read as another record is refused: a mass the reader refuses.
  halvorn::pv_modification refused;
  // The mass of -1 cannot be mended by rounding, so this record is refused and the count stays at
  // two.
  refused.setTitle("Refused (K)");
  halvorn::pv_modification_exact::appendModifiedResidue(refused, 'K', -1.0, 170.2210);
  EXPECT_FALSE(file.appendModification(&refused));
  EXPECT_EQ(file.getNumberOfModifications(), 2);
  // A file whose masses give another delta for the same line takes the record with the delta
  // a read of it gives (the delta is no line of the record); a second record of that title is
  // refused with its reason.
  halvorn::pv_masses heavy;
  // M weighs 140 in these masses instead of about 131.04. The line of the record states the full
  // mass and so stays the same, but the delta becomes 147.0354 - 140, or 7.0354.
  ASSERT_TRUE(heavy.setResidueMasses('M', 140.0, 140.1));
  halvorn::pv_modfile heavyFile("", &heavy, false, nullptr);
  EXPECT_TRUE(heavyFile.appendModification(&m));
  ASSERT_EQ(heavyFile.getNumberOfModifications(), 1);
  EXPECT_EQ(heavyFile.getModificationByNumber(0)->getResidueMass(MASS_TYPE_MONO, 'M'), 147.0354);
  EXPECT_EQ(heavyFile.getModificationByNumber(0)->getDelta(MASS_TYPE_MONO), 147.0354 - 140.0);
  EXPECT_TRUE(heavyFile.getModificationByNumber(0)->readsBack());
  halvorn::pv_modification against(&heavy);
  against.setTitle("oxidation (m)");
  // This mass is fine for a file with the heavier M, so the title, which differs from the first in
  // letter case alone, is the reason left for the refusal. The last error then tells the caller
  // why.
  EXPECT_TRUE(against.appendModifiedResidue('M', 155.99491462, 156.0994));
  EXPECT_FALSE(heavyFile.appendModification(&against));
  EXPECT_EQ(heavyFile.getLastError(), halvorn::PV_WARN_MOD_NOT_TAKEN);
}

// Random changes through the modification setters (values with many decimals, at times beyond
// what the reader takes) and the file's setters: every value held reads back bit for bit, and a
// second save gives the same bytes.
TEST(SettersReadBack, RandomChangesOfModificationsReadBack) {
  using M = halvorn::pv_modification;
  std::mt19937 random(10106);
  TempFolder folder;
  const std::string base = folder.write("base", kModBase);
  const std::string out = folder.file("saved");
  const std::vector<std::function<void(M&, std::mt19937&)>> changes = {
      [](M& m, std::mt19937& r) { m.setDelta(anyNumber(r, -150, 300), anyNumber(r, -150, 300)); },
      [](M& m, std::mt19937& r) {
        // The two masses of a residue lie at most 1 apart, as masses that are far apart are
        // refused. Drawn independently, nearly all pairs would be turned down and the run would
        // test little else.
        const double mass = anyNumber(r, -20, 400);
        m.appendModifiedResidue(static_cast<char>('A' + pick(r, 0, 25)), mass, mass + anyNumber(r, -1, 1));
      },
      [](M& m, std::mt19937& r) { m.setNTerminusMass(anyNumber(r, -50, 500), anyNumber(r, -50, 500)); },
      [](M& m, std::mt19937& r) { m.setCTerminusMass(anyNumber(r, -50, 500), anyNumber(r, -50, 500)); },
      [](M& m, std::mt19937& r) {
        std::vector<double> mono, average;
        std::vector<bool> required;
        // Between zero and three losses are drawn and the three lists grow together. In half of
        // the cases the flags are then dropped, which tries the call without any.
        for (int i = pick(r, 0, 3); i > 0; --i) {
          mono.push_back(anyNumber(r, -100, 8000.000001));
          average.push_back(anyNumber(r, -100, 8000.0001));
          required.push_back(pick(r, 0, 1) == 1);
        }
        if (pick(r, 0, 1) == 0) required.clear();
        m.setNeutralLoss(mono, average, required);
      },
      [](M& m, std::mt19937& r) { m.setPepNeutralLoss({anyNumber(r, -10, 16000.001)}, {anyNumber(r, -10, 16000.001)}); },
      [](M& m, std::mt19937& r) { m.setReqPepNeutralLoss({anyNumber(r, -10, 17000)}, {anyNumber(r, 0, 100)}); },
      [](M& m, std::mt19937& r) { m.appendIgnoreMass(anyNumber(r, -1, 200), anyNumber(r, -0.001, 200)); },
      [](M& m, std::mt19937&) { m.clearIgnoreMasses(); },
      [](M& m, std::mt19937& r) { m.setHidden(pick(r, 0, 1) == 1); },
      [](M& m, std::mt19937& r) {
        const char* const titles[] = {"New (K)", "Blank (K) ", "Two\nlines", "Comma, (K)", " Lead (K)", "Tab (K)\t"};
        // "New (K)" and the one with a leading blank can be taken; the titles with a blank or tab
        // at the end, a line break or a comma are to be refused and leave the old title.
        m.setTitle(titles[pick(r, 0, 5)]);
      },
      [](M& m, std::mt19937& r) {
        // A caller that checks: the type changes with the line that states it.
        M changed(m);
        // The type is kept when the delta that goes with it is taken too; otherwise the copy is
        // thrown away and the modification stays as it was. A type without a matching line could
        // not be read back.
        if (changed.setModificationType(pick(r, 0, 4)) && changed.setDelta(anyNumber(r, -5, 80), anyNumber(r, -5, 80))) {
          m = changed;
        }
      },
  };
  for (int round = 0; round < 150; ++round) {
    halvorn::pv_modfile file(base.c_str(), nullptr, false, nullptr);
    ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
    for (int i = pick(random, 1, 5); i > 0; --i) {
      const int n = file.getNumberOfModifications();
      // The base has four records and nothing in this loop deletes one, so n is at least four and
      // the range is not empty.
      const int at = pick(random, 0, n - 1);
      M m(*file.getModificationByNumber(at));
      // One change in five adds a record under one of ten titles. The same title may be drawn
      // twice in a round, and the file then refuses the second one.
      if (pick(random, 0, 4) == 0) {
        m.setTitle(("Added " + std::to_string(pick(random, 0, 9))).c_str());
        // The changes run after the new title was given and one of them sets titles, so an added
        // record may end up with another name than "Added" and a digit.
        for (int k = pick(random, 1, 3); k > 0; --k) changes[pick(random, 0, static_cast<int>(changes.size()) - 1)](m, random);
        file.appendModification(&m);
        continue;
      }
      for (int k = pick(random, 1, 3); k > 0; --k) changes[pick(random, 0, static_cast<int>(changes.size()) - 1)](m, random);
      // The result is ignored here as well. A record that the file refuses leaves the old one at
      // this place, and the shot taken later shows what is really there.
      file.updateModificationByNumber(at, m);
    }
    // A read sorts the records by title: so does the file before its save.
    file.sortModifications();
    // The shot sorts its records by itself, so the sort just above does not matter to it. It
    // matters to the comparison of bytes at the end: without it the first save would have the
    // order of the appends and the second the order of the titles.
    const std::string expected = modShot(file);
    file.setFileName(out.c_str());
    ASSERT_TRUE(file.save_file()) << file.getLastErrorString();
    const std::string first = TempFolder::read(out);
    halvorn::pv_modfile again(out.c_str(), nullptr, false, nullptr);
    // The file read back must be valid before its values are compared. A single malformed line
    // would make it invalid, and the message then shows the whole text.
    ASSERT_TRUE(again.isValid()) << "round " << round << " " << again.getLastErrorString() << "\n" << first;
    ASSERT_EQ(modShot(again), expected) << "round " << round << "\n" << first;
    ASSERT_TRUE(again.save_file()) << again.getLastErrorString();
    ASSERT_EQ(TempFolder::read(out), first) << "round " << round;
  }
}

}  // namespace
