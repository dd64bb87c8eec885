// The PARSE section: rule lines, their errors, and the compiling of the rules that active
// databases use.
#include <gtest/gtest.h>

#include <string>

#include "parvex_dat_fixture.h"
#include "config/pv_parseoptions.h"
#include "taxonomy/pv_parserule_plus.h"

namespace {

using halvorn::pv_parseoptions;
using halvorn::pv_parserule;
using halvorn_test::TempFolder;

// The accession and description rule numbers follow seven other numbers. The seventh is 0, meaning
// no local reference file, so the closing 0, the reference rule, is not checked. A prefix of "# "
// makes the database inactive.
std::string database(const std::string& prefix, const std::string& name, int accession, int description) {
  return prefix + name + " /p AA 1 1 1 1 1 0 0 " + std::to_string(accession) + " " + std::to_string(description) +
         " 0\n";
}

struct RuleLineCase {
  const char* name;
  std::string lines;
  std::string errors;
  int rule;              // a slot to look at
  std::string expected;  // its expression, "-" when undefined
};

class ParseRuleLines : public testing::TestWithParam<RuleLineCase> {};

// The saved text must match the input even for refused lines: RULE_256 gives 1547 and defines
// nothing, yet its line is still written back. The slot must lie in 0 to 255, because getParseRule
// gives null for 256.
TEST_P(ParseRuleLines, ReadsTheSection) {
  TempFolder folder;
  const std::string text = "PARSE\n" + GetParam().lines + "end\n";
  auto file = halvorn_test::readDatText(folder, text);
  EXPECT_EQ(halvorn_test::errorCodes(*file), GetParam().errors);
  const pv_parserule* rule = file->getParseOptions()->getParseRule(GetParam().rule);
  EXPECT_EQ(rule->isAvailable() ? rule->getRuleStr() : "-", GetParam().expected);
  EXPECT_EQ(halvorn_test::savedText(folder, *file), text);
}

// The lengths sit on either side of the limit: 126 characters are taken, 127 give 1550. The error
// message names 128, which is 126 plus the two quotes.
const std::string k126(126, 'a');
const std::string k127(127, 'a');

// An expression runs from the first quote to the last on its line, so "a"b" gives a"b, while a
// lone opening quote gives 1549. A number defined twice keeps its first expression. The RULE_256
// case looks at 255, the highest slot, to see that nothing was stored there instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseRuleLines,
    testing::Values(
        RuleLineCase{"LowerCaseName", "rule_12 \"x\\(y\\)\"\n", "", 12, "x\\(y\\)"},
        RuleLineCase{"RuleZero", "RULE_0\t\"z\"\n", "", 0, "z"},
        RuleLineCase{"SecondDefinitionKeepsTheFirst", "RULE_5\t\"first\"\nRULE_5\t\"second\"\n", "1548 ", 5, "first"},
        RuleLineCase{"NumberTooHigh", "RULE_256\t\"x\"\n", "1547 ", 255, "-"},
        RuleLineCase{"NotARule", "SomethingElse \"x\"\n", "1546 ", 0, "-"},
        RuleLineCase{"MissingQuote", "RULE_3\t\"x\n", "1549 ", 3, "-"},
        RuleLineCase{"QuoteInsideIsKept", "RULE_3\t\"a\"b\"\n", "", 3, "a\"b"},
        RuleLineCase{"LongestExpression", "RULE_4\t\"" + k126 + "\"\n", "", 4, k126},
        RuleLineCase{"ExpressionTooLong", "RULE_4\t\"" + k127 + "\"\n", "1550 ", 4, "-"},
        RuleLineCase{"CommentsAndBlankLinesAreKept", "# c\n\nRULE_1 \"q\"\n", "", 1, "q"}),
    [](const testing::TestParamInfo<RuleLineCase>& info) { return std::string(info.param.name); });

TEST(ParseRules, TooLongExpressionMessageNames128) {
  TempFolder folder;
  auto file = halvorn_test::readDatText(folder, "PARSE\nRULE_4\t\"" + k127 + "\"\nend\n");
  EXPECT_NE(file->getLastErrorString().find("(128)"), std::string::npos);
}

struct CompileCase {
  const char* name;
  std::string expression;
  std::string errors;
  bool compiled;
};

class ParseRuleCompiling : public testing::TestWithParam<CompileCase> {};

// Db is active and names rules 1 and 2. Rule 2 is valid in each case and must be compiled even
// when rule 1 fails, so one bad rule does not stop the other. Databases stands before PARSE, so
// compiling has to wait until the rules are read.
TEST_P(ParseRuleCompiling, CompilesTheRulesOfActiveDatabases) {
  TempFolder folder;
  auto file = halvorn_test::readDatText(
      folder, "Databases\n" + database("", "Db", 1, 2) + "end\nPARSE\nRULE_1\t\"" + GetParam().expression +
                  "\"\nRULE_2\t\">\\(.*\\)\"\nend\n");
  EXPECT_EQ(halvorn_test::errorCodes(*file), GetParam().errors);
  EXPECT_EQ(file->getParseOptions()->getParseRule(1)->isCompiled(), GetParam().compiled);
  EXPECT_TRUE(file->getParseOptions()->getParseRule(2)->isCompiled());
}

// Exactly one sub-expression is required: none or two give 1540, and a syntax error gives 1539.
// The syntax is POSIX basic, where bare parentheses are plain characters, so >(x)\(y\) counts as
// one.
INSTANTIATE_TEST_SUITE_P(Cases, ParseRuleCompiling,
                         testing::Values(CompileCase{"OneSubExpression", ">\\([^ ]*\\)", "", true},
                                         CompileCase{"NoSubExpression", ">[^ ]*", "1540 ", false},
                                         CompileCase{"TwoSubExpressions", "\\(a\\)\\(b\\)", "1540 ", false},
                                         CompileCase{"UnmatchedParenthesis", ">\\([^ ]*", "1539 ", false},
                                         CompileCase{"ExtendedSyntaxIsLiteral", ">(x)\\(y\\)", "", true}),
                         [](const testing::TestParamInfo<CompileCase>& info) { return std::string(info.param.name); });

TEST(ParseRules, CompiledRuleIgnoresLetterCase) {
  pv_parserule rule;
  rule.setRuleStr(">sp|\\([^|]*\\)|");
  ASSERT_TRUE(rule.compileAccessionRegex(nullptr));
  regmatch_t match[2];
  // ">SP|" fills offsets 0 to 3 and P12345 fills 4 to 9. rm_eo is the offset just past the end,
  // hence 10. Entry 0 of match is the whole match, entry 1 the sub-expression.
  ASSERT_EQ(regexec(rule.getCompiledRegex(), ">SP|P12345|X", 2, match, 0), 0);
  EXPECT_EQ(match[1].rm_so, 4);
  EXPECT_EQ(match[1].rm_eo, 10);
}

// The same rule and error handler serve both failures, so the last error must be the newer one,
// 1539, and not the count error before it.
TEST(ParseRules, CompileErrorsNameTheSubExpressionsAndTheMessage) {
  halvorn::pv_errs errs;
  pv_parserule rule;
  rule.setRuleStr("\\(a\\)\\(b\\)");
  EXPECT_FALSE(rule.compileAccessionRegex(&errs));
  EXPECT_NE(errs.getLastErrorString().find("Found 2 in"), std::string::npos);
  rule.setRuleStr("\\(a");
  EXPECT_FALSE(rule.compileAccessionRegex(&errs));
  EXPECT_EQ(errs.getLastError(), 1539);
  EXPECT_NE(errs.getLastErrorString().find("Error string: "), std::string::npos);
}

// Off names the undefined rules 7 and 8 and would add errors if it were checked. The single 1538
// comes from rule 9 of On, which shows that the check goes past an inactive line and carries on.
TEST(ParseRules, InactiveDatabasesArePassedOverAndLaterActiveOnesChecked) {
  TempFolder folder;
  auto file = halvorn_test::readDatText(folder, "Databases\n" + database("# ", "Off", 7, 8) +
                                                    database("", "On", 1, 9) + "end\nPARSE\nRULE_1\t\"\\(x\\)\"\nend\n");
  EXPECT_EQ(halvorn_test::errorCodes(*file), "1538 ");
  EXPECT_NE(file->getLastErrorString().find("database On has no description rule"), std::string::npos);
}

// Rule 9 is undefined in both files. Only the seventh number differs, and the missing reference
// rule is an error just when that number is 1.
TEST(ParseRules, ReferenceRuleIsCheckedOnlyWithALocalReferenceFile) {
  TempFolder folder;
  const std::string rules = "PARSE\nRULE_1\t\"\\(x\\)\"\nend\n";
  auto without = halvorn_test::readDatText(folder, "Databases\nA /p AA 1 1 1 1 1 0 0 1 1 9\nend\n" + rules);
  EXPECT_EQ(halvorn_test::errorCodes(*without), "");
  auto with = halvorn_test::readDatText(folder, "Databases\nA /p AA 1 1 1 1 1 0 1 1 1 9\nend\n" + rules);
  EXPECT_EQ(halvorn_test::errorCodes(*with), "1538 ");
  EXPECT_NE(with->getLastErrorString().find("accessionRef"), std::string::npos);
}

TEST(ParseRules, RuleNumbersOutsideTheTableCountAsUndefined) {
  TempFolder folder;
  auto file = halvorn_test::readDatText(folder, "Databases\nA /p AA 1 1 1 1 1 0 0 -1 300 0\nend\n");
  EXPECT_EQ(halvorn_test::errorCodes(*file), "1538 1538 ");
}

TEST(ParseRules, SetDropAndFindOrAdd) {
  pv_parseoptions parse;
  pv_parserule rule;
  rule.setAvailable(true);
  // One rule object is refilled and stored three times. Finding r2 at 2 afterwards shows that each
  // slot keeps its own copy of the text.
  for (int i = 1; i <= 3; ++i) {
    rule.setRuleStr(("r" + std::to_string(i)).c_str());
    parse.setParseRule(i, &rule);
  }
  bool added = false;
  EXPECT_EQ(parse.findOrAddParseRule("r2", added), 2);
  EXPECT_FALSE(added);
  // Slots 1 to 3 are taken, so the new rule goes to 4; slot 0 is free too but is not chosen.
  EXPECT_EQ(parse.findOrAddParseRule("new", added), 4);
  EXPECT_TRUE(added);
  EXPECT_EQ(parse.getPropertyName(3), "RULE_4");
  EXPECT_EQ(parse.getDelimiterByNumber(3), "\t");
  EXPECT_EQ(parse.getPropValStringByNumber(3), "\"new\"");
  parse.dropParseRule(2);
  EXPECT_FALSE(parse.getParseRule(2)->isAvailable());
  EXPECT_EQ(parse.findProperty("RULE_2", 0), -1);
  parse.appendText("# kept", false);
  parse.clearParseRules();
  // Clearing removes the rule lines and leaves the comment. The number of rules is the table size,
  // not the number defined, so it stays 256.
  EXPECT_EQ(parse.getNumberOfProperties(), 1);
  EXPECT_EQ(parse.getNumberOfParseRules(), 256);
  EXPECT_EQ(parse.getParseRule(256), nullptr);
}

// A compiled regex_t owns memory that regfree releases, so two rules must not share one through a
// plain copy.
TEST(ParseRules, CopyCompilesAgain) {
  pv_parseoptions parse;
  pv_parserule rule;
  rule.setAvailable(true);
  rule.setRuleStr("\\(x\\)");
  ASSERT_TRUE(rule.compileAccessionRegex(nullptr));
  parse.setParseRule(9, &rule);
  const pv_parseoptions copy(parse);
  EXPECT_TRUE(copy.getParseRule(9)->isCompiled());
  EXPECT_NE(copy.getParseRule(9)->getCompiledRegex(), parse.getParseRule(9)->getCompiledRegex());
}

// The type and chop values count only when the text is taken; in refused rows they are fillers.
// The flags add up as bits: PW is 5 and PS is 3, which fits P = 1, S = 2 and W = 4.
struct PlusCase {
  const char* name;
  const char* text;
  bool taken;
  int type;
  unsigned chop;
};

class TaxonomyRuleText : public testing::TestWithParam<PlusCase> {};

TEST_P(TaxonomyRuleText, ReadsTypeChopAndExpression) {
  halvorn::pv_errs errs;
  halvorn::pv_parserule_plus rule;
  EXPECT_EQ(rule.readRule("DefaultRule line", GetParam().text, &errs, "parvex.dat"), GetParam().taken);
  if (!GetParam().taken) {
    EXPECT_EQ(errs.getLastError(), 1551);
    return;
  }
  EXPECT_EQ(rule.getFileTypeToSearch(), GetParam().type);
  EXPECT_EQ(rule.getChopSource(), GetParam().chop);
  EXPECT_TRUE(rule.getRule()->isCompiled());
}

// The comma may be missing and the flags may be in lower case, but CHOP: is required, even with no
// flags, and a blank must stand before the quote.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaxonomyRuleText,
    testing::Values(PlusCase{"SwissProtPW", " SWISSPROT, CHOP:PW \"\\(.*\\)\"", true, 1, 5},
                    PlusCase{"SwissProtLowerFlags", "SWISSPROT CHOP:ps \"\\(.*\\)\"", true, 1, 3},
                    PlusCase{"Gi2TaxIdNoFlags", "GI2TAXID, CHOP: \"\\(.*\\)\"", true, 3, 0},
                    PlusCase{"UnknownFlag", "SWISSPROT, CHOP:X \"\\(.*\\)\"", false, 0, 0},
                    PlusCase{"NoChop", "SWISSPROT \"\\(.*\\)\"", false, 0, 0},
                    PlusCase{"FlagsAgainstTheQuote", "SWISSPROT, CHOP:PS\"\\(.*\\)\"", false, 0, 0},
                    PlusCase{"LowerCaseType", "ncbi, CHOP:P \"\\(.*\\)\"", false, 0, 0},
                    PlusCase{"NoQuotes", "PDB, CHOP:P x", false, 0, 0}),
    [](const testing::TestParamInfo<PlusCase>& info) { return std::string(info.param.name); });

// The text is rebuilt from the parsed values, not kept as read: flags given as WP come out as PW.
TEST(ParseRules, TaxonomyRuleTextValue) {
  halvorn::pv_parserule_plus rule;
  EXPECT_EQ(rule.getStringValue(), "");
  ASSERT_TRUE(rule.readRule("l", "SWISSPROT, CHOP:WP \"\\(x\\)\"", nullptr, "f"));
  EXPECT_EQ(rule.getStringValue(), "SWISSPROT, CHOP:PW \"\\(x\\)\"");
}

}  // namespace
