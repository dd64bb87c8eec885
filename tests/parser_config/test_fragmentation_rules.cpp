// The fragmentation rules file: the series table, reading rules and their checks, editing,
// saving and fetching from the server.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../parser/temp_folder.h"
#include "../peers/peer_process.h"
#include "chemistry/pv_fragrulesfile.h"

using halvorn::pv_connection_settings;
using halvorn::pv_errs;
using halvorn::pv_fragmentationrules;
using halvorn::pv_fragrulesfile;
using halvorn_test::PeerProcess;
using halvorn_test::TempFolder;

namespace {

// Kept apart because findings() strips it before comparing, so the expected lists hold only the
// wording that varies. A test that reads the error handler directly has to put it back in front of
// the text.
const std::string kPrefix = "Error in fragmentation rules: ";

// The 512 texts in order, without the common prefix; other codes as their number.
std::vector<std::string> findings(const pv_fragrulesfile& file) {
  std::vector<std::string> texts;
  const pv_errs* errs = file.getErrorHandler();
  // Error positions count from 1, so the loop includes the count itself; starting at 0 would ask
  // for an entry before the first.
  for (int i = 1; i <= errs->getNumberOfErrors(); ++i) {
    const std::string text = errs->getErrorString(i);
    // rfind with position 0 matches only at the very start of the text. A 512 with other wording
    // therefore shows up as "512" instead of as a wrongly cut sentence, and the status page case
    // shows up as "2307".
    if (errs->getErrorNumber(i) == 512 && text.rfind(kPrefix, 0) == 0) {
      texts.push_back(text.substr(kPrefix.size()));
    } else {
      texts.push_back(std::to_string(errs->getErrorNumber(i)));
    }
  }
  return texts;
}

std::vector<int> usedSeries(const pv_fragmentationrules& rules) {
  std::vector<int> used;
  // Numbers 1 to 3 are charge rules and 4 to 25 the ion series. The result is in ascending order
  // whatever order the file or the setters used, so expected lists have to be sorted.
  for (int n = 1; n <= 25; ++n) {
    if (rules.isSeriesUsed(n)) used.push_back(n);
  }
  return used;
}

std::vector<std::string> lines(const pv_fragmentationrules& rules) {
  std::vector<std::string> text;
  // Properties count from 0, unlike the errors. Comment lines and the title are properties too,
  // and the delimiter is joined in, so a changed blank or tab between key and value makes a
  // comparison fail.
  for (int i = 0; i < rules.getNumberOfProperties(); ++i)
    text.push_back(rules.getPropertyName(i) + rules.getDelimiterByNumber(i) + rules.getPropValStringByNumber(i));
  return text;
}

}  // namespace

TEST(FragmentationRules, SeriesTable) {
  EXPECT_EQ(pv_fragmentationrules::getSeriesName(13), "y");
  EXPECT_EQ(pv_fragmentationrules::getSeriesName(1), "1+");
  EXPECT_EQ(pv_fragmentationrules::getSeriesName(25), "z+2");
  EXPECT_EQ(pv_fragmentationrules::getSeriesDescription(17), "internal yb < 700 Da");
  EXPECT_EQ(pv_fragmentationrules::getSeriesDescription(24), "w and w' series");
  // One number on each side of the range 1 to 25 and a negative one: the name comes back empty,
  // while the description says so in words.
  for (int n : {0, 26, -1}) {
    EXPECT_EQ(pv_fragmentationrules::getSeriesName(n), "") << n;
    EXPECT_EQ(pv_fragmentationrules::getSeriesDescription(n), "Invalid series") << n;
  }
  // The first series is 4, not 1, because 1 to 3 are charge rules. Both spellings of the getters
  // must give the same numbers. The output total of 17 is smaller than the 22 numbers from 4 to
  // 25, so it cannot be worked out from first and last.
  EXPECT_EQ(pv_fragmentationrules::getFirstSeries(), 4);
  EXPECT_EQ(pv_fragmentationrules::getLastSeries(), 25);
  EXPECT_EQ(pv_fragmentationrules::getFirstSerie(), 4);
  EXPECT_EQ(pv_fragmentationrules::getLastSerie(), 25);
  EXPECT_EQ(pv_fragmentationrules::getTotalSeriesOutput(), 17);
}

// One row of the reading test: the file text and what must come out of it. The findings have to
// match in order and number, so an extra message fails the row as well.
struct ReadCase {
  // GoogleTest finds this friend through the argument's type and prints the row's name on a
  // failure instead of the raw bytes of the struct.
  friend void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }
  const char* name;
  std::string text;
  std::vector<std::string> findings;
  std::vector<std::string> titles;  // instruments read
  std::vector<int> lastSeries;      // series of the last instrument
};

class FragmentationRulesRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FragmentationRulesRead, InstrumentsAndFindings) {
  const ReadCase& c = GetParam();
  TempFolder folder;
  // Given a path, the constructor reads the file at once. The string returned by write lives until
  // the end of this statement, so its c_str() is still valid while the file is read.
  pv_fragrulesfile file(folder.write("rules", c.text).c_str(), nullptr);
  EXPECT_EQ(findings(file), c.findings);
  std::vector<std::string> titles;
  for (int i = 0; i < file.getNumberOfInstruments(); ++i) titles.push_back(file.getInstrumentName(i));
  EXPECT_EQ(titles, c.titles);
  // Without this check a file that yields no instrument would ask for instrument number -1 below.
  if (!titles.empty()) {
    EXPECT_EQ(usedSeries(*file.getInstrumentByNumber(file.getNumberOfInstruments() - 1)), c.lastSeries);
  }
}

// Some rows show how a fault is handled. With 6 but no 5, series 5 is added: 1, 2, 6, 13 becomes
// 1, 2, 5, 6, 13. With both 2 and 3, rule 2 stays and 3 is dropped. Numbers 0 and 26 give one
// finding each and the 8 between them is kept. Two series lines without a title give a single
// finding. A missing end, or a second title before the end, still leaves the open instrument in
// the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, FragmentationRulesRead,
    ::testing::Values(
        ReadCase{"Sound", "title:ESI-QUAD\n1\n2\n8\n13\n*\n", {}, {"ESI-QUAD"}, {1, 2, 8, 13}},
        ReadCase{"DerivedSeriesGetsItsParent",
                 "title:AA\n1\n2\n6\n13\n*\n",
                 {"a - NH3 series being used without specifying a series."},
                 {"AA"},
                 {1, 2, 5, 6, 13}},
        ReadCase{"OnlyImmoniumIsStillAppended",
                 "title:Imm\n4\n*\n",
                 {"At least one of the following series must be present: a, b, c, x, y, z, (z+1), (z+2)"},
                 {"Imm"},
                 {4}},
        ReadCase{"ShortTitleOpensNothing", "title: x\n1\n8\n*\n", {"Invalid title"}, {}, {}},
        ReadCase{"SeriesOutOfRange", "title:RR\n0\n8\n26\n*\n",
                 {"Invalid number in section", "Invalid number in section"}, {"RR"}, {8}},
        ReadCase{"SecondTitleClosesTheFirst",
                 "title:First\n8\ntitle:Second\n13\n*\n",
                 {"Incomplete instrument definition"},
                 {"First", "Second"},
                 {13}},
        ReadCase{"SeriesWithoutTitle", "8\n*\n13\n", {"Missing instrument title"}, {}, {}},
        ReadCase{"MissingEnd", "title:Open\n8\n", {"Incomplete instrument definition"}, {"Open"}, {8}},
        ReadCase{"BothDoubleChargeRules",
                 "title:DD\n2\n3\n8\n*\n",
                 {"cannot specify that double charged should be with precursor 2+ AND 3+ or higher"},
                 {"DD"},
                 {2, 8}},
        ReadCase{"StatusPage", "<BODY><H1>Parvex search status page</H1>\n", {"2307"}, {}, {}}));

TEST(FragmentationRules, InvertedInternalMassesFallBackToDefaults) {
  pv_fragrulesfile file;
  TempFolder folder;
  // The object was made without a path, so the name has to be set before read_file is called.
  file.setFileName(folder.write("rules", "title:Masses\n8\nmaxInternalMass 100\nminInternalMass 200\n*\n").c_str());
  file.read_file();
  EXPECT_EQ(findings(file), std::vector<std::string>{"maxInternalMass less than minInternalMass - using defaults"});
  // The title in the file is "Masses"; the lookup by "masses" shows that case does not matter.
  const pv_fragmentationrules* rules = file.getInstrumentByName("masses");
  ASSERT_NE(rules, nullptr);
  // Maximum 100 lies below minimum 200, and both go back to their defaults, 0 and 700, not just
  // one of them.
  EXPECT_EQ(rules->getMinInternalMass(), 0.0);
  EXPECT_EQ(rules->getMaxInternalMass(), 700.0);
  // The lines keep what was read.
  EXPECT_EQ(rules->getPropValStringByName("maxInternalMass"), "100");
  EXPECT_EQ(rules->getPropValStringByName("minInternalMass"), "200");
}

TEST(FragmentationRules, VerifyWithoutFixingReportsAndChangesNothing) {
  pv_fragmentationrules rules;
  // Series 9 is b - NH3 and needs series 8, which is left unset on purpose; together with the
  // negative mass this gives the check two things to mend.
  rules.setSeriesUsed(9, true);
  rules.setMinInternalMass(-5.0);
  EXPECT_FALSE(rules.isValid());
  pv_errs errs;
  // With false as second argument the check only reports: series 8 stays unset and the mass stays
  // at -5 afterwards.
  EXPECT_FALSE(rules.verifyRule(&errs, false));
  EXPECT_EQ(errs.getErrorString(1), kPrefix + "b - NH3 series being used without specifying b series.");
  EXPECT_FALSE(rules.isSeriesUsed(8));
  EXPECT_EQ(rules.getMinInternalMass(), -5.0);
  rules.setTitle("Fixed");
  // With true the same check mends the rules, adding series 8 and raising -5 to 0, and then
  // returns true. No error handler is needed for that.
  EXPECT_TRUE(rules.verifyRule(nullptr, true));
  EXPECT_TRUE(rules.isValid());
  EXPECT_TRUE(rules.isSeriesUsed(8));
  EXPECT_EQ(rules.getMinInternalMass(), 0.0);
}

TEST(FragmentationRules, ClearSeriesKeepsChargeRulesAndTheirLines) {
  pv_fragrulesfile file;
  TempFolder folder;
  file.setFileName(folder.write("rules", "title:CC\n# kept\n1\n3\n8\n13\nminInternalMass 50\n*\n").c_str());
  file.read_file();
  // The edits go to a copy, so clearSeries works on this object and not on the one the file holds.
  pv_fragmentationrules rules(*file.getInstrumentByNumber(0));
  rules.clearSeries();
  // Of 1, 3, 8 and 13 only the numbers below the first series, 4, are left.
  EXPECT_EQ(usedSeries(rules), (std::vector<int>{1, 3}));
  EXPECT_EQ(rules.getMinInternalMass(), 50.0);
  // The lines are compared as they now stand: the comment comes before the title, the bare "1" and
  // "3" carry their descriptions, and the mass 50 is written with one decimal.
  EXPECT_EQ(lines(rules), (std::vector<std::string>{"# kept", "title:CC", "1 # singly charged fragments",
                                                    "3 # " + pv_fragmentationrules::getSeriesDescription(3),
                                                    "minInternalMass 50.0"}));
}

TEST(FragmentationRules, SavingWritesTitlesCommentsAndEdits) {
  TempFolder folder;
  const std::string text =
      "# Fragmentation rules\n"
      "\n"
      "title:Default\n"
      "1 # singly charged fragments\n"
      "8 # b series\n"
      "# inside\n"
      "*\n"
      "# before ETD\n"
      "title:  ETD-TRAP  \n"
      "11\n"
      "*\n"
      "# end of file\n";
  const std::string path = folder.write("rules", text);
  pv_fragrulesfile file(path.c_str(), nullptr);
  // Checked before saving, because an object whose read stopped early refuses to save.
  ASSERT_TRUE(file.isValid());
  ASSERT_TRUE(file.save_file());
  // A plain read and save writes every line back as it stood.
  EXPECT_EQ(TempFolder::read(path), text);

  pv_fragmentationrules added;
  added.setTitle("Added");
  added.setSeriesUsed(13, true);
  added.setMaxInternalMass(650.25);
  file.appendInstrument(&added);
  // Found without regard to case. The comment inside the deleted instrument goes with it, while
  // the lines ahead of its title stay in the file.
  ASSERT_TRUE(file.deleteInstrumentByName("default"));
  // Only two instruments are left at this point, so number 5 is out of range and nothing is
  // deleted.
  EXPECT_FALSE(file.deleteInstrumentByNumber(5));
  ASSERT_TRUE(file.save_file());
  // The new instrument follows the closing comment, since that comment keeps its place. A line
  // made by a setter gets its description, and a mass gets one decimal: 650.25 lies exactly
  // between two values and comes out as 650.2.
  EXPECT_EQ(TempFolder::read(path),
            "# Fragmentation rules\n\n# before ETD\ntitle:  ETD-TRAP  \n11\n*\n# end of file\n"
            "title:Added\n13 # y series\nmaxInternalMass 650.2\n*\n");
}

// A title line with carriage returns inside it (the reader cuts the title at the first) is saved
// as a title line that reads back as that title, never as an empty "title:" the reader refuses.
TEST(FragmentationRules, ATitleLineWithCarriageReturnsIsSavedSoThatItReadsBack) {
  TempFolder folder;
  // The title is read up to the first carriage return, which gives "Default"; the second return
  // and the bracket are not part of it and are missing from the saved line.
  const std::string path = folder.write("rules", "title:Default\r\r]\n1 # singly charged fragments\n8 # b series\n*\n");
  pv_fragrulesfile file(path.c_str(), nullptr);
  ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
  ASSERT_EQ(file.getNumberOfInstruments(), 1);
  EXPECT_EQ(file.getInstrumentByNumber(0)->getTitle(), "Default");
  ASSERT_TRUE(file.save_file());
  // A new object is needed to see what the saved file says, as the first one still holds what it
  // read before.
  pv_fragrulesfile reread(path.c_str(), nullptr);
  EXPECT_TRUE(reread.isValid()) << reread.getLastErrorString();
  ASSERT_EQ(reread.getNumberOfInstruments(), 1);
  EXPECT_EQ(reread.getInstrumentByNumber(0)->getTitle(), "Default");
  EXPECT_TRUE(reread.getInstrumentByNumber(0)->isSeriesUsed(1));
  EXPECT_EQ(TempFolder::read(path), "title:Default\n1 # singly charged fragments\n8 # b series\n*\n");
}

TEST(FragmentationRules, FileThatStoppedEarlyIsNotSaved) {
  TempFolder folder;
  const std::string good = "title:Good\n8\n*\n";
  // The comment line is 202 characters long and ends the read inside the second instrument, after
  // the first one is complete.
  const std::string cut = good + "title:Long\n# " + std::string(200, 'x') + "\n8\n*\n";
  for (const std::string& text : {good + "<BODY><H1>Parvex search status page</H1>\n", cut}) {
    const std::string path = folder.write("rules", text);
    pv_fragrulesfile file(path.c_str(), nullptr);
    EXPECT_EQ(file.getInstrumentName(0), "Good");
    // Only "Good" was read, so a save would replace the file with less than it held. It is
    // refused, and the text on disk must be the same afterwards.
    EXPECT_FALSE(file.save_file());
    EXPECT_FALSE(file.isValid());
    EXPECT_EQ(TempFolder::read(path), text);
    // Values reset: a fresh object may be saved again.
    file.defaultValues();
    // The name is given again after the reset. The save now goes through and overwrites the file,
    // which is why each round writes its own text first.
    file.setFileName(path.c_str());
    EXPECT_TRUE(file.save_file());
  }
}

TEST(FragmentationRules, FetchedFileEqualsTheLocalOne) {
  TempFolder folder;
  const std::string path = folder.write("rules", "# served\ntitle:MALDI-TOF-TOF\n1\n5\n8\n13\n*\n");
  PeerProcess peer("parvex_dat_peer.py", folder.path(), {"--file", path});
  // Port 0 means the peer did not start; without this stop the later checks would fail for a
  // reason that has nothing to do with the rules.
  ASSERT_NE(peer.port(), 0);
  pv_connection_settings settings;
  settings.setProxyServerType(pv_connection_settings::PROXY_TYPE_NO_PROXY);
  pv_fragrulesfile remote((peer.baseUrl() + "/cgi/").c_str(), &settings);
  pv_fragrulesfile local(path.c_str(), nullptr);
  EXPECT_TRUE(remote.isValid());
  // The log proves that the file came through the server's script, asked for by its section name,
  // and not by some other way.
  EXPECT_NE(peer.log().find("get_params.pl?Show=PV_FRAGMENTATION_RULES"), std::string::npos);
  ASSERT_EQ(remote.getNumberOfInstruments(), 1);
  EXPECT_EQ(lines(*remote.getInstrumentByNumber(0)), lines(*local.getInstrumentByNumber(0)));
}

namespace {

// Saves `file`, reads the saved file and saves it again: the text of each save.
std::vector<std::string> saveCycles(const std::string& path, int cycles) {
  std::vector<std::string> texts;
  for (int i = 0; i < cycles; ++i) {
    // A new object each round, so every round starts from what the previous one wrote and a small
    // drift would add up.
    pv_fragrulesfile file(path.c_str(), nullptr);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot stand in
    // a function that returns a vector.
    EXPECT_TRUE(file.save_file()) << file.getLastErrorString();
    texts.push_back(TempFolder::read(path));
  }
  return texts;
}

}  // namespace

// Hand-edited rule lines: a plain read and save gives the file back byte for byte, cycle after
// cycle, and the series a line states are read from it.
TEST(FragmentationRules, ReadAndSaveOfHandEditedLinesIsStable) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<int> series;
  };
  // A series number is taken from the front of its line: "2x" is 2 and "13y" is 13. The glued mass
  // lines cannot be read as masses but still have to survive saving unchanged.
  const std::vector<Case> cases = {
      {"number followed by letters", "title:DD\n2x\n8\n*\n", {2, 8}},
      {"typing error", "title:TT\n1\n13y\n*\n", {1, 13}},
      {"operator's comments on series lines", "title:CC\n8 # b series, agreed with the core facility\n13\t# y\n*\n",
       {8, 13}},
      {"title in another spelling", "Title:  ESI-TRAP  \n8\n*\n", {8}},
      {"series line twice", "title:SS\n8\n8 # again\n*\n", {8}},
      {"mass lines with decimals and a comment",
       "title:MM\n8\nminInternalMass 150.25 # lowest, agreed\nmaxInternalMass 699.96\n*\n", {8}},
      {"mass values glued to their keys", "title:GG\n8\nmaxInternalMass=700\nminInternalMass=50\n*\n", {8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.write("rules", c.text);
    pv_fragrulesfile file(path.c_str(), nullptr);
    ASSERT_EQ(file.getNumberOfInstruments(), 1);
    EXPECT_EQ(usedSeries(*file.getInstrumentByNumber(0)), c.series);
    // Each of the six rounds is compared with the original text, not with the round before, so a
    // slow change cannot slip through.
    for (const std::string& saved : saveCycles(path, 6)) EXPECT_EQ(saved, c.text);
  }
}

// A mass line holds the mass its number states, as written; a line without a number after its
// key is reported and kept as it stands, never read as 0.
TEST(FragmentationRules, MassLinesGiveTheMassTheyState) {
  TempFolder folder;
  pv_fragrulesfile stated(folder.write("stated", "title:MM\n8\nminInternalMass 150.25 # lowest\n"
                                                  "maxInternalMass 699.96\n*\n").c_str(), nullptr);
  EXPECT_TRUE(findings(stated).empty());
  // The values are exact, with the trailing comment ignored; the rounding to one decimal seen
  // elsewhere belongs to lines that a setter writes.
  EXPECT_EQ(stated.getInstrumentByNumber(0)->getMinInternalMass(), 150.25);
  EXPECT_EQ(stated.getInstrumentByNumber(0)->getMaxInternalMass(), 699.96);
  pv_fragrulesfile glued(folder.write("glued", "title:GG\n8\nmaxInternalMass=700\nminInternalMass=50\n*\n").c_str(),
                         nullptr);
  // One finding for each glued line. The maximum of 700 equals the default and so tells little;
  // the minimum does, being 0 and not the 50 that the line seems to state.
  EXPECT_EQ(findings(glued), (std::vector<std::string>{"Invalid number in section", "Invalid number in section"}));
  EXPECT_EQ(glued.getInstrumentByNumber(0)->getMinInternalMass(), 0.0);
  EXPECT_EQ(glued.getInstrumentByNumber(0)->getMaxInternalMass(), 700.0);
}

// A changed instrument is written once: a series set again keeps its line, a series cleared
// loses every line that states it, and the next read gives what was held.
TEST(FragmentationRules, ChangedSeriesAreWrittenOnce) {
  TempFolder folder;
  const std::string path = folder.write("rules", "title:DD\n2x\n8 # b, agreed\n*\n");
  pv_fragrulesfile file(path.c_str(), nullptr);
  pv_fragmentationrules rules(*file.getInstrumentByNumber(0));
  // Series 8 is already set, so its line with the operator's comment has to stay as it is.
  rules.setSeriesUsed(8, true);
  // Switching off charge rule 2 must also remove the line "2x", since that line was read as 2.
  rules.setCharged2Plus(false);
  rules.setSeriesUsed(13, true);
  // The copy has to be handed back before saving, because save_file writes the instruments the
  // file object holds.
  ASSERT_TRUE(file.updateInstrumentByNumber(0, rules));
  ASSERT_TRUE(file.save_file());
  const std::string first = TempFolder::read(path);
  EXPECT_EQ(first, "title:DD\n8 # b, agreed\n13 # y series\n*\n");
  const std::vector<std::string> cycles = saveCycles(path, 3);
  for (const std::string& saved : cycles) EXPECT_EQ(saved, first);
  pv_fragrulesfile again(path.c_str(), nullptr);
  EXPECT_EQ(usedSeries(*again.getInstrumentByNumber(0)), (std::vector<int>{8, 13}));
}
