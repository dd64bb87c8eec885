// The taxonomy choices file: records, comment blocks, errors, edits, saving and fetching.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../parser/temp_folder.h"
#include "../peers/peer_process.h"
#include "core/pv_config_file_errors.h"
#include "taxonomy/pv_taxonomyfile.h"

using halvorn::pv_connection_settings;
using halvorn::pv_taxonomychoice;
using halvorn::pv_taxonomyfile;
using halvorn_test::PeerProcess;
using halvorn_test::TempFolder;

namespace {

// Runs a taxonomy choices file through reading, editing, copying, saving and fetching, and checks
// the entries, error numbers and text that come out. Text enters through read_buffer, or through
// the constructor, which takes a path or a server URL and reads at once. The helpers below flatten
// a choice or an error handler into a vector, so one comparison covers count, order and values.
// Saving tests write into a TempFolder and compare the file as one string. A file object needs a
// name, from its constructor or setFileName, before save_file has a target.
const char* const kExample = "Title:Mammals\nInclude: 40674\nExclude: 9606\n*\n";

std::vector<int> includes(const pv_taxonomychoice* choice) {
  std::vector<int> ids;
  for (int i = 0; i < choice->getNumberOfIncludeTaxonomies(); ++i) ids.push_back(choice->getIncludeTaxonomy(i));
  return ids;
}

std::vector<int> excludes(const pv_taxonomychoice* choice) {
  std::vector<int> ids;
  for (int i = 0; i < choice->getNumberOfExcludeTaxonomies(); ++i) ids.push_back(choice->getExcludeTaxonomy(i));
  return ids;
}

// Joins name, delimiter and value with nothing added between them, so a blank seen in the result,
// as in "Include: 40674", comes from the stored line itself.
std::vector<std::string> lines(const pv_taxonomychoice* choice) {
  std::vector<std::string> text;
  for (int i = 0; i < choice->getNumberOfProperties(); ++i)
    text.push_back(choice->getPropertyName(i) + choice->getDelimiterByNumber(i) + choice->getPropValStringByNumber(i));
  return text;
}

// Error positions run from 1 to getNumberOfErrors() inclusive, unlike the ids and properties
// above, which count from 0.
std::vector<int> errorCodes(const pv_taxonomyfile& file) {
  std::vector<int> codes;
  const auto* errs = file.getErrorHandler();
  for (int i = 1; i <= errs->getNumberOfErrors(); ++i) codes.push_back(errs->getErrorNumber(i));
  return codes;
}

}  // namespace

TEST(TaxonomyFile, ExampleRecordGivesOneChoice) {
  pv_taxonomyfile file;
  file.read_buffer(kExample);
  ASSERT_TRUE(file.isValid());
  ASSERT_EQ(file.getNumberOfEntries(), 1);
  const pv_taxonomychoice* choice = file.getEntryByNumber(0);
  EXPECT_EQ(choice->getTitle(), "Mammals");
  EXPECT_EQ(includes(choice), std::vector<int>{40674});
  EXPECT_EQ(excludes(choice), std::vector<int>{9606});
  // The closing "*" is not among the properties: four lines of text give three stored lines.
  EXPECT_EQ(lines(choice), (std::vector<std::string>{"Title:Mammals", "Include: 40674", "Exclude: 9606"}));
}

struct ReadCase {
  // GoogleTest finds this friend through argument-dependent lookup and prints the case name
  // instead of the raw bytes of the struct.
  friend void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }
  const char* name;
  std::string text;
  int entries;                 // entries read
  std::vector<int> codes;      // error codes in order
  // Compared only when the case expects an entry; rows with 0 entries leave it empty.
  std::vector<int> firstIncludes;
};

class TaxonomyFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TaxonomyFileRead, EntriesAndErrors) {
  const ReadCase& c = GetParam();
  pv_taxonomyfile file;
  file.read_buffer(c.text.c_str());
  EXPECT_EQ(file.getNumberOfEntries(), c.entries);
  EXPECT_EQ(errorCodes(file), c.codes);
  // With no entries there is no entry 0 to ask for.
  if (c.entries > 0) {
    EXPECT_EQ(includes(file.getEntryByNumber(0)), c.firstIncludes);
  }
}

// Two kinds of failure differ here. A bad id (2819) ends its own line but not the record: "abc" is
// refused, then 7 is still read, and the 1 before a 64-character item stays. A bad record (2817,
// 2820) ends the reading: after "Taxa: 3" the complete Title:B record is not read either, hence 0
// entries. "endless" closes a record just as "end" does. 4294967296 is 2 to the power 32, one more
// than 32 bits can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaxonomyFileRead,
    ::testing::Values(
        ReadCase{"LowerCaseTitle", "title:Mammals\nInclude: 1\n*\n", 1, {}, {1}},
        ReadCase{"EndLineEndsRecord", "Title:A\nInclude: 5\nend\nTitle:B\nendless\n", 2, {}, {5}},
        ReadCase{"NotATitle", "Title:A\nInclude: 5\n*\nName:Mammals\nTitle:B\n*\n", 1, {2817}, {5}},
        ReadCase{"EmptyItemEndsLine", "Title:A\nInclude: 1, 2,,3\n*\n", 1, {}, {1, 2}},
        ReadCase{"TrailingCharactersIgnored", "Title:A\nInclude: 12abc\n*\n", 1, {}, {12}},
        ReadCase{"SignedAndTabbed", "Title:A\ninclude:\t-3,\t+4 ,5\n*\n", 1, {}, {-3, 4, 5}},
        ReadCase{"UnreadableItem", "Title:A\nInclude: abc\nInclude: 7\n*\n", 1, {2819}, {7}},
        ReadCase{"ItemOf64Characters", "Title:A\nInclude: 1," + std::string(64, '9') + "\n*\n", 1,
                 {2819}, {1}},
        ReadCase{"IdBeyond32Bits", "Title:A\nInclude: 4294967296\n*\n", 1, {2819}, {}},
        ReadCase{"EndOfFileInRecord", "Title:A\nInclude: 1\n*\nTitle:B\nInclude: 2\n", 1, {2820}, {1}},
        ReadCase{"OtherLineInRecord", "Title:A\nInclude: 1\nTaxa: 3\n*\nTitle:B\n*\n", 0, {2820}, {}},
        ReadCase{"TitleInsideRecord", "Title:A\nTitle:B\n*\n", 0, {2820}, {}},
        ReadCase{"StatusPage", "<BODY><H1>Parvex search status page</H1>\nTitle:A\n*\n", 0, {2307}, {}},
        ReadCase{"CommentsInRecord", "# head\n\nTitle:A\n# note\n\n  Include: 8\n*\n# tail\n", 1, {}, {8}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(TaxonomyFile, ErrorsNameTheFileAndTheLine) {
  pv_taxonomyfile file;
  // Set once, the name survives the later read_buffer calls and appears in each message.
  file.setFileName("tax.txt");
  file.read_buffer("Name:Mammals\n");
  EXPECT_EQ(file.getLastErrorString(), "Taxonomy file tax.txt: expected (Title:...) instead of (Name:Mammals)");
  file.read_buffer("Title:A\nInclude: x\n*\n");
  EXPECT_EQ(file.getLastErrorString(), "Taxonomy file tax.txt: the following line cannot be parsed - (Include: x)");
  file.read_buffer("Title:A\nInclude: 1\n");
  // No line closes the record, so the message quotes the last line read, "Include: 1".
  EXPECT_EQ(file.getLastErrorString(),
            "Taxonomy file tax.txt: missing end of taxonomy choice definition - (Include: 1)");
}

TEST(TaxonomyFile, TitleKeepsLeadingBlanksAndDropsTrailingOnes) {
  pv_taxonomyfile file;
  // The blank, tab and carriage return before the line feed are dropped, so a file with Windows
  // line ends gives the same title.
  file.read_buffer("Title: Mus musculus \t\r\n*\n");
  ASSERT_EQ(file.getNumberOfEntries(), 1);
  EXPECT_EQ(file.getEntryByNumber(0)->getTitle(), " Mus musculus");
}

TEST(TaxonomyFile, EntryByNameIgnoresCase) {
  pv_taxonomyfile file;
  file.read_buffer("Title:All entries\n*\nTitle:Mammals\nInclude: 40674\n*\n");
  const pv_taxonomychoice* found = file.getEntryByName("mammals");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->getTitle(), "Mammals");
  // The whole title has to match; a leading part such as "Mammal" finds nothing.
  EXPECT_EQ(file.getEntryByName("Mammal"), nullptr);
}

TEST(TaxonomyChoice, EditsKeepTheLinesInStep) {
  pv_taxonomyfile file;
  file.read_buffer(kExample);
  pv_taxonomychoice choice(*file.getEntryByNumber(0));
  choice.appendIncludeTaxonomy(10090);
  // Appending rewrites the list as one line at the end: the old Include line goes, and 40674 and
  // 10090 are joined after Exclude.
  EXPECT_EQ(lines(&choice), (std::vector<std::string>{"Title:Mammals", "Exclude: 9606", "Include: 40674,10090"}));
  choice.clearExcludeTaxonomies();
  EXPECT_EQ(choice.getNumberOfExcludeTaxonomies(), 0);
  EXPECT_EQ(lines(&choice), (std::vector<std::string>{"Title:Mammals", "Include: 40674,10090"}));
  choice.setTitle("Rodents");
  EXPECT_EQ(lines(&choice)[0], "Title:Rodents");

  pv_taxonomychoice fresh;
  fresh.appendExcludeTaxonomy(9606);
  // The title is set after the exclude id and still becomes the first line, which a record must
  // have to be read back.
  fresh.setTitle("New");
  EXPECT_EQ(lines(&fresh), (std::vector<std::string>{"Title:New", "Exclude: 9606"}));
  EXPECT_EQ(fresh.getDefaultDelimiter(), ":");
}

TEST(TaxonomyFile, SaveKeepsCommentsInPlace) {
  TempFolder folder;
  const std::string original =
      "# Taxonomy choices\n"
      "\n"
      "Title:All entries\n"
      "*\n"
      "# mammals\n"
      "Title: Mammals\n"
      "# the primates are left out\n"
      "Include:\t40674\n"
      "\n"
      "Exclude: 9606, 9598\n"
      "end\n"
      "Title:Bacteria\n"
      "Include: 2\n"
      "*\n"
      "# closing words\n";
  const std::string path = folder.write("taxonomy", original);
  pv_taxonomyfile file(path.c_str(), nullptr);
  ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
  ASSERT_EQ(file.getNumberOfEntries(), 3);
  ASSERT_TRUE(file.save_file());
  std::string expected = original;
  // The terminator is the one thing that changes: a record closed by "end" is written with "*".
  // The first "end\n" in the text is that line, so the search hits the right place. Comments,
  // blank lines, the tab after "Include:" and the blank in "9606, 9598" must return as they were.
  expected.replace(expected.find("end\n"), 4, "*\n");
  EXPECT_EQ(TempFolder::read(path), expected);
}

TEST(TaxonomyFile, AppendedEntriesAreWrittenAfterTheComments) {
  TempFolder folder;
  pv_taxonomyfile file;
  // Nothing has been read here, so this name is what tells save_file where to write.
  file.setFileName(folder.file("taxonomy").c_str());
  pv_taxonomychoice choice;
  choice.setTitle("Mammals");
  choice.appendIncludeTaxonomy(40674);
  file.appendEntry(&choice);
  ASSERT_TRUE(file.save_file());
  EXPECT_EQ(TempFolder::read(folder.file("taxonomy")), "Title:Mammals\nInclude: 40674\n*\n");
}

TEST(TaxonomyFile, CopiesAreIndependent) {
  pv_taxonomyfile file;
  file.read_buffer(kExample);
  pv_taxonomyfile copy(file);
  // Emptying the source after the copy shows that the copy holds its own entries and does not
  // point into the source.
  file.clearEntries();
  ASSERT_EQ(copy.getNumberOfEntries(), 1);
  EXPECT_EQ(copy.getEntryByNumber(0)->getTitle(), "Mammals");
  pv_taxonomyfile assigned;
  assigned = copy;
  EXPECT_EQ(assigned.getEntryByName("MAMMALS")->getTitle(), "Mammals");
}

TEST(TaxonomyFile, OverlongLineIsReportedAndTheFileIsNotSavedOver) {
  TempFolder folder;
  // The comment line has 2 + 1100 = 1102 characters, over the limit of 1022. The record before it
  // is kept, and Title:B after it is not read.
  const std::string original = "Title:A\nInclude: 1\n*\n# " + std::string(1100, 'x') + "\nTitle:B\n*\n";
  const std::string path = folder.write("taxonomy", original);
  pv_taxonomyfile file(path.c_str(), nullptr);
  EXPECT_FALSE(file.isValid());
  EXPECT_EQ(file.getLastError(), 265);
  EXPECT_EQ(file.getNumberOfEntries(), 1);
  // Saving now would write one record and lose the rest of the file, so save_file refuses and
  // leaves the file untouched.
  EXPECT_FALSE(file.save_file());
  EXPECT_EQ(file.getLastError(), halvorn::PV_ERR_SAVE_NOT_READ_WHOLE);
  EXPECT_EQ(TempFolder::read(path), original);

  // A line of exactly 1022 characters still fits.
  const std::string fitting = "Title:A\n*\n#" + std::string(1021, 'y') + "\n";
  const std::string path2 = folder.write("fits", fitting);
  pv_taxonomyfile whole(path2.c_str(), nullptr);
  EXPECT_TRUE(whole.isValid()) << whole.getLastErrorString();
  EXPECT_TRUE(whole.save_file());
  EXPECT_EQ(TempFolder::read(path2), fitting);
}

TEST(TaxonomyFile, SaveReplacesTheFileInsteadOfRewritingIt) {
  TempFolder folder;
  const std::string path = folder.write("taxonomy", kExample);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  pv_taxonomyfile file(path.c_str(), nullptr);
  ASSERT_TRUE(file.save_file());
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // A file rewritten in place keeps its inode number; a different number shows that a new file
  // took over the path.
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_EQ(TempFolder::read(path), kExample);
}

TEST(TaxonomyFile, UnwritableTargetRecords256AndKeepsNothingHalfWritten) {
  pv_taxonomyfile file;
  file.read_buffer(kExample);
  // The folder does not exist, so no file can be created there. Failing to open a file for reading
  // gives the same number, 256, in the next test.
  file.setFileName("/nonexistent-folder-of-taxonomy/taxonomy");
  EXPECT_FALSE(file.save_file());
  EXPECT_EQ(file.getLastError(), 256);
}

TEST(TaxonomyFile, MissingFileRecords256) {
  pv_taxonomyfile file("/nonexistent-folder-of-taxonomy/taxonomy", nullptr);
  EXPECT_EQ(file.getLastError(), 256);
  EXPECT_EQ(file.getNumberOfEntries(), 0);
}

TEST(TaxonomyFile, FetchedFromTheServer) {
  TempFolder folder;
  const std::string served = folder.write("served", "# server list\nTitle:Mammals\nInclude: 40674\n*\n");
  PeerProcess peer("taxonomy_peer.py", folder.path(), {"--file", served});
  ASSERT_GT(peer.port(), 0);
  pv_connection_settings settings;
  settings.setSessionID("abc123");
  pv_taxonomyfile file((peer.baseUrl() + "/cgi/").c_str(), &settings);
  ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
  ASSERT_EQ(file.getNumberOfEntries(), 1);
  EXPECT_EQ(includes(file.getEntryByNumber(0)), std::vector<int>{40674});
  // The reader adds the script name and query to the base URL and takes the session id from the
  // settings. The blank at the end of the searched text pins the end of the URL, so nothing may
  // follow abc123.
  EXPECT_NE(peer.log().find("GET /cgi/get_params.pl?Show=PV_TAXONOMY&sessionID=abc123 "), std::string::npos);
}

TEST(TaxonomyFile, ServerStatusPageGives2307) {
  TempFolder folder;
  PeerProcess peer("search_server_peer.py", folder.path());
  ASSERT_GT(peer.port(), 0);
  pv_taxonomyfile file((peer.baseUrl() + "/status/").c_str(), nullptr);
  // The same number as the StatusPage case gives for text held in memory, here reached over HTTP.
  EXPECT_EQ(file.getLastError(), 2307);
  EXPECT_EQ(file.getNumberOfEntries(), 0);
}
