// Taxonomy rules sections: reading every key, the errors of bad lines, the database-level id
// conflict, the list and rule setters, and writing back unchanged.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pv_filesource.h"
#include "config/pv_section_source.h"
#include "config/pv_section_writer.h"
#include "taxonomy/pv_taxonomyrules.h"

using halvorn::pv_errs;
using halvorn::pv_filesource;
using halvorn::pv_parserule;
using halvorn::pv_parserule_plus;
using halvorn::pv_section_source;
using halvorn::pv_section_writer;
using halvorn::pv_taxnodesfiles;
using halvorn::pv_taxonomyrules;
using halvorn::pv_taxspeciesfiles;

namespace {

// Exercises one taxonomy rules section from text to object and back to text. This helper feeds a
// body held in memory through a file source and a section source into readSection, after
// defaultValues has removed what an earlier read left, so one rules object can serve several
// reads. Errors go to the caller's pv_errs, which is not cleared here, so tests that compare whole
// code lists use a new one per case. Most tests then check getters, error codes and the text that
// written() returns. It returns void because ASSERT_TRUE needs that.
void readRules(pv_taxonomyrules& rules, const std::string& body, pv_errs& errs) {
  pv_filesource source(&errs, nullptr);
  ASSERT_TRUE(source.readBuffer(body.c_str(), static_cast<int>(body.size())));
  pv_section_source in(source, errs, "parvex.dat", halvorn::pv_connection_settings());
  rules.defaultValues();
  rules.readSection(in);
}

// The writer adds the section name line and the closing "end", so expected texts start with
// "Taxonomy_1\n" although the bodies that are read have no such line.
std::string written(const pv_taxonomyrules& rules) {
  std::string out;
  pv_section_writer::writeProperties(out, "Taxonomy_1", rules);
  return out;
}

// Lists error numbers in the order they were recorded; positions start at 1.
std::vector<int> codes(const pv_errs& errs) {
  std::vector<int> list;
  for (int i = 1; i <= errs.getNumberOfErrors(); ++i) list.push_back(errs.getErrorNumber(i));
  return list;
}

// The layout is uneven on purpose of the round trip: tabs and blanks after keys, blanks at the end
// of Identifier, a lower-case rule_ key, a comment, an empty line and an unknown line. A writer
// that rebuilt lines from parsed values would change some of them.
const char* const kSwissProtSection =
    "# SwissProt taxonomy\n"
    "Enabled\t1\n"
    "Identifier\tSwissProt  \n"
    "ErrorLevel\t2\n"
    "FromRefFile\t0\n"
    "ConcatRefFileLines\t0\n"
    "DescriptionLineSep\t1\n"
    "MitochondrialTranslation 1\n"
    "SrcDatabaseRule\t\">\\(.*\\)\"\n"
    "DoThisRuleFirst\t\"^\\([A-Z]\\)\"\n"
    "AccFromSpeciesLine\t\"AC   \\([^;]*\\)\"\n"
    "SpeciesFiles\tSWISSPROT:speclist.txt,NCBI:names.dmp\n"
    "StrStrFiles\tPDB:pdb.txt\n"
    "NodesFiles\tNCBI:nodes.dmp\n"
    "GencodeFiles\tNCBI:gencode.dmp\n"
    "RULE_SwissProt\tSWISSPROT, CHOP:PW \"OS=\\(.*\\)\"\n"
    "rule_NCBInr NCBI, CHOP:S \"\\[\\(.*\\)\\]\"\n"
    "DefaultRule\tNCBI, CHOP: \"\\[\\([^]]*\\)\\]\"\n"
    "StrStrRule\tPDB, CHOP:s \"mol:\\(.*\\)\"\n"
    "NoBreakDescLineIf\tsp,tr  gi\n"
    "PrefixRemoves\tputative probable\n"
    "SuffixRemoves\tfragment\n"
    "QuickRefSearch\t\"OS=\"\n"
    "\n"
    "Unknown line kept\n"
    "end\n";

}  // namespace

TEST(TaxonomyRules, DefaultsOfANewSection) {
  pv_taxonomyrules rules;
  EXPECT_FALSE(rules.isSectionAvailable());
  EXPECT_FALSE(rules.isEnabled());
  EXPECT_EQ(rules.getErrorLevel(), 1);
  EXPECT_TRUE(rules.isConcatRefFileLines());
  EXPECT_EQ(rules.getDescriptionLineSep(), 0);
  // -1 means that no database-level id is set; 0 is a real value, as the DatabaseLevelTaxId test
  // shows.
  EXPECT_EQ(rules.getDBLevelTaxId(), -1);
  EXPECT_FALSE(rules.isDBLevelTaxId());
  EXPECT_EQ(rules.getDefaultDelimiter(), "\t");
  EXPECT_EQ(rules.getDefaultRule()->getFileTypeToSearch(), halvorn::TAX_SPECIES_NCBI);
  EXPECT_EQ(rules.getDefaultRule()->getChopSource(), 0u);
}

TEST(TaxonomyRules, EveryKeyIsReadAndTheSectionIsWrittenBackUnchanged) {
  pv_taxonomyrules rules;
  pv_errs errs;
  readRules(rules, kSwissProtSection, errs);
  EXPECT_EQ(errs.getNumberOfErrors(), 0) << errs.getLastErrorString();
  EXPECT_TRUE(rules.isSectionAvailable());
  EXPECT_TRUE(rules.isEnabled());
  // The value loses its trailing blanks while the stored line keeps them, as the comparison at the
  // end of this test needs.
  EXPECT_EQ(rules.getIdentifier(), "SwissProt");
  EXPECT_EQ(rules.getErrorLevel(), 2);
  EXPECT_FALSE(rules.isFromRefFile());
  EXPECT_FALSE(rules.isConcatRefFileLines());
  EXPECT_EQ(rules.getDescriptionLineSep(), 1);
  EXPECT_TRUE(rules.isMitochondrialTranslation());
  EXPECT_EQ(rules.getSrcDatabaseRule()->getRuleStr(), ">\\(.*\\)");
  EXPECT_TRUE(rules.getSrcDatabaseRule()->isCompiled());
  EXPECT_EQ(rules.getDoThisRuleFirst()->getRuleStr(), "^\\([A-Z]\\)");
  EXPECT_EQ(rules.getAccFromSpeciesLine()->getRuleStr(), "AC   \\([^;]*\\)");
  ASSERT_EQ(rules.getNumberOfSpeciesFiles(), 2);
  EXPECT_EQ(rules.getSpeciesFile(0)->getFormat(), halvorn::TAX_SPECIES_SWISSPROT);
  EXPECT_EQ(rules.getSpeciesFile(0)->getFileName(), "speclist.txt");
  EXPECT_EQ(rules.getSpeciesFile(1)->getFormat(), halvorn::TAX_SPECIES_NCBI);
  ASSERT_EQ(rules.getNumberOfStrFiles(), 1);
  EXPECT_EQ(rules.getStrFile(0)->getFormat(), halvorn::TAX_SPECIES_PDB);
  ASSERT_EQ(rules.getNumberOfNodesFiles(), 1);
  EXPECT_EQ(rules.getNodesFile(0)->getFileName(), "nodes.dmp");
  ASSERT_EQ(rules.getNumberOfGencodeFiles(), 1);
  EXPECT_EQ(rules.getGencodeFile(0)->getStringValue(), "NCBI:gencode.dmp");
  ASSERT_EQ(rules.getNumberOfPerDbSrcRules(), 2);
  // The name is what follows RULE_ in the key. The prefix is matched in any case, but the name
  // keeps its own.
  EXPECT_EQ(rules.getPerDbSrcRule(0)->getNameOfDB(), "SwissProt");
  EXPECT_EQ(rules.getPerDbSrcRule(0)->getFileTypeToSearch(), halvorn::TAX_SPECIES_SWISSPROT);
  // The letters after CHOP: add up as bits. P alone reads as 1 in RejectedRuleLinesChangeNothing
  // and S as 2 below, so PW gives 1 + 4 = 5.
  EXPECT_EQ(rules.getPerDbSrcRule(0)->getChopSource(), 5u);
  EXPECT_EQ(rules.getPerDbSrcRule(1)->getNameOfDB(), "NCBInr");
  EXPECT_EQ(rules.getPerDbSrcRule(1)->getChopSource(), 2u);
  EXPECT_EQ(rules.getDefaultRule()->getRule()->getRuleStr(), "\\[\\([^]]*\\)\\]");
  EXPECT_EQ(rules.getStrRule()->getFileTypeToSearch(), halvorn::TAX_SPECIES_PDB);
  ASSERT_EQ(rules.getNumberOfNoBreakDescLineIf(), 3);
  // Commas and runs of blanks both separate items, so "sp,tr  gi" gives three, held in upper case.
  EXPECT_EQ(rules.getNoBreakDescLineIf(2), "GI");
  ASSERT_EQ(rules.getNumberOfPrefixRemoves(), 2);
  // A prefix is held with a blank after it and a suffix with a blank before it, so the word
  // boundary is part of the stored text.
  EXPECT_EQ(rules.getPrefixRemove(0), "PUTATIVE ");
  EXPECT_EQ(rules.getPrefixRemove(1), "PROBABLE ");
  ASSERT_EQ(rules.getNumberOfSuffixRemoves(), 1);
  EXPECT_EQ(rules.getSuffixRemove(0), " FRAGMENT");
  EXPECT_EQ(rules.getQuickRefSearch(), "OS=");
  EXPECT_FALSE(rules.isDBLevelTaxId());
  EXPECT_EQ(written(rules), std::string("Taxonomy_1\n") + kSwissProtSection);
}

struct BadLineCase {
  const char* body;
  std::vector<int> codes;
};

TEST(TaxonomyRules, BadLinesAreReportedAndKept) {
  // 1551 covers an entry that does not fit its key's form. The two expression errors have their
  // own numbers: 1540 for more than one group, 1539 for a pattern that does not compile, here an
  // unclosed group. Accepted formats depend on the key: GI2TAXID is refused in StrStrFiles but is
  // valid in SpeciesFiles, where EMBL causes the error.
  const std::vector<BadLineCase> cases = {
      {"ErrorLevel -3", {1551}},
      {"DescriptionLineSep -1", {1551}},
      {"SpeciesFiles NCBI:a GI2TAXID:b,EMBL:c PDB:d", {1551}},
      {"StrStrFiles GI2TAXID:b", {1551}},
      {"NodesFiles NCBI:a, GENBANK:b", {1551}},
      {"GencodeFiles gencode.dmp", {1551}},
      {"SrcDatabaseRule \"only one quote", {1551}},
      {"DoThisRuleFirst \"\\(a\\)\\(b\\)\"", {1540}},
      {"AccFromSpeciesLine \"\\(a\"", {1539}},
      {"RULE_X SWISSPROT, CHOP:X \"\\(a\\)\"", {1551}},
      {"DefaultRule SWISSPROT \"\\(a\\)\"", {1551}},
      {"StrStrRule EMBL, CHOP: \"\\(a\\)\"", {1551}},
  };
  for (const BadLineCase& c : cases) {
    pv_taxonomyrules rules;
    pv_errs errs;
    readRules(rules, std::string(c.body) + "\nend\n", errs);
    EXPECT_EQ(codes(errs), c.codes) << c.body;
    // A refused line still stays in the section text, so saving does not lose what the user typed.
    EXPECT_EQ(written(rules), "Taxonomy_1\n" + std::string(c.body) + "\nend\n") << c.body;
  }
}

TEST(TaxonomyRules, BadValuesAreReplaced) {
  pv_taxonomyrules rules;
  pv_errs errs;
  readRules(rules, "ErrorLevel -3\nDescriptionLineSep -1\nend\n", errs);
  // A negative value is replaced by the default, 1 for the error level and 0 for the separator.
  EXPECT_EQ(rules.getErrorLevel(), 1);
  EXPECT_EQ(rules.getDescriptionLineSep(), 0);
  readRules(rules, "DescriptionLineSep 300\nend\n", errs);
  // The comparison is on the low byte: 300 - 256 = 44. The cast makes it hold whether plain char
  // is signed or not.
  EXPECT_EQ(static_cast<unsigned char>(rules.getDescriptionLineSep()), 300 & 0xFF);
}

TEST(TaxonomyRules, FileItemsBeforeABadOneStay) {
  pv_taxonomyrules rules;
  pv_errs errs;
  readRules(rules, "SpeciesFiles ncbi:names.dmp, GI2TAXID:gi.dmp,\tEMBL:x, PDB:y\nSpeciesFiles PDB:z\nend\n", errs);
  // The refused EMBL item ends its line, so PDB:y is not taken, but the two items before it stay
  // and the second SpeciesFiles line adds z: 2 + 1 = 3.
  ASSERT_EQ(rules.getNumberOfSpeciesFiles(), 3);
  EXPECT_EQ(rules.getSpeciesFile(0)->getFormat(), halvorn::TAX_SPECIES_NCBI);
  EXPECT_EQ(rules.getSpeciesFile(0)->getFileName(), "names.dmp");
  EXPECT_EQ(rules.getSpeciesFile(1)->getFormat(), halvorn::TAX_SPECIES_GI2TAXID);
  EXPECT_EQ(rules.getSpeciesFile(2)->getFileName(), "z");
  EXPECT_EQ(errs.getErrorString(1),
            "Invalid entry in the configuration file parvex.dat - taxonomy section: "
            "SpeciesFiles ncbi:names.dmp, GI2TAXID:gi.dmp,\tEMBL:x, PDB:y");
}

TEST(TaxonomyRules, RejectedRuleLinesChangeNothing) {
  pv_taxonomyrules rules;
  pv_errs errs;
  readRules(rules, "RULE_X PDB, CHOP:Q \"\\(a\\)\"\nDefaultRule PDB, CHOP:P \"\\(a\\)\"\nDefaultRule GI2TAXID\nend\n", errs);
  EXPECT_EQ(rules.getNumberOfPerDbSrcRules(), 0);
  // The middle line is valid and sets PDB with CHOP:P. The bad DefaultRule after it must leave
  // both values as they are.
  EXPECT_EQ(rules.getDefaultRule()->getFileTypeToSearch(), halvorn::TAX_SPECIES_PDB);
  EXPECT_EQ(rules.getDefaultRule()->getChopSource(), 1u);
}

TEST(TaxonomyRules, TaxIdConflictsAreReportedOnceWithTheFirstLine) {
  struct Case {
    const char* body;
    std::vector<int> codes;
    const char* named;
  };
  // TaxID conflicts with settings that derive ids by other means, whichever comes first in the
  // section. FromRefFile conflicts when it is 1 but not when it is 0, and a RULE_ line does not
  // conflict. One error is given per section, naming the first conflicting line, so QuickRefSearch
  // in the fourth case goes unnamed. Without TaxID there is nothing to conflict with.
  const std::vector<Case> cases = {
      {"TaxID 9606\nEnabled 1", {}, nullptr},
      {"TaxID 9606\nFromRefFile 0", {}, nullptr},
      {"TaxID 9606\nEnabled 1\nDefaultRule NCBI, CHOP: \"\\(a\\)\"", {1552}, "DefaultRule NCBI, CHOP: \"\\(a\\)\""},
      {"FromRefFile 1\nTaxID 9606\nQuickRefSearch x", {1552}, "FromRefFile 1"},
      {"StrStrFiles NCBI:a.dmp, PDB:b.txt\nTaxID 5\nPrefixRemoves x", {1552}, "StrStrFiles NCBI:a.dmp"},
      {"SuffixRemoves x\nNoBreakDescLineIf y", {}, nullptr},
      {"TaxID 1\nRULE_X NCBI, CHOP: \"\\(a\\)\"", {}, nullptr},
  };
  for (const Case& c : cases) {
    pv_taxonomyrules rules;
    pv_errs errs;
    readRules(rules, std::string(c.body) + "\nend\n", errs);
    EXPECT_EQ(codes(errs), c.codes) << c.body;
    // Null marks the cases that expect no error and so have no message to compare.
    if (c.named != nullptr) {
      EXPECT_EQ(errs.getLastErrorString(),
                "Incompatible TAXID with some other taxonomy rule parameters in taxonomy section of parvex.dat: " +
                    std::string(c.named));
    }
  }
}

TEST(TaxonomyRules, ListLimitsAreReported) {
  struct Case {
    const char* key;
    int maximum;
    int code;
  };
  for (const Case& c : {Case{"NoBreakDescLineIf", 300, 1555}, Case{"PrefixRemoves", 100, 1553},
                        Case{"SuffixRemoves", 100, 1554}}) {
    std::string items;
    // Five items over the limit, all the same word: duplicates are counted separately, or the list
    // would never fill.
    for (int i = 0; i < c.maximum + 5; ++i) items += "w,";
    pv_taxonomyrules rules;
    pv_errs errs;
    readRules(rules, std::string(c.key) + " " + items + "\n" + c.key + " more\nend\n", errs);
    // One error per line, not per surplus item: the first line has five too many and gives one
    // code, and the second line, meeting a full list, gives the other.
    EXPECT_EQ(codes(errs), (std::vector<int>{c.code, c.code})) << c.key;
    EXPECT_EQ(errs.getErrorString(1).find(std::to_string(c.maximum)) != std::string::npos, true);
    const int count = c.code == 1555   ? rules.getNumberOfNoBreakDescLineIf()
                      : c.code == 1553 ? rules.getNumberOfPrefixRemoves()
                                       : rules.getNumberOfSuffixRemoves();
    EXPECT_EQ(count, c.maximum) << c.key;
  }
}

TEST(TaxonomyRules, QuickRefSearchQuotedOrNot) {
  pv_taxonomyrules rules;
  pv_errs errs;
  readRules(rules, "QuickRefSearch \"OS=\" tail\nend\n", errs);
  // Quotes mark the exact text, and what follows the closing quote is ignored. Without quotes the
  // value runs to the end of the line, inner blanks included.
  EXPECT_EQ(rules.getQuickRefSearch(), "OS=");
  readRules(rules, "QuickRefSearch   OS= x\nend\n", errs);
  EXPECT_EQ(rules.getQuickRefSearch(), "OS= x");
}

TEST(TaxonomyRules, DatabaseLevelTaxId) {
  pv_taxonomyrules rules;
  pv_errs errs;
  readRules(rules, "Enabled 1\nTaxID 9606\nend\n", errs);
  EXPECT_TRUE(rules.isDBLevelTaxId());
  EXPECT_EQ(rules.getDBLevelTaxId(), 9606);
  // Setting -1 acts like clearing: the TaxID line goes and the other lines stay.
  rules.setDBLevelTaxId(-1);
  EXPECT_FALSE(rules.isDBLevelTaxId());
  EXPECT_EQ(rules.getDBLevelTaxId(), -1);
  EXPECT_EQ(written(rules), "Taxonomy_1\nEnabled 1\nend\n");
  rules.setDBLevelTaxId(0);
  // A line made by a setter uses the section's tab delimiter, while "Enabled 1" keeps the blank it
  // was read with.
  EXPECT_EQ(written(rules), "Taxonomy_1\nEnabled 1\nTaxID\t0\nend\n");
  rules.clearDBLevelTaxId();
  EXPECT_FALSE(rules.isDBLevelTaxId());
}

TEST(TaxonomyRules, NoBreakEntriesAreRewrittenFiveToALine) {
  pv_taxonomyrules rules;
  pv_errs errs;
  readRules(rules, "NoBreakDescLineIf\tA\nEnabled 1\nend\n", errs);
  for (const char* text : {"b", "C", "d", "E", "f"}) rules.appendNoBreakDescLineIf(text);
  // Held as a read gives the entries back: in upper case (the last line as given, which reads so).
  EXPECT_EQ(rules.getNoBreakDescLineIf(5), "F");
  // Six entries at five to a line make two lines. The original line, which stood before Enabled,
  // is replaced by lines at the end.
  EXPECT_EQ(written(rules), "Taxonomy_1\nEnabled 1\nNoBreakDescLineIf\tA,B,C,D,E\nNoBreakDescLineIf\tf\nend\n");
  rules.clearNoBreakDescLineIf();
  EXPECT_EQ(written(rules), "Taxonomy_1\nEnabled 1\nend\n");
}

TEST(TaxonomyRules, SettersKeepTheLinesInStep) {
  pv_taxonomyrules rules;
  rules.setEnabled(true);
  rules.setIdentifier("NCBI");
  rules.setErrorLevel(3);
  rules.setDescriptionLineSep(1);
  rules.setQuickRefSearch("OS=");
  pv_taxspeciesfiles species;
  species.setFormat(halvorn::TAX_SPECIES_GI2TAXID);
  species.setFileName("gi_taxid.bin");
  rules.appendSpeciesFile(&species);
  // The same object is changed and appended again. Both entries appear in the expected text, so
  // the section has to keep a copy at each append.
  species.setFormat(halvorn::TAX_SPECIES_NCBI);
  species.setFileName("names.dmp");
  rules.appendSpeciesFile(&species);
  pv_taxnodesfiles nodes;
  // No format is set, and the line still reads NCBI:nodes.dmp, because NCBI is the format a new
  // object starts with.
  nodes.setFileName("nodes.dmp");
  rules.appendNodesFile(&nodes);
  pv_parserule rule;
  rule.setRuleStr(">\\(.*\\)");
  rules.setSrcDatabaseRule(&rule);
  pv_parserule_plus plus;
  plus.setFileTypeToSearch(halvorn::TAX_SPECIES_SWISSPROT);
  plus.setChopSource(5);
  plus.setRule(&rule);
  plus.setNameOfDB("SwissProt");
  rules.appendPerDbSrcRule(&plus);
  // The same object serves as the default rule; its database name is used in the RULE_ key and
  // left out of the DefaultRule line.
  rules.setDefaultRule(&plus);
  // Prefixes are passed in their held form, with the blank. Writing joins them with single blanks
  // and leaves none at the end of the line.
  rules.appendPrefixRemove("PUTATIVE ");
  rules.appendPrefixRemove("PROBABLE ");
  rules.appendSuffixRemove(" FRAGMENT");
  // Lines follow the order in which the setters were first called, and the two species files share
  // one line.
  EXPECT_EQ(written(rules),
            "Taxonomy_1\n"
            "Enabled\t1\n"
            "Identifier\tNCBI\n"
            "ErrorLevel\t3\n"
            "DescriptionLineSep\t1\n"
            "QuickRefSearch\t\"OS=\"\n"
            "SpeciesFiles\tGI2TAXID:gi_taxid.bin,NCBI:names.dmp\n"
            "NodesFiles\tNCBI:nodes.dmp\n"
            "SrcDatabaseRule\t\">\\(.*\\)\"\n"
            "RULE_SwissProt\tSWISSPROT, CHOP:PW \">\\(.*\\)\"\n"
            "DefaultRule\tSWISSPROT, CHOP:PW \">\\(.*\\)\"\n"
            "PrefixRemoves\tPUTATIVE PROBABLE\n"
            "SuffixRemoves\tFRAGMENT\n"
            "end\n");

  // An empty text or an empty rule removes its line, as clearing a list does. Enabled, ErrorLevel
  // and DescriptionLineSep were not touched and so remain.
  rules.setIdentifier("");
  rules.setQuickRefSearch("");
  rules.clearSpeciesFiles();
  rules.clearNodesFiles();
  rules.clearPerDbSrcRules();
  rules.clearPrefixRemoves();
  rules.clearSuffixRemoves();
  pv_parserule empty;
  rules.setSrcDatabaseRule(&empty);
  pv_parserule_plus emptyPlus;
  rules.setDefaultRule(&emptyPlus);
  EXPECT_EQ(written(rules), "Taxonomy_1\nEnabled\t1\nErrorLevel\t3\nDescriptionLineSep\t1\nend\n");
  EXPECT_EQ(rules.getNumberOfSpeciesFiles(), 0);
  EXPECT_EQ(rules.getNumberOfPerDbSrcRules(), 0);
}

TEST(TaxonomyRules, CopiesDuplicateTheLists) {
  pv_taxonomyrules rules;
  pv_errs errs;
  readRules(rules, kSwissProtSection, errs);
  pv_taxonomyrules copy(rules);
  // Resetting the source must not reach the copy: its lists, its text and its compiled expression
  // have to be its own.
  rules.defaultValues();
  EXPECT_EQ(copy.getNumberOfSpeciesFiles(), 2);
  EXPECT_EQ(copy.getPerDbSrcRule(0)->getNameOfDB(), "SwissProt");
  EXPECT_TRUE(copy.getSrcDatabaseRule()->isCompiled());
  EXPECT_EQ(written(copy), std::string("Taxonomy_1\n") + kSwissProtSection);
  pv_taxonomyrules assigned;
  assigned = copy;
  EXPECT_EQ(written(assigned), written(copy));
  EXPECT_TRUE(assigned.isSectionAvailable());
}

TEST(TaxonomySpeciesFiles, TextualValues) {
  pv_taxspeciesfiles file;
  file.setFileName("f");
  const std::pair<halvorn::TAX_SPECIES_FORMAT, const char*> cases[] = {
      {halvorn::TAX_SPECIES_NCBI, "NCBI:f"},
      {halvorn::TAX_SPECIES_SWISSPROT, "SWISSPROT:f"},
      {halvorn::TAX_SPECIES_PDB, "PDB:f"},
      {halvorn::TAX_SPECIES_GI2TAXID, "GI2TAXID:f"},
      {static_cast<halvorn::TAX_SPECIES_FORMAT>(9), ""},
  };
  for (const auto& c : cases) {
    file.setFormat(c.first);
    // The value 9 matches no format, and the result is then empty text rather than a file name
    // without its prefix.
    EXPECT_EQ(file.getStringValue(), c.second);
  }
  pv_taxnodesfiles nodes;
  nodes.setFileName("n");
  EXPECT_EQ(nodes.getStringValue(), "NCBI:n");
  nodes.setFormat(static_cast<halvorn::TAX_NODE_FORMAT>(1));
  EXPECT_EQ(nodes.getStringValue(), "");
}

// A repeated key replaces the rule, and a failed second line must not leave the first line's
// expression in use. The third case, \(a\)\(b\), is a valid expression that is refused for its two
// groups, and it must clear the earlier one too.
TEST(TaxonomyRules, FailedRecompileLeavesNoEarlierExpression) {
  struct Case {
    const char* name;
    std::string body;
    bool compiled;
  } cases[] = {
      {"valid then broken", "SrcDatabaseRule\t\"^\\(gi\\)\"\nSrcDatabaseRule\t\"^\\(sp\"\nend\n", false},
      {"broken then valid", "SrcDatabaseRule\t\"^\\(sp\"\nSrcDatabaseRule\t\"^\\(gi\\)\"\nend\n", true},
      {"valid then two groups", "SrcDatabaseRule\t\"^\\(gi\\)\"\nSrcDatabaseRule\t\"\\(a\\)\\(b\\)\"\nend\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pv_errs errs;
    pv_taxonomyrules rules;
    readRules(rules, c.body, errs);
    const pv_parserule* rule = rules.getSrcDatabaseRule();
    EXPECT_EQ(rule->isCompiled(), c.compiled);
    EXPECT_EQ(rule->getCompiledRegex() != nullptr, c.compiled);
    // The cases without an expression have a null pointer, which regexec cannot take.
    if (!c.compiled) continue;
    // Room for the whole match and for the one group a rule may have.
    regmatch_t match[2];
    EXPECT_EQ(regexec(rule->getCompiledRegex(), "gi|123", 2, match, 0), 0);
  }
}
