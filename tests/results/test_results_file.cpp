// The results file container: reading both forms, the key index, errors, the tokenizer,
// keep-alive output and the embedded configuration sections.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "chemistry/pv_enzymefile.h"
#include "results/pv_parvexresfile.h"
#include "taxonomy/pv_taxonomyfile.h"
#include "results_fixture.h"

#include "xml/pv_quant_configfile.h"

using halvorn::pv_parvexresfile;
using halvorn_test::TempFolder;
using results_test::Part;

namespace {

// Errors are numbered from 1, in the order the expected lists below use.
std::vector<int> codes(const pv_parvexresfile& file) {
  std::vector<int> list;
  for (int i = 1; i <= file.getNumberOfErrors(); ++i) list.push_back(file.getErrorNumber(i));
  return list;
}

// Key numbers start at 1 and the first empty answer ends the list, so no count of keys is needed.
std::vector<std::string> keys(const pv_parvexresfile& file, pv_parvexresfile::section s) {
  std::vector<std::string> list;
  for (int n = 1; !file.enumerateSectionKeys(s, n).empty(); ++n) list.push_back(file.enumerateSectionKeys(s, n));
  return list;
}

}  // namespace

TEST(ResultsFile, GeneratedMultiPartFile) {
  if (!results_test::haveGenerator()) GTEST_SKIP() << "python3 not installed";
  TempFolder folder;
  const std::string path = results_test::generate(folder, "F123.dat", {"--queries", "3"});
  ASSERT_FALSE(path.empty());
  pv_parvexresfile file(path.c_str(), 0, nullptr);
  // Compared as a list rather than a count, so that a failure prints the codes that were recorded.
  EXPECT_EQ(codes(file), std::vector<int>{});
  EXPECT_TRUE(file.isValid());
  EXPECT_EQ(file.getNumQueries(), 3);
  EXPECT_EQ(file.getSectionValueStr(pv_parvexresfile::SECTION_HEADER, "QUERIES"), "3");
  // The key is asked for as "ions1" although the file spells it "Ions1": look-ups ignore letter
  // case.
  EXPECT_EQ(file.getQuerySectionValueStr(2, "ions1"), results_test::valueInFile(path, "Ions1", 2));
  EXPECT_EQ(file.getQuerySectionValueStr(2, "Ions2"), results_test::valueInFile(path, "Ions2", 2));
  // Without this the two comparisons above could pass on empty strings from both sides.
  EXPECT_FALSE(file.getQuerySectionValueStr(2, "ions1").empty());
  // Queries run from 1 to 3 here; a number on either side of that range gives an empty string.
  EXPECT_EQ(file.getQuerySectionValueStr(4, "title"), "");
  EXPECT_EQ(file.getQuerySectionValueStr(0, "title"), "");
  EXPECT_EQ(file.getNumSeqs(), 1000);
  EXPECT_EQ(file.getNumSeqsAfterTax(), 900);
  EXPECT_EQ(file.getNumResidues(), 350000.0);
  EXPECT_EQ(file.getParvexVer(), "2.2.1");
  EXPECT_EQ(file.getFastaVer(), "SwissProt_2024.fasta");
  EXPECT_EQ(file.getUniqueTaskID(), "task42");
  EXPECT_EQ(file.getJobNumber(), 123);
  EXPECT_TRUE(file.doesSectionExist(pv_parvexresfile::SECTION_INDEX));
  EXPECT_FALSE(file.doesSectionExist(pv_parvexresfile::SECTION_MIXTURE));
  // The default for a missing key depends on the call: -1 for a section's integer, but 0 for a
  // query's integer and 0.0 for a section's double.
  EXPECT_EQ(file.getSectionValueInt(pv_parvexresfile::SECTION_HEADER, "missing"), -1);
  EXPECT_EQ(file.getQuerySectionValueInt(1, "missing"), 0);
  EXPECT_EQ(file.getSectionValueDouble(pv_parvexresfile::SECTION_MASSES, "missing"), 0.0);
  char buffer[8];
  // The result is the full length, 16, although the buffer of 8 takes just 7 characters and the
  // terminating zero. A caller can therefore tell a cut value by a result that is not below the
  // buffer size.
  EXPECT_EQ(file.getSectionValue(pv_parvexresfile::SECTION_PARAMETERS, "COM", buffer, sizeof buffer), 16);
  EXPECT_STREQ(buffer, "generat");

  halvorn::pv_enzymefile enzymes;
  EXPECT_TRUE(file.getEnzyme(&enzymes));
  // The count is asserted, not just expected, because the next line dereferences the entry it asks
  // for by number.
  ASSERT_EQ(enzymes.getNumberOfEnzymes(), 2);
  EXPECT_EQ(enzymes.getEnzymeByNumber(1)->getTitle(), "Asp-N");
  halvorn::pv_taxonomyfile taxonomy;
  EXPECT_TRUE(file.getTaxonomy(&taxonomy));
  ASSERT_EQ(taxonomy.getNumberOfEntries(), 2);
  EXPECT_EQ(taxonomy.getEntryByNumber(1)->getTitle(), "Mammals");
  halvorn::pv_quant_configfile quantitation;
  EXPECT_FALSE(file.getQuantitation(&quantitation));
}

// Twelve queries bring in two-digit numbers, so a mix-up of query 1 with query 12 would show.
TEST(ResultsFile, BracketedFileFindsItsQueries) {
  if (!results_test::haveGenerator()) GTEST_SKIP() << "python3 not installed";
  TempFolder folder;
  const std::string path = results_test::generate(folder, "bracketed.dat", {"--bracketed", "--queries", "12"});
  ASSERT_FALSE(path.empty());
  pv_parvexresfile file(path.c_str(), 0, nullptr);
  EXPECT_EQ(codes(file), std::vector<int>{});
  EXPECT_EQ(file.getNumQueries(), 12);
  // The value comes back undecoded: "%20" is the escaped blank and the "12" after it is the query
  // number.
  EXPECT_EQ(file.getQuerySectionValueStr(12, "title"), "spectrum%2012");
  EXPECT_EQ(file.getQuerySectionValueStr(12, "Ions1"), results_test::valueInFile(path, "Ions1", 12));
  halvorn::pv_enzymefile enzymes;
  file.getEnzyme(&enzymes);
  EXPECT_EQ(enzymes.getNumberOfEnzymes(), 2);
}

TEST(ResultsFile, LongLinesAndAOneByteLastChunkAreReadWhole) {
  if (!results_test::haveGenerator()) GTEST_SKIP() << "python3 not installed";
  TempFolder folder;
  const std::string longPath = results_test::generate(folder, "long.dat", {"--long-line", "2500000"});
  ASSERT_FALSE(longPath.empty());
  pv_parvexresfile longFile(longPath.c_str(), 0, nullptr);
  EXPECT_TRUE(longFile.isValid());
  // The sizes show that neither long line was cut, and the title of query 3 that reading found its
  // place again after both of them.
  EXPECT_EQ(longFile.getQuerySectionValueStr(1, "Ions2").size(), 2500000u);
  EXPECT_EQ(longFile.getQuerySectionValueStr(2, "Ions1").size(), 2500000u);
  EXPECT_EQ(longFile.getQuerySectionValueStr(3, "title"), "spectrum%203");

  const std::string tailPath = results_test::generate(folder, "tail.dat", {"--total-size", "2000001"});
  ASSERT_FALSE(tailPath.empty());
  pv_parvexresfile tail(tailPath.c_str(), 0, nullptr);
  // The last letter shows that the end of the value was kept; the comparison with the text taken
  // from the file shows that nothing before it was lost or shifted.
  const std::string pad = tail.getSectionValueStr(pv_parvexresfile::SECTION_INDEX, "pad");
  ASSERT_FALSE(pad.empty());
  EXPECT_EQ(pad.back(), 'Z');
  EXPECT_EQ(pad, results_test::valueInFile(tailPath, "pad", 1) );
}

// One damaged or odd file with the outcome expected of it. The codes are compared in order, and
// validity is stated apart from them because some codes leave the file usable. PrintTo is found by
// GoogleTest through the argument type and makes a failure show the case's name instead of the raw
// bytes of the struct.
struct ErrorCase {
  friend void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }
  const char* name;
  std::string text;  // empty: no file at all
  std::vector<int> codes;
  // Expected count of usable queries: -1 where the header part does not state one, otherwise not
  // more than the query parts present.
  int queries;
  bool valid;
};

class ResultsFileErrors : public ::testing::TestWithParam<ErrorCase> {};

// An empty text means that a path is built but nothing is written there, which is how the missing
// file is tested with the same body as the others.
TEST_P(ResultsFileErrors, CodesQueriesAndValidity) {
  const ErrorCase& c = GetParam();
  TempFolder folder;
  const std::string path = c.text.empty() ? folder.file("absent.dat") : folder.write("case.dat", c.text);
  pv_parvexresfile file(path.c_str(), 0, nullptr);
  EXPECT_EQ(codes(file), c.codes);
  EXPECT_EQ(file.getNumQueries(), c.queries);
  EXPECT_EQ(file.isValid(), c.valid);
}

const std::string kThreeQueries = "q=1\n";

// A stated count that does not match the parts gives code 28 and is corrected: 5 stated with 3
// parts gives 3, 2147483647 with 1 part gives 1, and -5 gives 0 even though a query part exists.
// The file stays valid in all three. In DuplicateKeys, "X" repeats "x" in the header and gives 24,
// while the repeated accession in the proteins part gives 19; both comparisons ignore letter case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultsFileErrors,
    ::testing::Values(
        ErrorCase{"MissingFile", "", {2}, 0, false},
        ErrorCase{"NoMarker", std::string(100, 'x') + "\nheader\n", {30, 2}, 0, false},
        ErrorCase{"MissingRequiredSection",
                  "MIME-Version: 1.0 (Generated by Parvex version 1.0)\n--b\nContent-Type: x; name=\"header\"\n\nqueries=0\n",
                  {13, 13},  // the third is counted as a repeat
                  0,
                  false},
        ErrorCase{"FewerQueryPartsThanStated",
                  results_test::multiPart({{"header", "queries=5\n"}, {"query1", "a=1\n"}, {"query2", "a=2\n"},
                                           {"query3", "a=3\n"}}),
                  {28},
                  3,
                  true},
        ErrorCase{"HugeQueryCount",
                  results_test::multiPart({{"header", "queries=2147483647\n"}, {"query1", "a=1\n"}}), {28}, 1, true},
        ErrorCase{"NoQueriesKey", results_test::multiPart({{"query1", "a=1\n"}}), {}, -1, true},
        ErrorCase{"NegativeQueryCount",
                  results_test::multiPart({{"header", "queries=-5\n"}, {"query1", "a=1\n"}}), {28}, 0, true},
        ErrorCase{"DuplicateKeys",
                  results_test::multiPart({{"header", "queries=0\nx=1\nX=2\n"},
                                           {"proteins", "\"P1\"=1,\"a\"\n\"p1\"=2,\"b\"\n"}}),
                  {24, 19},
                  0,
                  true}));

// Three lines repeat the key "k". "K=second" gives the first error; "k=third" gives a second one
// because its message spells the key differently; "k=fourth" would give the same message again, so
// it raises the repeat count of that error instead. That leaves two errors for three duplicates.
TEST(ResultsFile, DuplicatesKeepTheFirstValueAndRepeatsAreCounted) {
  TempFolder folder;
  const std::string path = folder.write(
      "dup.dat", results_test::multiPart({{"header", "queries=0\nk=first\nK=second\nk=third\nk=fourth\n"}}));
  pv_parvexresfile file(path.c_str(), 0, nullptr);
  EXPECT_EQ(file.getSectionValueStr(pv_parvexresfile::SECTION_HEADER, "K"), "first");
  ASSERT_EQ(file.getNumberOfErrors(), 2);
  EXPECT_EQ(file.getErrorString(1), "Duplicate key (K) in section name=\"header\"");
  EXPECT_EQ(file.getLastErrorString(), "Duplicate key (k) in section name=\"header\" (Error repeated 2 times)");
  EXPECT_TRUE(file.isValid());
  file.clearAllErrors();
  // Once cleared, asking for error 1 is still allowed and gives 0, and the last message is empty.
  EXPECT_EQ(file.getNumberOfErrors(), 0);
  EXPECT_EQ(file.getErrorNumber(1), 0);
  EXPECT_EQ(file.getLastErrorString(), "");
}

// Values that look like section names or part headers never move a section.
TEST(ResultsFile, ValuesDoNotMoveSections) {
  TempFolder folder;
  // The value holds three baits: a quoted section name, the text of a part header, and a line that
  // starts like a bracketed section title but is a key with a value.
  const std::string tricky = "COM=see name=\"summary\" and Content-Type: x\n[QUERY1]=bracket\n";
  const std::string path = folder.write(
      "tricky.dat", results_test::multiPart({{"parameters", tricky},
                                             {"header", "queries=1\n"},
                                             {"summary", "num_hits=7\n"},
                                             {"query1", "title=one\n"}}));
  pv_parvexresfile file(path.c_str(), 0, nullptr);
  EXPECT_EQ(codes(file), std::vector<int>{});
  // The 7 can come only from the real summary part; had the bait moved the section into the
  // parameters, there would be no num_hits to find.
  EXPECT_EQ(file.getNumHits(pv_parvexresfile::SECTION_SUMMARY), 7);
  EXPECT_EQ(file.getSectionValueStr(pv_parvexresfile::SECTION_PARAMETERS, "COM"),
            "see name=\"summary\" and Content-Type: x");
  EXPECT_EQ(file.getQuerySectionValueStr(1, "title"), "one");
}

TEST(ResultsFile, KeysAreOrderedIgnoringCaseWithHighBytesFirst) {
  TempFolder folder;
  // The last line has no '=' and so must not appear among the keys.
  const std::string path = folder.write(
      "keys.dat", results_test::multiPart({{"header", "queries=0\nb=2\nA=1\nab=3\n\xC3\xA9=4\na_=5\nno key line\n"}}));
  pv_parvexresfile file(path.c_str(), 0, nullptr);
  // Letters compare as capitals: "ab" stands before "a_" because 'B' (0x42) is below '_' (0x5F),
  // whereas 'b' (0x62) would be above it. The byte 0xC3 sorts first, as it does when taken as a
  // signed value, -61.
  EXPECT_EQ(keys(file, pv_parvexresfile::SECTION_HEADER),
            (std::vector<std::string>{"\xC3\xA9", "A", "ab", "a_", "b", "queries"}));
  EXPECT_EQ(file.enumerateSectionKeys(pv_parvexresfile::SECTION_HEADER, 0), "");
  EXPECT_EQ(file.getSectionValueStr(pv_parvexresfile::SECTION_HEADER, "AB"), "3");
}

// Steps through strings with getNextSubStr, which hands out one item per call and moves the
// position along.
TEST(ResultsFile, Tokenizer) {
  struct Case {
    std::string input;
    std::string separator;
    bool quoted;
    std::vector<std::string> items;
  };
  // Empty input still gives one empty item, and a separator at the very end gives an empty last
  // one. Leading blanks are dropped but trailing ones stay, as in "a ". With quoting on, a quote
  // closes an item when a separator follows it: in "a"b": the inner quote is kept and the one
  // before the colon is removed. A closing quote at the end of the input, with no opening one,
  // stays, as in q".
  const Case cases[] = {
      {"\"acc\":", ":", true, {"acc", ""}},
      {"first, second", ",", false, {"first", "second"}},
      {"", ",", false, {""}},
      {"a,,b", ",", false, {"a", "", "b"}},
      {" \t a , b", ",", false, {"a ", "b"}},
      {"\"a\"b\":c\":d", ":", true, {"a\"b", "c", "d"}},
      {"x::y::", "::", false, {"x", "y", ""}},
      {"\"p\";;q\"", ";;", true, {"p", "q\""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> items;
    std::string::size_type position = 0;
    std::string item;
    while (pv_parvexresfile::getNextSubStr(c.input, position, item, c.separator, c.quoted)) items.push_back(item);
    EXPECT_EQ(items, c.items) << c.input;
    // The call that returns false must also empty the item, not leave the last one in it.
    EXPECT_EQ(item, "");
  }
  // The quotes are at 0 and 4 and the colon at 5, so after one call the position is 6, just behind
  // the separator. A caller can go on parsing the rest from there by other means.
  std::string::size_type position = 0;
  std::string item;
  pv_parvexresfile::getNextSubStr("\"acc\":0:12", position, item, ":", true);
  EXPECT_EQ(position, 6u);  // at the frame number
}

// Match lines read through the table of a section's match lines give what a look-up of the
// same key gives: letters in either case, the first of equal keys, companion lines anywhere in
// the section, numbers with leading zeros being other keys, and queries or ranks outside the
// table.
TEST(ResultsFile, MatchLineTableAgreesWithLookUps) {
  TempFolder folder;
  // "q2_p1_SUBST" comes before its own main line and "q1_p1_comp" well after its one,
  // "q3_p1_terms" has no main line at all, and "q2_p1_terms" has no '='. "q2_p11" exceeds the rank
  // limit of 10 used below, and "q4_p1" the three queries.
  const std::string peptides =
      "q1_p1=first\nq1_p1_terms=K,A\nQ1_P2=upper\nq1_p2=later duplicate\nq01_p3=leading zero\n"
      "q2_p1_SUBST=3,X,L\nq2_p1=second\nq1_p10=ten\nq1_p1_comp=far\nq2_p1_terms\nq2_p1_primary_nl=\n"
      "q3_p1_terms=R,-\nq2_p11=beyond\nq4_p1=beyond\n";
  const std::string path = folder.write(
      "lines.dat", results_test::multiPart({{"header", "queries=3\n"},
                                            {"peptides", peptides},
                                            {"query1", "title=a\n"},
                                            {"query2", "title=b\n"},
                                            {"query3", "title=c\n"}}));
  pv_parvexresfile file(path.c_str(), 0, nullptr);
  ASSERT_EQ(file.getNumQueries(), 3);
  // The position of a suffix here is the position of its value in the companion arrays, so
  // companions[1] belongs to "_subst" and companions[2] to "_comp". The count 4 in the calls must
  // match all these arrays.
  const char* const suffixes[4] = {"_primary_nl", "_subst", "_comp", "_terms"};
  // These strings are reused for every key, so an output left over from the previous line would
  // show where just one of the two calls clears it.
  std::string value, expected;
  std::string companions[4], expectedCompanions[4];
  // Both loops go one step beyond the table on either side: queries 0 and 4 around 1 to 3, ranks 0
  // and 11 around 1 to 10.
  for (int q = 0; q <= 4; ++q) {
    for (int r = 0; r <= 11; ++r) {
      const std::string key = "q" + std::to_string(q) + "_p" + std::to_string(r);
      file.getSectionValuesInto(pv_parvexresfile::SECTION_PEPTIDES, key.c_str(), expected, suffixes,
                                expectedCompanions, 4);
      file.getMatchLineValuesInto(pv_parvexresfile::SECTION_PEPTIDES, q, r, 10, value, suffixes, companions, 4);
      EXPECT_EQ(value, expected) << key;
      for (int n = 0; n < 4; ++n) EXPECT_EQ(companions[n], expectedCompanions[n]) << key << suffixes[n];
    }
  }
  // Agreement alone could hide a fault shared by both ways of reading, so three results are also
  // checked against the text itself.
  file.getMatchLineValuesInto(pv_parvexresfile::SECTION_PEPTIDES, 1, 2, 10, value, suffixes, companions, 4);
  EXPECT_EQ(value, "upper");
  file.getMatchLineValuesInto(pv_parvexresfile::SECTION_PEPTIDES, 1, 1, 10, value, suffixes, companions, 4);
  EXPECT_EQ(companions[2], "far");
  file.getMatchLineValuesInto(pv_parvexresfile::SECTION_PEPTIDES, 2, 1, 10, value, suffixes, companions, 4);
  EXPECT_EQ(companions[1], "3,X,L");
}

// Per-query numbers read in one pass over the section's keys give what a look-up of each key
// gives: letters in either case, the first of equal keys, numbers with leading zeros or longer
// keys being other keys, empty or missing values, and numbers past the end.
TEST(ResultsFile, NumberedSectionValuesAgreeWithLookUps) {
  TempFolder folder;
  // "QMASS2" comes before "qmass2" and wins with 202.25. "qmass03" and "qmass3x" must not fill
  // entry 3, nor "qmass70" entry 7; that number also lies past the end of the vector.
  const std::string summary =
      "qmass1=101.5\nQMASS2=202.25\nqmass2=999\nqmass03=3\nqmass3x=7\nqmass4=\nqmass5=abc\n"
      "qmass6=6e2\nqmass=1\nqmass70=70\nqmassive=2\nqmatch1=55\n";
  const std::string path = folder.write(
      "numbers.dat", results_test::multiPart({{"header", "queries=7\n"},
                                              {"summary", summary},
                                              {"query1", "title=a\n"}}));
  pv_parvexresfile file(path.c_str(), 0, nullptr);
  // Eight entries give the indexes 1 to 7, with 0 left unused. The -1 filling shows up an entry
  // that was not written, since a look-up gives 0 for a missing value.
  std::vector<double> values(8, -1.0);
  file.getNumberedSectionDoubles(pv_parvexresfile::SECTION_SUMMARY, "qmass", values);
  for (int q = 1; q <= 7; ++q) {
    const std::string key = "qmass" + std::to_string(q);
    EXPECT_EQ(values[q], file.getSectionValueDouble(pv_parvexresfile::SECTION_SUMMARY, key.c_str())) << key;
  }
  EXPECT_EQ(values[2], 202.25);
  EXPECT_EQ(values[6], 600.0);
}

// The number comes from the name alone, so these files need not exist. Digits in the folder do not
// count, leading zeros are read as decimal (000456 is 456), and a name without the "F" or with
// another extension gives 0.
TEST(ResultsFile, JobNumberFromTheFileName) {
  const struct {
    const char* name;
    int job;
  } cases[] = {{"F123.dat", 123}, {"/data/20240101/F000456.dat", 456}, {"123.dat", 0}, {"F123.txt", 0}};
  for (const auto& c : cases) {
    pv_parvexresfile file(c.name, 0, nullptr);
    EXPECT_EQ(file.getJobNumber(), c.job) << c.name;
  }
}

TEST(ResultsFile, KeepAliveWritesItsTextWithTheSecondsOnly) {
  TempFolder folder;
  const std::string path = folder.write("alive.dat", results_test::multiPart({{"header", "queries=0\n"}}));
  // An interval of 0 turns the output off: the call reports false and prints nothing, although a
  // text was given.
  pv_parvexresfile off(path.c_str(), 0, "never %d");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(off.outputKeepAlive());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  // Of the placeholders just "%d" is filled in. "%s" and "%x" must come out as they stand, and
  // "%%" as a single percent sign.
  pv_parvexresfile on(path.c_str(), 1, "alive %s %d s %x 100%%\n");
  testing::internal::CaptureStdout();
  bool written = false;
  // The line is written once a second has passed; a loaded machine may take longer to get
  // there, so the seconds it names are any count from 1 on.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!written && std::chrono::steady_clock::now() < deadline) written = on.outputKeepAlive();
  // The capture is ended before the assertion, so a failure does not leave standard output
  // redirected for later tests.
  const std::string output = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(written);
  EXPECT_TRUE(std::regex_match(output, std::regex("alive %s [1-9][0-9]* s %x 100%\n"))) << output;
}
