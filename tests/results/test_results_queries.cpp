// File-level questions, the search parameters and the input queries of a results file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "results/pv_inputquery.h"
#include "results/pv_parvexresfile.h"
#include "results/pv_searchparams.h"
#include "results_fixture.h"

using halvorn::pv_inputquery;
using halvorn::pv_parvexresfile;
using halvorn::pv_searchparams;
using halvorn_test::TempFolder;

namespace {

// Query 1: the repeat-search example; 2: PMF without anything; 3: MS/MS with odd peak lists;
// 4: a sequence qualifier and a tag.
const std::string kFile = results_test::multiPart(
    {{"parameters",
      "SEARCH=pmf\nERRORTOLERANT=1\nMASS=monoisotopic\nDECOY=off\nINTERNALS=-3,-1\nUSER03=three\nUSERID=\n"
      "_b=2\n_A=1\nCOM=x\n_errortolerantsearchparent=../data/20240101/F001234.dat\n"},
     {"masses",
      "A=71.037114\na=1\nNeutralLoss1=10\nNeutralLoss1_master=1.5,,2\nPepNeutralLoss1=1.5,,2\n"
      "delta1=15.994915,Oxidation (M)\ndelta2=bad\nFixedMod1=57.021464,Carbamidomethyl (C)\nFixedModResidues1=C\n"},
     {"header", "queries=4\n"},
     {"summary",
      "num_hits=3\nqmass1=1234.5\nqexp1=618.257,2+\nqintensity1=5000\nqexp2=500,Mr\nqexp3=700,3+\n"
      "qmass3=1398.5\nqintensity3=20\n"},
     {"peptides", "q1_p1=-1\nq2_p1=-1\nq3_p1=-1\nq4_p1=-1\n"},
     {"decoy_peptides", "q1_p1=-1\nq2_p1=0,1000.5,-0.02,3,PEPTIDE,5,000000000,30.0,0001,0,0;\"P1\":0:1:7:1\n"},
     {"query1", "title=a%20b\ncharge=2+\nPepTol=0.5,Da\nINSTRUMENT=ESI-TRAP\nSeq1=n-ACD\nnum_vals=0\n"},
     {"query2", "title=plain\n"},
     {"query3",
      "num_vals=4\nIons1=100.5:10,,200.25:20,noColon,300:30\nIons2=50:5\nINTERNALS=5\nPepTol=2,Da\nSCANS=7\n"
      "RTINSECONDS=1.5\nIT_MODS=Ox%2cM\ntitle=100%\n"},
     {"query4", "Seq2=b-K\nTag1=e1,2,3\nTag2=t1,AB\nnum_vals=0\nIons1=1:1\n"}});

// Members are initialised in the order they are declared: the path needs the folder, and the
// results file needs the path, so the order must stay. Every test gets its own object, which keeps
// errors recorded by one test out of the next.
struct Fixture : ::testing::Test {
  TempFolder folder;
  std::string path = folder.write("F77.dat", kFile);
  pv_parvexresfile file{path.c_str(), 0, nullptr};
};

}  // namespace

using ResultsQueries = Fixture;

TEST_F(ResultsQueries, FileLevelQuestions) {
  ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
  EXPECT_FALSE(file.isPMF());  // "pmf" is not "PMF"
  EXPECT_FALSE(file.isMSMS());
  EXPECT_TRUE(file.isErrorTolerant());
  // These answers come from the queries, not from the SEARCH parameter, which is why they can be
  // true while isPMF and isMSMS are both false.
  EXPECT_TRUE(file.anyPMF());
  EXPECT_TRUE(file.anyMSMS());
  EXPECT_TRUE(file.anySQ());
  EXPECT_TRUE(file.anyTag());
  // A match line of "-1" counts as no match, and the peptides part has nothing else. The decoy
  // part has one real line, q2_p1, which is enough.
  EXPECT_FALSE(file.anyPeptideSummaryMatches(pv_parvexresfile::SECTION_PEPTIDES));
  EXPECT_TRUE(file.anyPeptideSummaryMatches(pv_parvexresfile::SECTION_DECOY_PEPTIDES));
  EXPECT_FALSE(file.anyPeptideSummaryMatches(pv_parvexresfile::SECTION_SUMMARY));
  EXPECT_FALSE(file.anyPeptideSummaryMatches(pv_parvexresfile::SECTION_ET_PEPTIDES));
  EXPECT_EQ(file.getNumHits(pv_parvexresfile::SECTION_SUMMARY), 3);
  // An absent section gives -1, which keeps it apart from a section that states 0 hits.
  EXPECT_EQ(file.getNumHits(pv_parvexresfile::SECTION_DECOY_SUMMARY), -1);
  EXPECT_EQ(file.getNumHits(pv_parvexresfile::SECTION_PROTEINS), -1);
}

TEST(ResultsQueriesCache, KindsAreWorkedOutOnceAndKept) {
  TempFolder folder;
  const std::string path =
      folder.write("pmf.dat", results_test::multiPart({{"header", "queries=1\n"}, {"query1", "num_vals=0\n"}}));
  pv_parvexresfile file(path.c_str(), 0, nullptr);
  EXPECT_TRUE(file.anyPMF());
  EXPECT_FALSE(file.anyMSMS());
  EXPECT_FALSE(file.getObservedMass(0) != 0.0);  // records error 4
  // Clearing the errors must not disturb the kinds already worked out, so the same questions are
  // asked again.
  file.clearAllErrors();
  EXPECT_TRUE(file.anyPMF());
  EXPECT_FALSE(file.anyMSMS());
  EXPECT_FALSE(file.anySQ());
  EXPECT_FALSE(file.anyTag());

  // Without queries there is nothing to classify, so neither kind is reported.
  const std::string none = folder.write("none.dat", results_test::multiPart({{"header", "queries=0\n"}}));
  pv_parvexresfile empty(none.c_str(), 0, nullptr);
  EXPECT_FALSE(empty.anyPMF());
  EXPECT_FALSE(empty.anyMSMS());
}

TEST_F(ResultsQueries, ObservedValues) {
  // The charge is taken from the text after the comma in qexp, where "Mr" counts as 0.
  const struct {
    int query;
    int charge;
  } charges[] = {{1, 2}, {2, 0}, {3, 3}};
  for (const auto& c : charges) EXPECT_EQ(file.getObservedCharge(c.query), c.charge) << c.query;
  // The observed mass is the number before the comma in qexp, while the Mr value on the next line
  // comes from qmass.
  EXPECT_EQ(file.getObservedMass(1), 618.257);
  EXPECT_EQ(file.getObservedMrValue(3), 1398.5);
  EXPECT_EQ(file.getObservedIntensity(3), 20.0);
  // This has to be asked before the failing requests below, which leave the object invalid.
  EXPECT_TRUE(file.isValid());

  // The failure value is -100 because 0 already stands for "Mr" and small negative numbers are
  // real charges.
  EXPECT_EQ(file.getObservedCharge(4), -100);  // no qexp4
  EXPECT_EQ(file.getLastError(), 5);
  EXPECT_EQ(file.getLastErrorString(), "Missing entry. In function getObservedCharge, requesting key qexp4");
  EXPECT_EQ(file.getObservedMass(0), 0.0);
  EXPECT_EQ(file.getLastErrorString(), "Query out of range. In function getObservedMass. Request query 0, num queries: 4");
  EXPECT_EQ(file.getObservedCharge(5), -100);
  EXPECT_EQ(file.getLastError(), 4);
  EXPECT_FALSE(file.isValid());
}

TEST(ResultsQueriesCharge, ChargeTexts) {
  const struct {
    const char* qexp;
    // A charge is one digit followed by its sign, and 9 is already too high. A missing sign, a
    // sign in front, or no comma at all gives -100.
    int charge;
  } cases[] = {{"1,3+", 3}, {"1,Mr", 0}, {"1,8-", -8}, {"1,9+", -100}, {"1,3", -100}, {"1", -100}, {"1,+3", -100}};
  TempFolder folder;
  for (const auto& c : cases) {
    const std::string path = folder.write(
        "c.dat", results_test::multiPart({{"header", "queries=1\n"},
                                          {"summary", std::string("qexp1=") + c.qexp + "\n"},
                                          {"query1", "a=1\n"}}));
    pv_parvexresfile file(path.c_str(), 0, nullptr);
    EXPECT_EQ(file.getObservedCharge(1), c.charge) << c.qexp;
  }
}

TEST_F(ResultsQueries, RepeatSearchString) {
  // The title goes in as stored, still escaped, and the double blanks belong to the expected text.
  EXPECT_EQ(file.getRepeatSearchString(1),
            "1234.5 from(618.257,2+)  intensity(5000)  title(a%20b)  peptol(0.5,Da) instrument(ESI-TRAP)  seq(n-ACD) "
            "query(1)");
  // No values and no charge: no "query(...)".
  EXPECT_EQ(file.getRepeatSearchString(2), " from(500,Mr)  title(plain) ");
  // Query 4 has neither qmass4 nor qexp4, so the string starts with a blank and "from()" is empty.
  // The letter that starts a tag's value picks the word: "e1,2,3" becomes etag(2,3) and "t1,AB"
  // becomes tag(AB).
  EXPECT_EQ(file.getRepeatSearchString(4), " from()  etag(2,3) seq(b-K) tag(AB)");
  EXPECT_EQ(file.getRepeatSearchString(0), "");
  EXPECT_EQ(file.getLastError(), 4);
}

TEST_F(ResultsQueries, SearchParameters) {
  pv_searchparams& params = file.params();
  EXPECT_EQ(params.getMASS(), "Monoisotopic");
  EXPECT_EQ(params.getDECOY(), 0);
  // INTERNALS is "-3,-1" here; negative limits are replaced by the defaults 0 and 700.
  EXPECT_EQ(params.getMinInternalMass(), 0.0);
  EXPECT_EQ(params.getMaxInternalMass(), 700.0);
  EXPECT_EQ(params.getUSERField(3), "three");
  // USERID stands in the file with no value and gives 0, while SEG is not there at all and gives
  // -1.
  EXPECT_EQ(params.getUSERID(), 0);
  EXPECT_EQ(params.getSEG(), -1);
  EXPECT_TRUE(params.getERRORTOLERANT());
  EXPECT_EQ(params.getResidueMass('A'), 71.037114);
  // Residue letters are case-sensitive, unlike keys: the line "a=1" gives no mass to 'a'.
  EXPECT_EQ(params.getResidueMass('a'), 0.0);
  // The plain loss comes first, then the master list with its empty item skipped. The peptide loss
  // list has the same text, "1.5,,2", but stops at the empty item.
  EXPECT_EQ(params.getVarModsNeutralLosses(1), (std::vector<double>{10, 1.5, 2}));
  EXPECT_EQ(params.getVarModsPepNeutralLoss(1), (std::vector<double>{1.5}));
  EXPECT_EQ(params.getVarModsNeutralLosses(2), std::vector<double>{});
  EXPECT_EQ(params.getVarModsName(1), "Oxidation (M)");
  EXPECT_EQ(params.getVarModsDelta(1), 15.994915);
  // "bad" has no comma, so neither a name nor a delta is taken from it.
  EXPECT_EQ(params.getVarModsName(2), "");
  EXPECT_EQ(params.getVarModsDelta(2), 0.0);
  EXPECT_EQ(params.getFixedModsName(1), "Carbamidomethyl (C)");
  EXPECT_EQ(params.getFixedModsDelta(1), 57.021464);
  EXPECT_EQ(params.getFixedModsResidues(1), "C");
  // Only the keys that start with an underscore are listed, in key order ignoring case and not in
  // file order, so "_A" comes before "_b".
  EXPECT_EQ(params.getAllUSERParams(), "_A=1\n_b=2\n_errortolerantsearchparent=../data/20240101/F001234.dat\n");
}

TEST(ResultsQueriesParams, WordValues) {
  const struct {
    const char* mass;
    const char* expectedMass;
    const char* decoy;
    int expectedDecoy;
    const char* internals;
    // A limit that is missing or negative takes its default, each on its own: "5" gives 5 and 700.
    double min, max;
  } cases[] = {
      {"AVERAGE", "Average", "On", 1, "10,500", 10, 500},
      {"other", "other", "1", 1, "", 0, 700},
      {"", "", "", -1, "5", 5, 700},
      {"Monoisotopic", "Monoisotopic", "yes", 0, "-1,-1", 0, 700},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    std::string parameters = std::string("MASS=") + c.mass + "\nDECOY=" + c.decoy + "\nINTERNALS=" + c.internals + "\n";
    const std::string path = folder.write("p.dat", results_test::multiPart({{"parameters", parameters},
                                                                            {"header", "queries=0\n"}}));
    pv_parvexresfile file(path.c_str(), 0, nullptr);
    // Known words get one spelling whatever their case; other text passes through unchanged.
    EXPECT_EQ(file.params().getMASS(), c.expectedMass) << c.mass;
    // An empty DECOY gives -1, whereas a word that is not recognised, such as "yes", gives 0.
    EXPECT_EQ(file.params().getDECOY(), c.expectedDecoy) << c.decoy;
    EXPECT_EQ(file.params().getMinInternalMass(), c.min) << c.internals;
    EXPECT_EQ(file.params().getMaxInternalMass(), c.max) << c.internals;
  }
}

// The parent file name is decoded only where the server's "www.pl" stands in the working
// folder; a name part of decimal digits is the job number as it stands.
TEST_F(ResultsQueries, ErrorTolerantParent) {
  EXPECT_EQ(file.params().getErrTolParentFilename(), "../data/20240101/F001234.dat");
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  // The working folder belongs to the whole process. Between here and the change back there is no
  // assertion, since one that failed would leave the later tests in the wrong folder; the decoded
  // name is therefore compared after the return.
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  folder.write("www.pl", "#!/usr/bin/perl\n");
  // The relative name works because the fixture wrote F77.dat into the folder that is now current.
  pv_parvexresfile here("F77.dat", 0, nullptr);
  const std::string decoded = here.params().getErrTolParentFilename();
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(decoded, "../data/20240101/F001234.dat");
}

TEST_F(ResultsQueries, InputQueries) {
  pv_inputquery first(file, 1);
  EXPECT_EQ(first.getStringTitle(true), "a b");
  EXPECT_EQ(first.getStringTitle(false), "a%20b");
  EXPECT_EQ(first.getPepTol(), 0.5);
  EXPECT_EQ(first.getPepTolUnits(), "Da");
  EXPECT_EQ(first.getPepTolString(), "peptol(0.5,Da)");
  EXPECT_EQ(first.getSeq(1), "n-ACD");
  EXPECT_EQ(first.getSeq(21), "");
  EXPECT_EQ(first.getSeq(0), "");
  // A query without INTERNALS gives -1, meaning not stated, instead of the default of 0 that the
  // search parameters give.
  EXPECT_EQ(first.getMinInternalMass(), -1.0);

  pv_inputquery third(file, 3);
  // The empty item and "noColon" are dropped and the numbering closes up, so peak 2 is 200.25 and
  // three peaks remain.
  EXPECT_EQ(third.getNumberOfPeaks(1), 3);
  EXPECT_EQ(third.getPeakMass(1, 2), 200.25);
  EXPECT_EQ(third.getPeakIntensity(1, 3), 30.0);
  // Peaks are numbered from 1; a peak or list number out of range gives 0.0.
  EXPECT_EQ(third.getPeakMass(2, 0), 0.0);
  EXPECT_EQ(third.getPeakMass(4, 1), 0.0);
  EXPECT_EQ(third.getPeakMass(1, 4), 0.0);
  EXPECT_EQ(third.getNumberOfPeaks(3), 0);
  // The sum covers both lists: 10 + 20 + 30 from the first and 5 from the second.
  EXPECT_EQ(third.getTotalIonsIntensity(), 65.0);
  EXPECT_EQ(third.getStringIons1(), "100.5:10,,200.25:20,noColon,300:30");
  // A whole number is written with its bare decimal point, "2.".
  EXPECT_EQ(third.getPepTolString(), "peptol(2.,Da)");
  EXPECT_EQ(third.getMinInternalMass(), 5.0);
  EXPECT_EQ(third.getMaxInternalMass(), -1.0);
  EXPECT_EQ(third.getIT_MODS(true), "Ox,M");
  EXPECT_EQ(third.getStringTitle(true), "100%");
  EXPECT_EQ(third.getScanNumbers(), "7");
  EXPECT_EQ(third.getRetentionTimes(), "1.5");
  const pv_inputquery copy(third);
  EXPECT_EQ(copy.getNumVals(), 4);

  pv_inputquery fourth(file, 4);  // "num_vals" 0: the peak lists stay empty
  EXPECT_EQ(fourth.getNumberOfPeaks(1), 0);
  EXPECT_EQ(fourth.getStringIons1(), "");
  EXPECT_EQ(fourth.getPepTolString(), "");
}

// Decoding is a single pass, so "%2525" becomes "%25" and is not decoded again. An escape cut
// short by the end of the text stays as it is, while two characters that are not hex digits give a
// zero byte.
TEST(ResultsQueriesDecode, PercentEscapes) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"a%20b", "a b"}, {"%41%4a%4A", "AJJ"}, {"%2525", "%25"}, {"50%", "50%"}, {"5%2", "5%2"},
               {"%zz!", "\x00!"}};
  for (const auto& c : cases) {
    // That zero byte would end a string built from a plain C string, so the expected value is made
    // with an explicit length of 2.
    const std::string expected = c.out[0] == '\0' ? std::string("\0!", 2) : std::string(c.out);
    EXPECT_EQ(pv_inputquery::percentDecode(c.in), expected) << c.in;
  }
}
