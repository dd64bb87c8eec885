// The WWW, Processor and UniGene sections, and the Files section's defaults.
#include <gtest/gtest.h>

#include <string>

#include "parvex_dat_fixture.h"
#include "config/pv_blastaccession.h"
#include "config/pv_datfile.h"
#include "config/pv_parvexfiles.h"
#include "config/pv_processoroptions.h"
#include "config/pv_unigeneoptions.h"
#include "config/pv_wwwoptions.h"

namespace {

using halvorn::pv_wwwentry;
using halvorn_test::TempFolder;

TEST(WwwSection, ReadsEntriesAndRewritesTheirValuesWithTabs) {
  TempFolder folder;
  auto file = halvorn_test::readDatText(
      folder,
      "WWW\n# links\nNCBInr_SEQ  \"2\" \"localhost\"   \"80\" \"/cgi/get.pl?x y\"\n"
      "EST_human_REP\t\"4\"\t\"www.ncbi\"\t\"8080\"\t\"/q\"\nBad_SEQ \"1\", \"h\", \"80\", \"/p\"\n"
      "Lower_seq \"1\" \"h\" \"80\" \"/p\"\nNoUnderscore \"1\" \"h\" \"80\" \"/p\"\nend\n");
  EXPECT_EQ(halvorn_test::errorCodes(*file), "1566 1566 ");  // the third counts as a repeat
  EXPECT_EQ(file->getErrorHandler()->getErrorRepeats(2), 1);
  const halvorn::pv_wwwoptions* www = file->getWWWOptions();
  ASSERT_EQ(www->getNumberOfEntries(), 2);
  const pv_wwwentry* seq = www->getSeqEntryByName("NCBInr");
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(seq->getParseRule(), 2);
  EXPECT_EQ(seq->getHostName(), "localhost");
  EXPECT_EQ(seq->getPortNumber(), 80);
  EXPECT_EQ(seq->getPath(), "/cgi/get.pl?x y");
  const pv_wwwentry* rep = www->getRepEntryByName("EST_human");
  ASSERT_NE(rep, nullptr);
  EXPECT_EQ(rep->getPortNumber(), 8080);
  EXPECT_EQ(www->getSeqEntryByName("EST_human"), nullptr);
  EXPECT_EQ(www->getSeqEntryByName("ncbinr"), nullptr);
  EXPECT_EQ(www->getSeqEntryByName(""), nullptr);
  EXPECT_EQ(halvorn_test::savedText(folder, *file),
            "WWW\n# links\nNCBInr_SEQ  \"2\"\t\"localhost\"\t\"80\"\t\"/cgi/get.pl?x y\"\n"
            "EST_human_REP\t\"4\"\t\"www.ncbi\"\t\"8080\"\t\"/q\"\nBad_SEQ \"1\", \"h\", \"80\", \"/p\"\n"
            "Lower_seq \"1\" \"h\" \"80\" \"/p\"\nNoUnderscore \"1\" \"h\" \"80\" \"/p\"\nend\n");
}

// An entry is written back to the line it was read from: a second line of one name, in the same
// or another letter case, keeps its own value.
TEST(WwwSection, SameNameTwiceKeepsEachLinesOwnValue) {
  TempFolder folder;
  auto file = halvorn_test::readDatText(folder, "WWW\nA_SEQ \"1\" \"h1\" \"80\" \"/1\"\nA_SEQ \"2\" \"h2\" \"81\" \"/2\"\nend\n");
  ASSERT_EQ(file->getWWWOptions()->getNumberOfEntries(), 2);
  EXPECT_EQ(file->getWWWOptions()->getSeqEntryByName("A")->getHostName(), "h1");
  EXPECT_EQ(halvorn_test::savedText(folder, *file),
            "WWW\nA_SEQ \"1\"\t\"h1\"\t\"80\"\t\"/1\"\nA_SEQ \"2\"\t\"h2\"\t\"81\"\t\"/2\"\nend\n");

  const std::string text =
      "WWW\nSwissProt_SEQ\t\"6\"\t\"localhost\"\t\"80\"\t\"/first\"\n"
      "swissprot_SEQ\t\"6\"\t\"localhost\"\t\"80\"\t\"/second\"\nend\n";
  auto cased = halvorn_test::readDatText(folder, text);
  EXPECT_EQ(halvorn_test::savedText(folder, *cased), text);
}

TEST(WwwSection, AppendAndClearEntries) {
  halvorn::pv_wwwoptions www;
  www.appendText("# kept", false);
  pv_wwwentry entry;
  entry.setName("X");
  www.appendEntry(&entry);
  EXPECT_EQ(www.getPropertyName(1), "X_SEQ");
  EXPECT_EQ(www.getDelimiterByNumber(1), "\t");
  EXPECT_EQ(www.getPropValStringByNumber(1), "\"-1\"\t\"localhost\"\t\"80\"\t\"\"");
  www.clearEntries();
  EXPECT_EQ(www.getNumberOfEntries(), 0);
  EXPECT_EQ(www.getNumberOfProperties(), 1);
}

TEST(ProcessorSection, LinesNameTheFirstActiveDatabaseOfTheirName) {
  const std::string databases =
      "Databases\n#Dup /p AA 1 1 1 1 1 0 0 1 1 1\nDup /p AA 1 1 1 1 3 0 0 1 1 1\nDup /p AA 1 1 1 1 1 0 0 1 1 1\n"
      "dup /p AA 1 1 1 1 2 0 0 1 1 1\nend\nPARSE\nRULE_1 \"\\(x\\)\"\nend\n";
  struct Case {
    const char* line;
    const char* errors;
    const char* ids;  // of the database's list; "-" for none
  } cases[] = {
      {"Dup=0,1,2", "", "0,1,2"},       // the active Dup of three threads, not the inactive one
      {"Dup=0,1,2,3", "1565 ", "0,1,2"},
      {"dup=0,1", "", "0,1"},           // names are compared with their letter case
      {"dup=0,1,2", "1565 ", "0,1"},
      {"DUP=0", "1561 ", "-"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    auto file = halvorn_test::readDatText(folder, databases + "Processor\n" + c.line + "\nend\n");
    EXPECT_EQ(halvorn_test::errorCodes(*file), c.errors) << c.line;
    const halvorn::pv_dbprocessors* list = file->getProcessors()->getDatabase(0);
    EXPECT_EQ(list == nullptr ? std::string("-") : list->getStringValue(), c.ids) << c.line;
  }
}

TEST(ProcessorSection, ReadsProcessorsAndDatabaseThreads) {
  TempFolder folder;
  const std::string text =
      "Databases\nTwo /p AA 1 1 1 1 2 0 0 1 1 1\n#Off /p AA 1 1 1 1 2 0 0 1 1 1\nend\n"
      "PARSE\nRULE_1 \"\\(x\\)\"\nend\n"
      "Processor\nProcessorSet=0,1,2,3\nProcessorSet 4\nTwo=0,1\nTwo=0,1,2\nOff=1\nMissing=1\nend\n";
  auto file = halvorn_test::readDatText(folder, text);
  EXPECT_EQ(halvorn_test::errorCodes(*file), "1565 1561 1561 ");
  const halvorn::pv_processoroptions* processors = file->getProcessors();
  ASSERT_EQ(processors->getNumberOfProcessors(), 5);
  EXPECT_EQ(processors->getProcessor(4), 4);
  ASSERT_EQ(processors->getNumberOfDatabases(), 2);
  EXPECT_EQ(processors->getDatabase(0)->getStringValue(), "0,1");
  EXPECT_EQ(processors->getDatabase(1)->getStringValue(), "0,1");
  EXPECT_EQ(halvorn_test::savedText(folder, *file), text);

  // The setters find the lines read from the file by their names; the whole processor set goes
  // into the first ProcessorSet line and the second goes, since the reader adds them up.
  halvorn::pv_processoroptions changed(*processors);
  changed.clearDatabases();
  changed.appendProcessor(7);
  EXPECT_EQ(changed.findProperty("Two", 0), -1);
  EXPECT_EQ(changed.getPropertyName(0), "ProcessorSet");
  EXPECT_EQ(changed.getPropValStringByNumber(0), "0,1,2,3,4,7");
  EXPECT_EQ(changed.getPropertyName(1), "Off");
  EXPECT_EQ(changed.getNumberOfProperties(), 3);
}

TEST(ProcessorSection, AppendAndClear) {
  halvorn::pv_processoroptions processors;
  processors.appendProcessor(5);
  EXPECT_EQ(processors.getPropertyName(0), "ProcessorSet");
  EXPECT_EQ(processors.getDelimiterByNumber(0), "=");
  EXPECT_EQ(processors.getPropValStringByNumber(0), "5");
  halvorn::pv_dbprocessors db;
  db.setName("Sp");
  db.appendThreadProcessorID(2);
  db.appendThreadProcessorID(3);
  processors.appendDatabase(&db);
  EXPECT_EQ(processors.getPropValStringByName("Sp"), "2,3");
  processors.clearDatabases();
  EXPECT_EQ(processors.findProperty("Sp", 0), -1);
  processors.clearProcessors();
  EXPECT_EQ(processors.getNumberOfProperties(), 0);
}

TEST(UniGeneSection, KeepsLinesWithoutTrailingBlanks) {
  TempFolder folder;
  auto file = halvorn_test::readDatText(folder, "UniGene\nEST_human ../unigene/Hs.data  \n# c\n\nend\n");
  EXPECT_EQ(file->getUniGeneOptions()->getPropValStringByName("est_human"), "../unigene/Hs.data");
  EXPECT_EQ(halvorn_test::savedText(folder, *file), "UniGene\nEST_human ../unigene/Hs.data\n# c\n\nend\n");
}

// A UniGene line is named by its database, and a database name may hold a colon: the line is
// found and set by its whole name, and saved as it was.
TEST(UniGeneSection, ALineIsFoundAndSetByANameWithAColon) {
  TempFolder folder;
  const std::string text = "UniGene\nIPI:human ../unigene/ipi.human\nIPI:mouse ../unigene/ipi.mouse\nend\n";
  auto file = halvorn_test::readDatText(folder, text);
  const auto* unigene = file->getUniGeneOptions();
  EXPECT_EQ(unigene->getPropValStringByName("IPI:human"), "../unigene/ipi.human");
  EXPECT_EQ(unigene->getPropValStringByName("IPI:mouse"), "../unigene/ipi.mouse");
  EXPECT_EQ(unigene->getPropValStringByName("IPI"), "");
  halvorn::pv_unigeneoptions changed(*unigene);
  EXPECT_TRUE(changed.setPropValStringByName("IPI:mouse", "../unigene/ipi.mouse.2", false));
  EXPECT_TRUE(changed.setPropValStringByName("IPI:rat", "../unigene/ipi.rat", false));
  file->setUniGeneOptions(&changed);
  EXPECT_EQ(halvorn_test::savedText(folder, *file),
            "UniGene\nIPI:human ../unigene/ipi.human\nIPI:mouse ../unigene/ipi.mouse.2\nIPI:rat ../unigene/ipi.rat\nend\n");
  TempFolder again;
  auto reread = halvorn_test::readDatText(again, halvorn_test::savedText(folder, *file));
  EXPECT_EQ(reread->getUniGeneOptions()->getPropValStringByName("IPI:rat"), "../unigene/ipi.rat");
}

// Lines written "name:file" (the value right after the colon, or after the colon and blanks)
// are found and set by the name before the colon, beside names that hold a colon: the file
// decides which a line is. A set keeps the line's colon form, and the saved file reads back.
TEST(UniGeneSection, NameColonFileLinesAreFoundAndSetByName) {
  TempFolder folder;
  const std::string text =
      "UniGene\nEST_mouse:../unigene/Mm.data\nEST_rat: ../unigene/Rn.data\nIPI:human ../unigene/ipi.human\nend\n";
  auto file = halvorn_test::readDatText(folder, text);
  const auto* unigene = file->getUniGeneOptions();
  const struct {
    const char* name;
    const char* value;
  } found[] = {{"EST_mouse", "../unigene/Mm.data"}, {"est_rat", "../unigene/Rn.data"},
               {"IPI:human", "../unigene/ipi.human"}, {"IPI", ""}, {"EST", ""}};
  for (const auto& c : found) EXPECT_EQ(unigene->getPropValStringByName(c.name), c.value) << c.name;
  EXPECT_EQ(halvorn_test::savedText(folder, *file), text);

  halvorn::pv_unigeneoptions changed(*unigene);
  EXPECT_TRUE(changed.setPropValStringByName("EST_mouse", "../unigene/Mm2.data", false));
  EXPECT_TRUE(changed.setPropValStringByName("EST_rat", "../unigene/Rn 2.data", false));
  EXPECT_TRUE(changed.setPropValStringByName("IPI:human", "../unigene/ipi.human.2", false));
  EXPECT_EQ(changed.getNumberOfProperties(), 3);
  file->setUniGeneOptions(&changed);
  const std::string saved = halvorn_test::savedText(folder, *file);
  EXPECT_EQ(saved,
            "UniGene\nEST_mouse:../unigene/Mm2.data\nEST_rat: ../unigene/Rn 2.data\n"
            "IPI:human ../unigene/ipi.human.2\nend\n");
  TempFolder again;
  auto reread = halvorn_test::readDatText(again, saved);
  EXPECT_EQ(reread->getUniGeneOptions()->getPropValStringByName("EST_mouse"), "../unigene/Mm2.data");
  EXPECT_EQ(reread->getUniGeneOptions()->getPropValStringByName("EST_rat"), "../unigene/Rn 2.data");
  EXPECT_EQ(reread->getUniGeneOptions()->getPropValStringByName("IPI:human"), "../unigene/ipi.human.2");

  // A value with a blank set into "name:file" gets a blank after the colon, so it reads back whole.
  halvorn::pv_unigeneoptions spaced(*reread->getUniGeneOptions());
  EXPECT_TRUE(spaced.setPropValStringByName("EST_mouse", "a b", false));
  reread->setUniGeneOptions(&spaced);
  TempFolder third;
  auto last = halvorn_test::readDatText(third, halvorn_test::savedText(again, *reread));
  EXPECT_EQ(last->getUniGeneOptions()->getPropValStringByName("EST_mouse"), "a b");
}

// Whether "name:text value" is a line of the name before the colon or of a name that holds a
// colon is told by the text after the colon: a file's path (".", "/", "\", "~", a drive, or a
// folder separator in its first word) makes the colon form, whatever blanks the path holds; any
// other word makes a name holding a colon. Each line is found by its name, set by it in place
// (the file otherwise saved byte for byte) and read back; the other reading finds nothing.
TEST(UniGeneSection, APathAfterTheColonMakesTheColonForm) {
  const struct {
    const char* line;
    const char* name;
    const char* found;
    const char* notFound;  // the other reading of the line, or null
    const char* value;
    const char* written;
  } cases[] = {
      {"EST_mouse:../my dir/Mm.data", "EST_mouse", "../my dir/Mm.data", nullptr, "../my dir/Mm2.data",
       "EST_mouse:../my dir/Mm2.data"},
      {"EST_mouse:/srv/my dir/Mm.data", "EST_mouse", "/srv/my dir/Mm.data", nullptr, "/srv/a b", "EST_mouse:/srv/a b"},
      {"EST_mouse:C:\\x y\\Mm.data", "est_mouse", "C:\\x y\\Mm.data", nullptr, "D:\\u v\\Mm.data",
       "EST_mouse:D:\\u v\\Mm.data"},
      {"EST_mouse:c:/x y/Mm.data", "EST_mouse", "c:/x y/Mm.data", nullptr, "c:/x y/Mm2.data", "EST_mouse:c:/x y/Mm2.data"},
      {"EST_mouse:~/x y/Mm.data", "EST_mouse", "~/x y/Mm.data", nullptr, "~/x y/Mm2.data", "EST_mouse:~/x y/Mm2.data"},
      {"EST_mouse:\\\\srv\\x y\\Mm.data", "EST_mouse", "\\\\srv\\x y\\Mm.data", nullptr, "\\\\srv\\x y\\Mm2.data",
       "EST_mouse:\\\\srv\\x y\\Mm2.data"},
      {"EST_mouse:unigene/my dir/Mm.data", "EST_mouse", "unigene/my dir/Mm.data", nullptr, "unigene/Mm2.data",
       "EST_mouse:unigene/Mm2.data"},
      {"EST_mouse:../a:b c:d", "EST_mouse", "../a:b c:d", nullptr, "../a:b c:e", "EST_mouse:../a:b c:e"},
      {"EST_mouse::./my dir/Mm.data", "EST_mouse", "./my dir/Mm.data", nullptr, "./Mm2.data", "EST_mouse::./Mm2.data"},
      // The forms both earlier readings took alike keep their meaning; a path set into them
      // keeps the line's own spacing.
      {"EST_mouse:../unigene/Mm.data", "EST_mouse", "../unigene/Mm.data", nullptr, "../my dir/Mm.data",
       "EST_mouse:../my dir/Mm.data"},
      {"EST_mouse:Mm.data", "EST_mouse", "Mm.data", nullptr, "a b", "EST_mouse: a b"},
      {"EST_rat: ../unigene/Rn.data", "EST_rat", "../unigene/Rn.data", nullptr, "../my dir/Rn.data",
       "EST_rat: ../my dir/Rn.data"},
      {"EST_rat:\tvalue with blanks", "EST_rat", "value with blanks", nullptr, "other value", "EST_rat:\tother value"},
      {"EST_human ../unigene/my dir/Hs.data", "EST_human", "../unigene/my dir/Hs.data", nullptr, "C:\\x y",
       "EST_human C:\\x y"},
      // Names that hold a colon, found whole only (values with blanks, colons and Windows paths).
      {"IPI:human ../unigene/ipi.human", "IPI:human", "../unigene/ipi.human", "IPI", "../my dir/ipi.human",
       "IPI:human ../my dir/ipi.human"},
      {"IPI:human C:\\x y\\z", "IPI:human", "C:\\x y\\z", "IPI", "C:\\x y\\w", "IPI:human C:\\x y\\w"},
      {"IPI:human:mouse file", "IPI:human:mouse", "file", "IPI", "other file", "IPI:human:mouse other file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string above = "UniGene\n# above\nOther ../x\n";
    const std::string below = "\n# below\n\nend\n";
    TempFolder folder;
    auto file = halvorn_test::readDatText(folder, above + c.line + below);
    const auto* unigene = file->getUniGeneOptions();
    EXPECT_EQ(unigene->getPropValStringByName(c.name), c.found);
    if (c.notFound != nullptr) EXPECT_EQ(unigene->getPropValStringByName(c.notFound), "");
    halvorn::pv_unigeneoptions changed(*unigene);
    EXPECT_TRUE(changed.setPropValStringByName(c.name, c.value, false));
    EXPECT_EQ(changed.getNumberOfProperties(), unigene->getNumberOfProperties());
    file->setUniGeneOptions(&changed);
    const std::string saved = halvorn_test::savedText(folder, *file);
    EXPECT_EQ(saved, above + c.written + below);
    TempFolder again;
    auto reread = halvorn_test::readDatText(again, saved);
    EXPECT_EQ(reread->getUniGeneOptions()->getPropValStringByName(c.name), c.value);
    EXPECT_EQ(reread->getUniGeneOptions()->getPropValStringByName("Other"), "../x");
  }
}

// Every road by name means the same line: the getter, the setter, findProperty, delProp and
// the by-number getter and setter at the line findProperty gives (the installer fills
// placeholders by number) all take a "name:file" line by the name before its colon, and the
// first of two lines of one name in either form, as a reader of names up to a colon does.
TEST(UniGeneSection, EveryRoadByNameTakesTheSameLine) {
  const struct {
    const char* lines;
    const char* name;
    const char* value;      // what the line the name means holds
    const char* setByName;  // the section after a set of "../new/Mm.data" by name
    const char* deleted;    // the section after delProp(name)
  } cases[] = {
      {"EST_mouse:../unigene/Mm.data\nEST_rat: ../u/Rn.data\n", "EST_mouse", "../unigene/Mm.data",
       "EST_mouse:../new/Mm.data\nEST_rat: ../u/Rn.data\n", "EST_rat: ../u/Rn.data\n"},
      {"EST_mouse:../unigene/Mm.data\nEST_rat: ../u/Rn.data\n", "est_rat", "../u/Rn.data",
       "EST_mouse:../unigene/Mm.data\nEST_rat: ../new/Mm.data\n", "EST_mouse:../unigene/Mm.data\n"},
      {"EST_mouse:../my dir/Mm.data\n", "EST_mouse", "../my dir/Mm.data", "EST_mouse:../new/Mm.data\n", ""},
      {"EST_human:C:\\Parvex Data\\Hs.data\n", "EST_human", "C:\\Parvex Data\\Hs.data",
       "EST_human:../new/Mm.data\n", ""},
      {"EST_rat:\t../my dir/Rn.data\n", "EST_rat", "../my dir/Rn.data", "EST_rat:\t../new/Mm.data\n", ""},
      {"EST_mouse:../caf\xe9 dir/Mm.data\n", "EST_mouse", "../caf\xe9 dir/Mm.data", "EST_mouse:../new/Mm.data\n", ""},
      // Two lines of one name in both forms: the first, whichever its form; a delete takes both.
      {"EST_mouse:../a/Mm.data\nEST_mouse ../b/Mm.data\n", "EST_mouse", "../a/Mm.data",
       "EST_mouse:../new/Mm.data\nEST_mouse ../b/Mm.data\n", ""},
      {"EST_mouse ../b/Mm.data\nEST_mouse:../a/Mm.data\n", "EST_mouse", "../b/Mm.data",
       "EST_mouse ../new/Mm.data\nEST_mouse:../a/Mm.data\n", ""},
      // A name holding a colon is the line's name whole; the name before its colon means no line.
      {"IPI:human ../unigene/ipi.human\n", "IPI:human", "../unigene/ipi.human", "IPI:human ../new/Mm.data\n", ""},
      {"IPI:human ../unigene/ipi.human\n", "IPI", "", "IPI:human ../unigene/ipi.human\nIPI ../new/Mm.data\n",
       "IPI:human ../unigene/ipi.human\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lines) + " / " + c.name);
    const std::string above = "UniGene\n# above\nOther ../x\n";
    const std::string below = "end\n";
    TempFolder folder;
    auto file = halvorn_test::readDatText(folder, above + c.lines + below);
    const auto* unigene = file->getUniGeneOptions();
    EXPECT_EQ(unigene->getPropValStringByName(c.name), c.value);
    const int found = unigene->findProperty(c.name, 0);
    EXPECT_EQ(found < 0, *c.value == '\0');
    if (found >= 0) EXPECT_EQ(unigene->getPropValStringByNumber(found), c.value);

    halvorn::pv_unigeneoptions byName(*unigene);
    EXPECT_TRUE(byName.setPropValStringByName(c.name, "../new/Mm.data", false));
    file->setUniGeneOptions(&byName);
    EXPECT_EQ(halvorn_test::savedText(folder, *file), above + c.setByName + below);
    if (found >= 0) {
      halvorn::pv_unigeneoptions byNumber(*unigene);
      EXPECT_TRUE(byNumber.setPropValStringByNumber(found, "../new/Mm.data"));
      file->setUniGeneOptions(&byNumber);
      EXPECT_EQ(halvorn_test::savedText(folder, *file), above + c.setByName + below);
    }
    TempFolder again;
    auto reread = halvorn_test::readDatText(again, above + c.setByName + below);
    EXPECT_EQ(reread->getUniGeneOptions()->getPropValStringByName(c.name), "../new/Mm.data");

    TempFolder third;
    auto original = halvorn_test::readDatText(third, above + c.lines + below);
    halvorn::pv_unigeneoptions deleted(*original->getUniGeneOptions());
    deleted.delProp(c.name);
    EXPECT_EQ(deleted.findProperty(c.name, 0), -1);
    EXPECT_EQ(deleted.getPropValStringByName(c.name), "");
    original->setUniGeneOptions(&deleted);
    EXPECT_EQ(halvorn_test::savedText(third, *original), above + c.deleted + below);
  }
}

// The installer fills the placeholders of every UniGene line by number, "name:file" lines too,
// paths with blanks included; the line keeps its colon form and is found by its name.
TEST(UniGeneSection, PlaceholdersOfNameColonFileLinesAreFilled) {
  TempFolder folder;
  auto file = halvorn_test::readDatText(
      folder, "UniGene\nEST_mouse:###ROOT###/unigene/Mm.data\nEST_rat: ###ROOT###/my dir/Rn.data\nend\n");
  halvorn::pv_unigeneoptions unigene(*file->getUniGeneOptions());
  EXPECT_TRUE(halvorn::pv_datfile::replaceHashes(unigene, "/opt/my parvex", "h", ""));
  EXPECT_EQ(unigene.getPropValStringByName("EST_mouse"), "/opt/my parvex/unigene/Mm.data");
  file->setUniGeneOptions(&unigene);
  EXPECT_EQ(halvorn_test::savedText(folder, *file),
            "UniGene\nEST_mouse:/opt/my parvex/unigene/Mm.data\nEST_rat: /opt/my parvex/my dir/Rn.data\nend\n");
}

// A set by number or by name never writes a line that reads back as another entry: a name that a
// read cuts at its colon is refused, a value with a blank set into "name:file" gets a blank after
// the colon.
TEST(UniGeneSection, ASetWritesOnlyLinesThatReadBackAsTheEntry) {
  halvorn::pv_unigeneoptions lines;
  EXPECT_FALSE(lines.setPropValStringByName("IPI:", "x", false));
  EXPECT_FALSE(lines.setPropValStringByName("X:../y", "x", false));
  EXPECT_EQ(lines.getNumberOfProperties(), 0);
  ASSERT_TRUE(lines.appendText("EST_mouse:Mm.data", false));
  EXPECT_EQ(lines.getPropertyName(0), "EST_mouse");
  EXPECT_TRUE(lines.setPropValStringByNumber(0, "human x"));
  EXPECT_EQ(lines.getDelimiterByNumber(0), ": ");
  EXPECT_EQ(lines.getPropValStringByNumber(0), "human x");
  EXPECT_FALSE(lines.setPropertyName(0, "EST:mouse"));
  EXPECT_EQ(lines.getPropertyName(0), "EST_mouse");
}

TEST(FilesSection, KeepsItsDefaultsWhateverTheFileSays) {
  TempFolder folder;
  auto file = halvorn_test::readDatText(folder, "Files\nModifications /x\nend\n");
  const halvorn::pv_parvexfiles* files = file->getParvexFiles();
  EXPECT_EQ(files->getModifications(), "../config/mod_file");
  EXPECT_EQ(files->getEnzymes(), "../config/enzymes");
  EXPECT_EQ(files->getFrequencies(), "../config/freqs.dat");
  EXPECT_EQ(files->getNodeListFile(), "../config/nodelist.txt");
}

TEST(BlastAccession, Defaults) {
  halvorn::pv_blastaccession accession;
  EXPECT_STREQ(accession.getStart(), " ");
  EXPECT_STREQ(accession.getStop(), "| ");
  EXPECT_EQ(accession.getMinLength(), 3);
  EXPECT_FALSE(accession.isUseRegex());
  accession.setStartAndStop(std::string(300, 's').c_str(), "]");
  EXPECT_EQ(std::string(accession.getStart()).size(), 254u);
  const halvorn::pv_blastaccession copy(accession);
  EXPECT_STREQ(copy.getStop(), "]");
}

}  // namespace
