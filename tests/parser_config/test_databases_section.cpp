// The Databases section: columns, activity, comment blocks and the line text.
#include <gtest/gtest.h>

#include <string>

#include "parvex_dat_fixture.h"
#include "config/pv_databases.h"

namespace {

using halvorn::pv_databaseoptions;
using halvorn::pv_databases;
using halvorn_test::TempFolder;

// Rules 3, 6 and 11 defined, so that the databases' rules check without errors.
const char kRules[] = "PARSE\nRULE_3\t\">\\(.*\\)\"\nRULE_6\t\">\\(.*\\)\"\nRULE_11\t\">\\(.*\\)\"\nend\n";

// Thirteen columns, the fewest these tests read as a database; cases append a fourteenth for the
// taxonomy rule. Column 7 is 0 for BLAST index files, 8 holds the threads, 10 the local reference
// flag, and 11 to 13 the accession, description and accession reference rules.
const char kSwissProt[] = "SwissProt ../seq/sp.fasta AA 1234 32 1 1 4 0 1 6 3 11";

struct ColumnsCase {
  const char* name;
  std::string line;
  bool active;
  int type;
  bool blast;
  bool localRef;
  int threads;
  int taxonomy;
};

class DatabaseColumns : public testing::TestWithParam<ColumnsCase> {};

TEST_P(DatabaseColumns, ReadsTheLine) {
  TempFolder folder;
  const ColumnsCase& c = GetParam();
  // The rules follow the databases that use them, so the check of rule numbers cannot be made
  // while a database line is being read. Rule 5, the taxonomy rule of several cases, is not
  // defined, and no error is expected for that.
  auto file = halvorn_test::readDatText(folder, "Databases\n" + c.line + "\nend\n" + kRules);
  EXPECT_EQ(halvorn_test::errorCodes(*file), "");
  ASSERT_EQ(file->getDatabases()->getNumberOfDatabases(), 1);
  const pv_databaseoptions* db = file->getDatabases()->getDatabase(0);
  EXPECT_EQ(db->isActive(), c.active);
  EXPECT_EQ(db->getName(), "SwissProt");
  EXPECT_EQ(db->getPath(), "../seq/sp.fasta");
  EXPECT_EQ(db->getDBType(), c.type);
  EXPECT_EQ(db->isBlastIndexFiles(), c.blast);
  EXPECT_EQ(db->isLocalRefFile(), c.localRef);
  EXPECT_EQ(db->getNumberOfThreads(), c.threads);
  EXPECT_EQ(db->getTaxonomyParseRuleIndex(), c.taxonomy);
  // The three rule numbers are not part of the case, because every line has 6 3 11 in these
  // columns.
  EXPECT_EQ(db->getAccessionParseRuleIndex(), 6);
  EXPECT_EQ(db->getDescriptionParseRuleIndex(), 3);
  EXPECT_EQ(db->getAccessionRefParseRuleIndex(), 11);
}

// In the BLAST case the line itself asks for a local reference file and taxonomy rule 5, but the 0
// in column 7 overrides both, giving false and -1. The type is 0 for AA in either letter case and
// 1 for the NA line.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseColumns,
    testing::Values(
        ColumnsCase{"FourteenColumns", std::string(kSwissProt) + " 5", true, 0, false, true, 4, 5},
        ColumnsCase{"ThirteenColumnsHaveNoTaxonomyRule", kSwissProt, true, 0, false, true, 4, -1},
        ColumnsCase{"BlastIndexForcesNoLocalReferenceAndNoTaxonomy",
                    "SwissProt\t../seq/sp.fasta\tAA\t1234\t32\t1\t0\t4\t0\t1\t6\t3\t11\t5", true, 0, true, false, 4,
                    -1},
        ColumnsCase{"SingleHashIsInactive", "# " + std::string(kSwissProt) + " 5", false, 0, false, true, 4, 5},
        ColumnsCase{"LowerCaseAminoAcids", "SwissProt ../seq/sp.fasta aa 1234 32 1 1 4 0 1 6 3 11 5", true, 0,
                    false, true, 4, 5},
        ColumnsCase{"OtherTypeIsNucleic", "SwissProt ../seq/sp.fasta NA 1234 32 1 1 4 0 1 6 3 11 5", true, 1,
                    false, true, 4, 5}),
    [](const testing::TestParamInfo<ColumnsCase>& info) { return std::string(info.param.name); });

TEST(DatabasesSection, ActiveLineOfTwelveColumnsRecords1541AndIsKeptInPlace) {
  TempFolder folder;
  // Name, path, type and nine numbers make twelve columns, one short of the thirteen that are
  // accepted.
  const std::string text = "Databases\nShort ../seq/s.fasta AA 1 2 3 4 5 6 7 8 9\nend\n";
  auto file = halvorn_test::readDatText(folder, text);
  EXPECT_EQ(halvorn_test::errorCodes(*file), "1541 ");
  EXPECT_NE(file->getLastErrorString().find("database Short doesn't"), std::string::npos);
  EXPECT_TRUE(file->isValid());  // a warning
  // The short line gives no database but is kept as text, which is how the save below can still
  // write it.
  EXPECT_EQ(file->getDatabases()->getNumberOfDatabases(), 0);
  EXPECT_EQ(halvorn_test::savedText(folder, *file), text);
}

TEST(DatabasesSection, CommentsAndInactiveLinesComeBackInPlace) {
  TempFolder folder;
  const std::string text =
      "Databases\n"
      "## first block\n"
      "\n"
      "## after a blank line\n"
      "A a AA 1 1 1 1 1 0 0 1 1 1\n"
      "#B b AA 1 1 1 1 1 0 0 1 1 1\n"
      "#\tC c AA 1 1 1 1 1 0 0 1 1 1\n"
      "# D too few columns\n"
      "##\n"
      "E e NA 1 1 1 1 1 0 0 1 1 1 -1\n"
      "## after the last\n"
      "end\n";
  auto file = halvorn_test::readDatText(folder, text);
  // B and C name the undefined rule 1 as well, but they are inactive, and only the active
  // databases are checked. The short line of D, being inactive, records nothing either, unlike an
  // active line with too few columns.
  EXPECT_EQ(halvorn_test::errorCodes(*file), "1538 1538 ");  // rules 1 of A and E are not defined
  // A, B, C and E; the line of D counts as a comment.
  ASSERT_EQ(file->getDatabases()->getNumberOfDatabases(), 4);
  // The hash is not part of the database's own text. The section writes it back, in the form it
  // was read, whether "#B" or "#" and a tab.
  EXPECT_EQ(file->getDatabases()->getDatabase(1)->getStringValue(), "B b AA 1 1 1 1 1 0 0 1 1 1");
  EXPECT_EQ(halvorn_test::savedText(folder, *file), text);
}

TEST(DatabasesSection, BlankLineWithoutPendingCommentIsKeptInPlace) {
  TempFolder folder;
  const std::string text = "Databases\n\nA a AA 1 1 1 1 1 0 0 1 1 1\n\nend\n";
  auto file = halvorn_test::readDatText(folder, text);
  EXPECT_EQ(halvorn_test::savedText(folder, *file), text);
}

TEST(DatabasesSection, SettersRebuildTheLineWithTabs) {
  pv_databaseoptions db;
  std::string first;
  ASSERT_TRUE(db.readLine("  X  /p  NA 7 8 0 1 3 1 1 2 3 4 9", first));
  // Until a column changes, the text is the line exactly as read, with its leading and doubled
  // blanks.
  EXPECT_EQ(db.getStringValue(), "  X  /p  NA 7 8 0 1 3 1 1 2 3 4 9");
  db.setActive(true);
  // Activity is shown by the hash outside this text, so setting it does not cause a rebuild.
  EXPECT_EQ(db.getStringValue(), "  X  /p  NA 7 8 0 1 3 1 1 2 3 4 9");
  db.setNumberOfThreads(2);
  // One changed column rebuilds the whole line: the old spacing is gone and tabs stand between all
  // the columns.
  EXPECT_EQ(db.getStringValue(), "X\t/p\tNA\t7\t8\t0\t1\t2\t1\t1\t2\t3\t4\t9");
  // BLAST index files have no local reference file and no taxonomy rule, as a read of the line
  // gives them.
  db.setBlastIndexFiles(true);
  // One setter changes three columns: the seventh goes from 1 to 0, the local reference flag from
  // 1 to 0, and the taxonomy rule from 9 to -1.
  EXPECT_EQ(db.getStringValue(), "X\t/p\tNA\t7\t8\t0\t0\t2\t1\t0\t2\t3\t4\t-1");
  // A database without a name has no line: refused.
  EXPECT_FALSE(db.setName(""));
  EXPECT_EQ(db.getName(), "X");
}

TEST(DatabasesSection, DatabaseMadeInactiveIsWrittenAfterHashAndBlank) {
  TempFolder folder;
  auto file = halvorn_test::readDatText(folder, "Databases\nA a AA 1 1 1 1 1 0 0 1 1 1\nend\n");
  // A change is made on copies and handed back in steps: the database is put into the copied
  // section, then the section into the file. Leaving out either step leaves the file as it was.
  pv_databases section(*file->getDatabases());
  pv_databaseoptions db(*section.getDatabase(0));
  db.setActive(false);
  ASSERT_TRUE(section.updateDatabaseByNumber(0, db));
  file->setDatabases(&section);
  // Only the hash and a blank are added; the columns keep their single blanks because none of them
  // changed.
  EXPECT_EQ(halvorn_test::savedText(folder, *file), "Databases\n# A a AA 1 1 1 1 1 0 0 1 1 1\nend\n");
}

TEST(DatabasesSection, ListOperations) {
  pv_databases section;
  pv_databaseoptions db;
  db.setName("Sp");
  db.setPath("/sp");
  db.setActive(true);
  section.appendDatabase(&db);
  // The same object is changed and appended again, so the list must hold copies: with shared
  // entries all three would end up with the name Nr.
  db.setActive(false);
  section.appendDatabase(&db);
  db.setName("Nr");
  section.appendDatabase(&db);

  EXPECT_EQ(section.findDatabase("Sp", false), 0);
  // The second argument tells whether inactive databases count. Nr is inactive, so it is found, at
  // 2, only with true.
  EXPECT_EQ(section.findDatabase("Nr", false), -1);
  EXPECT_EQ(section.findDatabase("Nr", true), 2);
  // Names are compared with regard to letter case, and an empty name finds nothing.
  EXPECT_EQ(section.findDatabase("sp", true), -1);
  EXPECT_EQ(section.findDatabase("", true), -1);
  // With three databases the last number is 2, so 3 is just past the end and is refused.
  EXPECT_FALSE(section.updateDatabaseByNumber(3, db));
  EXPECT_TRUE(section.updateDatabaseByName("Nr", db));
  EXPECT_FALSE(section.deleteDatabaseByNumber(-1));
  EXPECT_TRUE(section.deleteDatabaseByName("Sp"));
  // Two of the three databases were called Sp and one is left, so a delete by name removes every
  // database of that name, active or not.
  ASSERT_EQ(section.getNumberOfDatabases(), 1);
  EXPECT_EQ(section.getDatabase(0)->getName(), "Nr");
  // A number past the end gives a null pointer, so callers must check before they use the result.
  EXPECT_EQ(section.getDatabase(1), nullptr);
}

// A delete keeps each remaining database's comment block above it (the deleted one's block goes
// with the next database's, as the mod file's delete does): by number and by name, first, inner
// and last, saved and read back.
TEST(DatabasesSection, DeletingADatabaseKeepsEveryCommentWithItsDatabase) {
  const std::string text =
      "Databases\n"
      "## SwissProt: reviewed, updated monthly\n"
      "SwissProt ../seq/sp.fasta AA 1234 32 1 1 4 0 0 3 3 3\n"
      "## NCBInr: large, do not lock\n"
      "NCBInr ../seq/nr.fasta AA 1234 32 1 1 4 0 0 3 3 3\n"
      "## EST_human: inactive until the next release\n"
      "#EST_human ../seq/esth.fasta NA 1234 32 1 1 4 0 0 3 3 3\n"
      "## Local: the lab's own\n"
      "Local ../seq/local.fasta AA 1234 32 1 1 4 0 0 3 3 3\n"
      "## after the last\n"
      "end\n";
  // Each case pairs a delete with the whole section expected after it. When the last database goes
  // there is no next one to take its block, so that block ends up directly above the trailing one.
  // The lambdas capture nothing, which lets them be held as plain function pointers.
  const struct {
    const char* what;
    bool (*remove)(pv_databases&);
    const char* saved;
  } cases[] = {
      {"the first by number", [](pv_databases& s) { return s.deleteDatabaseByNumber(0); },
       "Databases\n"
       "## SwissProt: reviewed, updated monthly\n"
       "## NCBInr: large, do not lock\n"
       "NCBInr ../seq/nr.fasta AA 1234 32 1 1 4 0 0 3 3 3\n"
       "## EST_human: inactive until the next release\n"
       "#EST_human ../seq/esth.fasta NA 1234 32 1 1 4 0 0 3 3 3\n"
       "## Local: the lab's own\n"
       "Local ../seq/local.fasta AA 1234 32 1 1 4 0 0 3 3 3\n"
       "## after the last\n"
       "end\n"},
      {"an inner one by name", [](pv_databases& s) { return s.deleteDatabaseByName("NCBInr"); },
       "Databases\n"
       "## SwissProt: reviewed, updated monthly\n"
       "SwissProt ../seq/sp.fasta AA 1234 32 1 1 4 0 0 3 3 3\n"
       "## NCBInr: large, do not lock\n"
       "## EST_human: inactive until the next release\n"
       "#EST_human ../seq/esth.fasta NA 1234 32 1 1 4 0 0 3 3 3\n"
       "## Local: the lab's own\n"
       "Local ../seq/local.fasta AA 1234 32 1 1 4 0 0 3 3 3\n"
       "## after the last\n"
       "end\n"},
      {"the last by number", [](pv_databases& s) { return s.deleteDatabaseByNumber(3); },
       "Databases\n"
       "## SwissProt: reviewed, updated monthly\n"
       "SwissProt ../seq/sp.fasta AA 1234 32 1 1 4 0 0 3 3 3\n"
       "## NCBInr: large, do not lock\n"
       "NCBInr ../seq/nr.fasta AA 1234 32 1 1 4 0 0 3 3 3\n"
       "## EST_human: inactive until the next release\n"
       "#EST_human ../seq/esth.fasta NA 1234 32 1 1 4 0 0 3 3 3\n"
       "## Local: the lab's own\n"
       "## after the last\n"
       "end\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    // Every database line uses rule 3 three times, so this one rule is enough to define them all.
    auto file = halvorn_test::readDatText(folder, text + "PARSE\nRULE_3\t\">\\(.*\\)\"\nend\n");
    ASSERT_EQ(file->getDatabases()->getNumberOfDatabases(), 4);
    pv_databases section(*file->getDatabases());
    ASSERT_TRUE(c.remove(section));
    file->setDatabases(&section);
    std::string databases;
    // The copy's own text is checked first, then the saved file's, so a failure tells whether the
    // delete or the handing over to the file moved a comment.
    section.writeSection(databases);
    EXPECT_EQ(databases, c.saved);
    const std::string saved = halvorn_test::savedText(folder, *file);
    // The saved file also holds the PARSE section, so only the part before it is compared.
    EXPECT_EQ(saved.substr(0, saved.find("PARSE")), c.saved);
    // Read back, each database still has its own note above it.
    TempFolder again;
    auto reread = halvorn_test::readDatText(again, saved);
    std::string rereadText;
    reread->getDatabases()->writeSection(rereadText);
    EXPECT_EQ(rereadText, c.saved);
  }
}

// There is no PARSE section, so a whole saved file can be compared with this text directly.
const char kCommented[] =
    "Databases\n"
    "## SwissProt: reviewed\n"
    "SwissProt ../seq/sp.fasta AA 1234 32 1 1 4 0 0 3 3 3\n"
    "## NCBInr: large\n"
    "NCBInr ../seq/nr.fasta AA 1234 32 1 1 4 0 0 3 3 3\n"
    "## Local: the lab's own\n"
    "Local ../seq/local.fasta AA 1234 32 1 1 4 0 0 3 3 3\n"
    "## after the last\n"
    "end\n";

// Uses the non-fatal checks because a fatal assertion cannot stand in a function that returns a
// value.
pv_databaseoptions appended() {
  pv_databaseoptions database;
  database.setActive(true);
  EXPECT_TRUE(database.setName("Added"));
  EXPECT_TRUE(database.setPath("../seq/added.fasta"));
  return database;
}

// The block after the last database: an appended database comes after it (as a save has always
// written it), and deleting that database again (by number, by name, through a copy) gives the
// block its place back, so the section is saved as read.
TEST(DatabasesSection, AppendingAndDeletingAgainKeepsTheTrailingComment) {
  TempFolder folder;
  auto file = halvorn_test::readDatText(folder, kCommented);
  pv_databases section(*file->getDatabases());
  const pv_databaseoptions added = appended();
  ASSERT_TRUE(section.appendDatabase(&added));
  std::string text;
  section.writeSection(text);
  // The new line is expected straight before the closing "end", and so below the trailing comment.
  // Its text is taken from the object, since the columns not set here have values the test does
  // not fix.
  const std::string withAdded = std::string(kCommented).insert(std::string(kCommented).find("end\n"),
                                                                added.getStringValue() + "\n");
  EXPECT_EQ(text, withAdded);
  const struct {
    const char* what;
    // The three databases read have the numbers 0 to 2, so the appended one is number 3.
    bool (*remove)(pv_databases&);
  } deletes[] = {{"by number", [](pv_databases& s) { return s.deleteDatabaseByNumber(3); }},
                 {"by name", [](pv_databases& s) { return s.deleteDatabaseByName("Added"); }}};
  for (const auto& d : deletes) {
    SCOPED_TRACE(d.what);
    // Each delete starts from a new copy that still has the added database. It also shows that a
    // copy carries the places of the comments along with the databases.
    pv_databases again(section);
    ASSERT_TRUE(d.remove(again));
    std::string after;
    again.writeSection(after);
    EXPECT_EQ(after, kCommented);
    file->setDatabases(&again);
    EXPECT_EQ(halvorn_test::savedText(folder, *file), kCommented);
  }
}

// What 278 asks for: the file is read again and the change repeated. The changed copy set into
// the new reading keeps every comment with its database, as it does in the reading it came from.
TEST(DatabasesSection, ADeleteSetIntoAReReadFileKeepsTheCommentsPlaces) {
  // The note on NCBInr stays although its database is deleted, and now stands above the one on
  // Local.
  const std::string expected =
      "Databases\n"
      "## SwissProt: reviewed\n"
      "SwissProt ../seq/sp.fasta AA 1234 32 1 1 4 0 0 3 3 3\n"
      "## NCBInr: large\n"
      "## Local: the lab's own\n"
      "Local ../seq/local.fasta AA 1234 32 1 1 4 0 0 3 3 3\n"
      "## after the last\n"
      "end\n";
  TempFolder folder;
  auto first = halvorn_test::readDatText(folder, kCommented);
  // The changes are made on a copy that must stand on its own: the reading it came from is gone
  // after the first pass of the loop, and the copy is used again in the second.
  pv_databases changed(*first->getDatabases());
  ASSERT_TRUE(changed.deleteDatabaseByName("NCBInr"));
  const pv_databaseoptions added = appended();
  ASSERT_TRUE(changed.appendDatabase(&added));
  const std::string withAdded = std::string(expected).insert(expected.find("end\n"), added.getStringValue() + "\n");
  for (const char* road : {"same reading", "read again"}) {
    SCOPED_TRACE(road);
    TempFolder other;
    // The first reading is moved out, which can be done only once, so this road may appear only
    // once in the list. The other road sets the same changed copy into an object that never saw
    // the changes.
    auto reading = std::string(road) == "same reading" ? std::move(first) : halvorn_test::readDatText(other, kCommented);
    reading->setDatabases(&changed);
    std::string text;
    reading->getDatabases()->writeSection(text);
    EXPECT_EQ(text, withAdded);
  }
  // A database changed in place keeps its comment; one given that the file lacks gets none.
  TempFolder third;
  auto reread = halvorn_test::readDatText(third, kCommented);
  // The file object read here is a temporary that is gone after this statement, so the copied
  // section must not refer back to it.
  pv_databases edited(*halvorn_test::readDatText(folder, kCommented)->getDatabases());
  pv_databaseoptions local(*edited.getDatabase(2));
  ASSERT_TRUE(local.setPath("../seq/local2.fasta"));
  ASSERT_TRUE(edited.updateDatabaseByNumber(2, local));
  reread->setDatabases(&edited);
  std::string text;
  reread->getDatabases()->writeSection(text);
  const std::string localLine = "Local ../seq/local.fasta AA 1234 32 1 1 4 0 0 3 3 3";
  // The search is for the full database line, so the comment line that also begins with the name
  // Local after its hashes is not touched.
  EXPECT_EQ(text, std::string(kCommented).replace(std::string(kCommented).find(localLine), localLine.size(),
                                                  local.getStringValue()));
}

TEST(DatabasesSection, CopyKeepsTheTargetsCommentBlocks) {
  TempFolder folder;
  auto withComments = halvorn_test::readDatText(folder, "Databases\n## mine\nA a AA 1 1 1 1 1 0 0 1 1 1\nend\n");
  TempFolder other;
  auto plain = halvorn_test::readDatText(other, "Databases\nB b AA 1 1 1 1 1 0 0 1 1 1\nend\n");
  // The section passed in belongs to another file and has no comments. B takes the first place, so
  // the target's own block, which stood above A, now stands above B.
  withComments->setDatabases(plain->getDatabases());
  EXPECT_EQ(halvorn_test::savedText(folder, *withComments), "Databases\n## mine\nB b AA 1 1 1 1 1 0 0 1 1 1\nend\n");
}

}  // namespace
