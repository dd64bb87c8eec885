// The enzymes file: cutters and the cleavage test, reading rules and errors, editing, saving
// and fetching from the server.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../export/tool_runner.h"
#include "../parser/temp_folder.h"
#include "../peers/peer_process.h"
#include "chemistry/pv_enzymefile.h"

using halvorn::pv_connection_settings;
using halvorn::pv_enzyme;
using halvorn::pv_enzymefile;
using halvorn::pv_errs;
using halvorn_test::PeerProcess;
using halvorn_test::TempFolder;

namespace {

// The record ends with a line end after the star, so tests can append another record or comment
// and have it start on its own line. Its property lines carry no index in brackets, the short form
// for an enzyme with a single cutter.
const char* const kTrypsin = "Title:Trypsin\nCleavage:KR\nRestrict:P\nCterm\n*\n";

// Errors are numbered from 1, unlike enzymes, cutters and properties, which count from 0; hence
// the loop runs up to and including the count. The order is kept, since callers compare whole
// vectors.
std::vector<int> errorCodes(const halvorn::pv_errors& holder) {
  std::vector<int> codes;
  const pv_errs* errs = holder.getErrorHandler();
  for (int i = 1; i <= errs->getNumberOfErrors(); ++i) codes.push_back(errs->getErrorNumber(i));
  return codes;
}

// Takes the error list itself instead of its holder, because verifyEnzyme writes its findings into
// a list the caller supplies.
std::vector<std::string> errorTexts(const pv_errs& errs) {
  std::vector<std::string> texts;
  for (int i = 1; i <= errs.getNumberOfErrors(); ++i) texts.push_back(errs.getErrorString(i));
  return texts;
}

// Names come back in the order the enzyme holds its lines, so a comparison checks that order as
// well as the bracketed indexes in the names.
std::vector<std::string> propertyNames(const pv_enzyme& enzyme) {
  std::vector<std::string> names;
  for (int i = 0; i < enzyme.getNumberOfProperties(); ++i) names.push_back(enzyme.getPropertyName(i));
  return names;
}

// Requests must go straight to the peer process the test starts, so no proxy may stand between
// them.
pv_connection_settings directSettings() {
  pv_connection_settings settings;
  settings.setProxyServerType(pv_connection_settings::PROXY_TYPE_NO_PROXY);
  return settings;
}

}  // namespace

// The buffer is read without a file name or server, so the test covers only the reading and the
// cleavage rule.
TEST(EnzymeFile, TrypsinCleavesAfterKOrRUnlessBeforeP) {
  pv_enzymefile file;
  file.read_buffer(kTrypsin);
  ASSERT_TRUE(file.isValid());
  ASSERT_EQ(file.getNumberOfEnzymes(), 1);
  const pv_enzyme* trypsin = file.getEnzymeByNumber(0);
  ASSERT_EQ(trypsin->getNumberOfCutters(), 1);
  EXPECT_EQ(trypsin->getCutterType(0), pv_enzyme::CTERM_CUTTER);
  EXPECT_EQ(trypsin->getCleave(0), "KR");
  EXPECT_EQ(trypsin->getRestrict(0), "P");
  struct Bond {
    char before, after;
    bool cleaves;
  };
  // Each bond is given by the residues on its two sides. K|A is cut, K|P is held back by Restrict,
  // and A|K is not cut because a C-terminal cutter looks for its residue before the bond. Lower
  // case counts as upper case, so k|a is cut and r|p is not. A character that is no letter, on
  // either side, means no cut.
  const Bond bonds[] = {{'K', 'A', true}, {'K', 'P', false}, {'A', 'K', false}, {'k', 'a', true},
                        {'r', 'p', false}, {'K', '1', false}, {'*', 'A', false}, {'R', ' ', false}};
  for (const Bond& b : bonds) {
    EXPECT_EQ(trypsin->canCleave(0, b.before, b.after), b.cleaves) << b.before << b.after;
  }
  // Trypsin has cutter 0 only. Numbers past either end are answered with false, type 0 or an empty
  // string, so a caller can't tell a wrong cutter number from a bond that is not cut.
  EXPECT_FALSE(trypsin->canCleave(1, 'K', 'A'));
  EXPECT_FALSE(trypsin->canCleave(-1, 'K', 'A'));
  EXPECT_EQ(trypsin->getCutterType(1), 0);
  EXPECT_EQ(trypsin->getCleave(1), "");
}

// The index in the file is not the cutter number. D has index 1 in the text but becomes cutter 0
// because it is N-terminal, and KR moves from index 0 to cutter 1. Code that addresses cutters by
// number must not take the number from the file's lines.
TEST(EnzymeFile, NTerminalCuttersAreNumberedFirst) {
  pv_enzymefile file;
  file.read_buffer("Title:Two\nCleavage[0]:KR\nCterm[0]\nCleavage[1]:D\nNterm[1]\n*\n");
  ASSERT_EQ(errorCodes(file), std::vector<int>{});
  const pv_enzyme* enzyme = file.getEnzymeByNumber(0);
  ASSERT_EQ(enzyme->getNumberOfCutters(), 2);
  EXPECT_EQ(enzyme->getCutterType(0), pv_enzyme::NTERM_CUTTER);
  EXPECT_EQ(enzyme->getCleave(0), "D");
  EXPECT_EQ(enzyme->getCutterType(1), pv_enzyme::CTERM_CUTTER);
  EXPECT_EQ(enzyme->getCleave(1), "KR");
  // An N-terminal cutter tests the residue after the bond: A|D is cut before D, while D|A has D on
  // the wrong side.
  EXPECT_TRUE(enzyme->canCleave(0, 'A', 'D'));
  EXPECT_FALSE(enzyme->canCleave(0, 'D', 'A'));
}

struct ReadCase {
  // GoogleTest finds this by argument-dependent lookup and prints the case name in its messages
  // instead of the raw bytes of the struct.
  friend void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }
  const char* name;
  std::string text;
  int enzymes;             // enzymes read
  std::vector<int> codes;  // error codes in order
  // When false, codes must hold at least one entry, since the test takes the last one as the error
  // that stopped the read.
  bool whole;              // the read reached the end
  // Compared only when enzymes is above 0; cases that read none leave it empty.
  std::string cleave;      // residues of the last enzyme's first cutter
};

class EnzymeFileRead : public ::testing::TestWithParam<ReadCase> {};

// The text goes through a real file, because the second half of the test needs something on disk
// that a refused save could have damaged.
TEST_P(EnzymeFileRead, EnzymesAndErrors) {
  const ReadCase& c = GetParam();
  TempFolder folder;
  const std::string path = folder.write("enzymes", c.text);
  pv_enzymefile file(path.c_str(), nullptr);
  EXPECT_EQ(file.getNumberOfEnzymes(), c.enzymes);
  EXPECT_EQ(errorCodes(file), c.codes);
  // The last enzyme is the one nearest to the point where a read stopped, so its residues show
  // that it was stored complete.
  if (c.enzymes > 0) {
    EXPECT_EQ(file.getEnzymeByNumber(c.enzymes - 1)->getCleave(0), c.cleave);
  }
  if (c.whole) return;
  // A read that stopped early is never saved over the file.
  EXPECT_FALSE(file.save_file());
  // The file must match byte for byte: a partial read holds fewer records than the file, and
  // saving it would drop the rest.
  EXPECT_EQ(TempFolder::read(path), c.text);
  EXPECT_FALSE(file.isValid());
  // The read's own error, then the refusal of the save.
  EXPECT_EQ(errorCodes(file), (std::vector<int>{c.codes.back(), 266}));
}

// Code 1280 appears both for faults that are read past and for faults that end the read, so the
// code alone does not tell them apart; the whole flag does. Mixed indexing is recorded and the
// enzyme kept, while two types for one position give no enzyme. Enzymes finished before a stop
// stay, as in the case with a bad second record. In the overlong line case the open record still
// counts as one enzyme although its star was never reached.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnzymeFileRead,
    ::testing::Values(
        ReadCase{"Trypsin", kTrypsin, 1, {}, true, "KR"},
        ReadCase{"MixedIndexingIsStillRead", "Title:T\nCleavage:KR\nCterm[0]\n*\n", 1, {1280}, true, "KR"},
        ReadCase{"TwoTypesForOnePositionStop", "Title:T\nCleavage:KR\nCterm\nNterm\n*\n", 0, {1280}, false, ""},
        ReadCase{"TwoCleavageLinesJoin", "Title:T\nCleavage:K\nCleavage : R\nCterm\n*\n", 1, {1280}, true, "KR"},
        ReadCase{"IndependentTwoStops", "Title:T\nCleavage:K\nCterm\nIndependent:2\n*\n", 0, {1280}, false, ""},
        ReadCase{"IndependentWordReadsAsZero", "Title:T\nCleavage:K\nCterm\nIndependent:yes\n*\n", 1, {}, true, "K"},
        ReadCase{"CutterOneWithoutZeroStops", "Title:T\nCleavage[1]:K\nCterm[1]\n*\n", 0, {1280}, false, ""},
        ReadCase{"IndexAboveFourIsNotStored", "Title:T\nCleavage[0]:K\nCterm[0]\nCleavage[5]:D\n*\n", 1, {1280}, true,
                 "K"},
        ReadCase{"CleavageWithoutTypeStops", "Title:T\nCleavage:K\n*\n", 0, {1280}, false, ""},
        ReadCase{"FirstLineNotTitleStops", "# enzymes\nCleavage:K\n*\n", 0, {1281}, false, ""},
        ReadCase{"StatusPageStops", "<BODY><H1>Parvex search status page</H1>\n", 0, {2307}, false, ""},
        ReadCase{"EnzymesBeforeAStopStay", std::string(kTrypsin) + "Title:Bad\nCleavage:K\nCterm\nCterm\n*\n", 1,
                 {1280}, false, "KR"},
        ReadCase{"LastRecordWithoutStar", "Title:T\nCleavage:K\nCterm\n", 1, {}, true, "K"},
        ReadCase{"OverlongLineStops", "Title:T\nCleavage:K\nCterm\n# " + std::string(600, 'x') + "\n*\n", 1, {265},
                 false, "K"}));

// Reading and verifying are separate steps: a record with a title and no cutter lines is accepted
// by the reader, and only verifyEnzyme objects to it.
TEST(EnzymeFile, TitleOnlyRecordIsReadButNotValid) {
  pv_enzymefile file;
  file.read_buffer("Title:Nothing\n*\n");
  ASSERT_EQ(file.getNumberOfEnzymes(), 1);
  pv_errs errs;
  EXPECT_FALSE(file.getEnzymeByNumber(0)->verifyEnzyme(&errs));
  EXPECT_EQ(errorTexts(errs), std::vector<std::string>{"Invalid enzyme definition: no cutting rules"});
}

TEST(EnzymeFile, VerifyNamesWhatIsWrong) {
  struct Case {
    const char* title;
    const char* cleave;
    const char* restrict;
    std::vector<std::string> findings;
  };
  // Findings are listed in the order they are reported, cleavage before restrict, and one enzyme
  // can have several. All 26 letters are too many for either list. An empty restrict list is fine,
  // an empty cleavage list is not.
  const Case cases[] = {
      {"Good", "KR", "P", {}},
      {"", "KR", "", {"empty title"}},
      {"Lower", "kr", "p", {"cleavage residues must be uppercase A-Z", "restrict residues must be uppercase A-Z"}},
      {"All", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "", {"too many cleavage residues specified"}},
      {"Blocked", "K", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", {"too many restricting residues specified"}},
      {"Empty", "", "", {"no cleavage residues for a cutter"}},
  };
  for (const Case& c : cases) {
    pv_enzyme enzyme;
    enzyme.setTitle(c.title);
    // The cutter is stored without a check of its residues, so lower case and empty lists get in
    // here and are reported by the verification below.
    enzyme.addCutter(pv_enzyme::CTERM_CUTTER, c.cleave, c.restrict);
    pv_errs errs;
    EXPECT_EQ(enzyme.verifyEnzyme(&errs), c.findings.empty()) << c.title;
    std::vector<std::string> expected;
    for (const std::string& f : c.findings) expected.push_back("Invalid enzyme definition: " + f);
    EXPECT_EQ(errorTexts(errs), expected) << c.title;
    // isValid takes no error list but has to reach the same verdict as verifyEnzyme.
    EXPECT_EQ(enzyme.isValid(), c.findings.empty()) << c.title;
  }
}

// A record titled None is reported through isNoneFound, while a lookup by name yields null for it
// in any case of letters. Other names are also matched without regard to case, and the title comes
// back as written.
TEST(EnzymeFile, NoneIsFoundButNeverReturnedByName) {
  pv_enzymefile file;
  file.read_buffer((std::string(kTrypsin) + "Title:None\n*\n").c_str());
  EXPECT_TRUE(file.isNoneFound());
  EXPECT_EQ(file.getEnzymeByName("none"), nullptr);
  EXPECT_EQ(file.getEnzymeByName("NONE"), nullptr);
  ASSERT_NE(file.getEnzymeByName("trypsin"), nullptr);
  EXPECT_EQ(file.getEnzymeByName("trypsin")->getTitle(), "Trypsin");
  // The buffer holds two records, so 2 is one past the end; it and -1 give null.
  EXPECT_EQ(file.getEnzymeByNumber(2), nullptr);
  EXPECT_EQ(file.getEnzymeByNumber(-1), nullptr);
}

// A second read adds to the list instead of replacing it, so a caller who wants only the new text
// has to clear the object first. Asp-N lands at number 1, and its missing Independent line reads
// as false.
TEST(EnzymeFile, ReadBufferAppendsToWhatIsHeld) {
  pv_enzymefile file;
  file.read_buffer(kTrypsin);
  file.read_buffer("Title:Asp-N\nCleavage:D\nNterm\nSemiSpecific:1\n*\n");
  ASSERT_EQ(file.getNumberOfEnzymes(), 2);
  EXPECT_EQ(file.getEnzymeByNumber(1)->getTitle(), "Asp-N");
  EXPECT_TRUE(file.getEnzymeByNumber(1)->isSemiSpecific());
  EXPECT_FALSE(file.getEnzymeByNumber(1)->isIndependent());
}

// Comments before, inside and after the records, blank lines, and both indexed and unindexed
// property lines must survive a read and save.
TEST(EnzymeFile, UneditedFileIsSavedAsRead) {
  TempFolder folder;
  const std::string text =
      "# Enzymes of the search server\n"
      "\n"
      "Title:Trypsin\n"
      "  Cleavage:KR\n"
      "Restrict:P\n"
      "# cuts after\n"
      "Cterm\n"
      "*\n"
      "# the next one\n"
      "Title:Lys-C/P\n"
      "Cleavage[0]:K\n"
      "Cterm[0]\n"
      "Independent:0\n"
      "SemiSpecific:1\n"
      "*\n"
      "# trailing comment\n";
  const std::string path = folder.write("enzymes", text);
  pv_enzymefile file(path.c_str(), nullptr);
  ASSERT_TRUE(file.isValid());
  ASSERT_TRUE(file.save_file());
  std::string expected = text;
  // The one difference allowed is the indentation: the two blanks before the first Cleavage are
  // dropped on reading.
  expected.replace(expected.find("  Cleavage"), 2, "");
  EXPECT_EQ(TempFolder::read(path), expected);
}

// Comments belong to a place in the file, not to the enzyme below them, so deleting Trypsin leaves
// its comment standing ahead of the next one.
TEST(EnzymeFile, DeletingFoldsTheCommentBlockIntoTheNext) {
  TempFolder folder;
  const std::string path = folder.write("enzymes", "# first\n" + std::string(kTrypsin) + "# second\nTitle:X\n*\n");
  pv_enzymefile file(path.c_str(), nullptr);
  // A failed delete returns false and must change nothing; with two enzymes the valid numbers are
  // 0 and 1.
  EXPECT_FALSE(file.deleteEnzymeByName("absent"));
  EXPECT_FALSE(file.deleteEnzymeByNumber(2));
  ASSERT_TRUE(file.deleteEnzymeByName("TRYPSIN"));
  ASSERT_EQ(file.getNumberOfEnzymes(), 1);
  ASSERT_TRUE(file.save_file());
  EXPECT_EQ(TempFolder::read(path), "# first\n# second\nTitle:X\n*\n");
}

// The comment after the last enzyme: an appended enzyme comes after it, and deleting that enzyme
// again gives the comment its place back, so the file is saved as read.
TEST(EnzymeFile, AppendingAndDeletingAgainKeepsTheTrailingComment) {
  TempFolder folder;
  const std::string text = "# first\n" + std::string(kTrypsin) + "# after the last\n";
  const std::string path = folder.write("enzymes", text);
  pv_enzymefile file(path.c_str(), nullptr);
  // The appended enzyme comes from a second file object, which stays alive until the end of the
  // test.
  pv_enzymefile other(folder.write("other", "Title:X\nCleavage:K\nCterm\n*\n").c_str(), nullptr);
  ASSERT_EQ(other.getNumberOfEnzymes(), 1);
  ASSERT_TRUE(file.appendEnzyme(other.getEnzymeByNumber(0)));
  ASSERT_TRUE(file.save_file());
  EXPECT_EQ(TempFolder::read(path), "# first\n" + std::string(kTrypsin) + "# after the last\nTitle:X\nCleavage:K\nCterm\n*\n");
  // The same object is edited and saved again after its first save, so the comment's place has to
  // be restored from what the object holds, not from a new read.
  ASSERT_TRUE(file.deleteEnzymeByName("X"));
  ASSERT_TRUE(file.save_file());
  EXPECT_EQ(TempFolder::read(path), text);
}

TEST(EnzymeFile, AddCutterIndexesUnindexedLines) {
  pv_enzymefile file;
  file.read_buffer(kTrypsin);
  // Edits are made on a copy, which is then handed back through updateEnzymeByNumber; the pointer
  // from getEnzymeByNumber is used only for reading.
  pv_enzyme enzyme(*file.getEnzymeByNumber(0));
  // Unindexed lines can describe one cutter only, so a second one forces an index on the existing
  // lines: Cleavage becomes Cleavage[0], and the new lines get [1]. The empty restrict list still
  // gets a Restrict[1] line.
  enzyme.addCutter(pv_enzyme::NTERM_CUTTER, "D", "");
  EXPECT_EQ(propertyNames(enzyme),
            (std::vector<std::string>{"Title", "Cleavage[0]", "Restrict[0]", "Cterm[0]", "Cleavage[1]", "Restrict[1]",
                                      "Nterm[1]"}));
  ASSERT_EQ(enzyme.getNumberOfCutters(), 2);
  // The added cutter has index 1 in the property names but number 0 in the lookup, since
  // N-terminal cutters come first.
  EXPECT_EQ(enzyme.getCleave(0), "D");
  ASSERT_TRUE(file.updateEnzymeByNumber(0, enzyme));
  EXPECT_FALSE(file.updateEnzymeByName("absent", enzyme));

  // What is written reads back as the same two cutters.
  TempFolder folder;
  // The object was filled from a buffer, so it has to be given a path before it can be saved.
  file.setFileName(folder.file("enzymes").c_str());
  ASSERT_TRUE(file.save_file());
  pv_enzymefile again(folder.file("enzymes").c_str(), nullptr);
  ASSERT_EQ(errorCodes(again), std::vector<int>{});
  EXPECT_EQ(again.getEnzymeByNumber(0)->getCleave(0), "D");
  EXPECT_EQ(again.getEnzymeByNumber(0)->getCleave(1), "KR");
  EXPECT_EQ(again.getEnzymeByNumber(0)->getRestrict(1), "P");
}

// Independent describes how the cutters work together and goes with them; SemiSpecific belongs to
// the enzyme and stays.
TEST(EnzymeFile, ClearingCuttersLeavesTitleAndNoCutterLines) {
  pv_enzymefile file;
  file.read_buffer("Title:T\nCleavage:K\nCterm\nIndependent:1\nSemiSpecific:1\n*\n");
  pv_enzyme enzyme(*file.getEnzymeByNumber(0));
  ASSERT_TRUE(enzyme.isIndependent());
  enzyme.clearAllCutters();
  EXPECT_EQ(enzyme.getNumberOfCutters(), 0);
  EXPECT_FALSE(enzyme.isIndependent());
  EXPECT_TRUE(enzyme.isSemiSpecific());
  EXPECT_EQ(propertyNames(enzyme), (std::vector<std::string>{"Title", "SemiSpecific"}));
}

TEST(EnzymeFile, CopiesAreDeep) {
  pv_enzymefile file;
  file.read_buffer((std::string("# c\n") + kTrypsin).c_str());
  pv_enzymefile copy(file);
  // The source is emptied before the copy is looked at, so a copy that shared its enzymes would
  // fail here.
  file.clearEnzymes();
  ASSERT_EQ(copy.getNumberOfEnzymes(), 1);
  EXPECT_EQ(copy.getEnzymeByNumber(0)->getCleave(0), "KR");
}

TEST(EnzymeFile, FetchedFileEqualsTheLocalOne) {
  TempFolder folder;
  const std::string text = "# served\n" + std::string(kTrypsin) + "Title:Asp-N\nCleavage:D\nNterm\n*\n";
  const std::string path = folder.write("enzymes", text);
  PeerProcess peer("parvex_dat_peer.py", folder.path(), {"--file", path});
  // Port 0 means the peer did not come up; going on would only produce misleading fetch errors.
  ASSERT_NE(peer.port(), 0);
  pv_connection_settings settings = directSettings();
  settings.setSessionID("s1");
  pv_enzymefile remote((peer.baseUrl() + "/parvex/cgi/").c_str(), &settings);
  pv_enzymefile local(path.c_str(), nullptr);
  EXPECT_EQ(errorCodes(remote), std::vector<int>{});
  // The peer's log proves that the text was requested from the server under the session set above,
  // and not taken from the local path.
  EXPECT_NE(peer.log().find("get_params.pl?Show=PV_ENZYMES&sessionID=s1"), std::string::npos);
  // The loop below indexes both files by the local count, so unequal counts must end the test
  // before a null enzyme is dereferenced.
  ASSERT_EQ(remote.getNumberOfEnzymes(), local.getNumberOfEnzymes());
  for (int i = 0; i < local.getNumberOfEnzymes(); ++i) {
    EXPECT_EQ(remote.getEnzymeByNumber(i)->getTitle(), local.getEnzymeByNumber(i)->getTitle());
    EXPECT_EQ(propertyNames(*remote.getEnzymeByNumber(i)), propertyNames(*local.getEnzymeByNumber(i)));
  }

  // Under this path the fetch yields 2307, the same code as for a status page read from a local
  // file.
  pv_enzymefile down((peer.baseUrl() + "/status/cgi/").c_str(), &settings);
  EXPECT_EQ(errorCodes(down), std::vector<int>{2307});
}

// The cleavage test agrees with an independent statement of the Trypsin rule: the regular
// expression of OpenMS's enzyme table, applied by Python's re module at each bond.
TEST(EnzymeFile, TrypsinAgreesWithOpenMsRule) {
  const std::string table = "/usr/share/openms/CHEMISTRY/Enzymes.xml";
  if (!export_test::fileExists(table) || !export_test::fileExists("/usr/bin/python3"))
    GTEST_SKIP() << "OpenMS enzyme table or python3 not installed";
  TempFolder folder;
  // The script prints one line for each ordered pair of capital letters, such as "KA 1" or "KP 0".
  // A match that starts at position 1 lies at the bond between the two letters, so it counts as a
  // cut; matches at other positions are ignored. If the table has no Trypsin expression, rx stays
  // None and the script fails, which shows in the exit code.
  const std::string script = folder.write("rule.py",
                                          "import re, string, sys\n"
                                          "import xml.etree.ElementTree as ET\n"
                                          "rx = None\n"
                                          "for node in ET.parse(sys.argv[1]).getroot().iter('NODE'):\n"
                                          "    if node.get('name') == 'Trypsin':\n"
                                          "        for item in node.iter('ITEM'):\n"
                                          "            if item.get('name') == 'RegEx': rx = item.get('value')\n"
                                          "rx = re.compile(rx.replace('X', ''))\n"
                                          "for a in string.ascii_uppercase:\n"
                                          "    for b in string.ascii_uppercase:\n"
                                          "        cut = any(m.start() == 1 for m in rx.finditer(a + b))\n"
                                          "        print(a + b + (' 1' if cut else ' 0'))\n");
  const export_test::ToolResult result =
      export_test::runTool({"/usr/bin/python3", script, table}, folder.file("rule.out"));
  ASSERT_EQ(result.exitCode, 0) << result.output;

  pv_enzymefile file;
  file.read_buffer(kTrypsin);
  const pv_enzyme* trypsin = file.getEnzymeByNumber(0);
  int pairs = 0, cuts = 0;
  std::istringstream lines(result.output);
  std::string pair, flag;
  while (lines >> pair >> flag) {
    ++pairs;
    const bool expected = flag == "1";
    cuts += expected ? 1 : 0;
    EXPECT_EQ(trypsin->canCleave(0, pair[0], pair[1]), expected) << pair;
  }
  // 26 times 26 pairs. Without this count, empty output would skip the loop and pass unnoticed.
  EXPECT_EQ(pairs, 676);
  // K and R, each before any of the 25 letters other than P, give 50 cuts; this also catches a
  // rule that never cuts.
  EXPECT_EQ(cuts, 50);
}
