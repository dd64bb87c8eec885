// Numbers of a results file that are not finite or lie beyond the range of a double ("inf",
// "nan", "1e999") are damaged values: each is reported in the file's error list and never
// becomes a score, a mass or any other value a reader hands on.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "results/pv_inputquery.h"
#include "results/pv_peptidesummary.h"
#include "results/pv_proteinsummary.h"
#include "results/pv_searchparams.h"
#include "summary_fixture.h"

using halvorn::pv_inputquery;
using halvorn::pv_parvexresfile;
using halvorn::pv_peptide;
using halvorn::pv_peptidesummary;
using halvorn::pv_proteinsummary;
using halvorn_test::TempFolder;
using results_test::entry;
using results_test::OpenedFile;
using results_test::Part;
using results_test::peptideLine;

namespace {

const char* const kDamaged[] = {"inf", "-inf", "nan", "1e999", "-1e999", "Infinity"};

Part header(int queries, const std::string& more = "") {
  return {"header", "queries=" + std::to_string(queries) + "\nsequences_after_tax=1000\nversion=2.2.1\n" + more};
}

// True when the file holds an error `code` whose text contains `part`.
bool hasError(const pv_parvexresfile& file, int code, const std::string& part) {
  for (int n = 1; n <= file.getNumberOfErrors(); ++n) {
    if (file.getErrorNumber(n) == code && file.getErrorString(n).find(part) != std::string::npos) return true;
  }
  return false;
}

// One value of the file read through a getter: with a damaged number it gives `expected` and
// records error `code` naming `named`, where the old reading gave the damaged number or a
// silent 0.
struct ValueCase {
  const char* what;
  std::function<std::vector<Part>(const std::string& number)> parts;
  std::function<double(pv_parvexresfile& file)> read;
  double expected;
  int code;
  const char* named;
};

const std::vector<ValueCase> kValueCases = {
    {"observed value", [](const std::string& n) { return std::vector<Part>{header(1), {"summary", "qexp1=" + n + ",2+\n"}}; },
     [](pv_parvexresfile& f) { return f.getObservedMass(1); }, 0.0, 5, "qexp1"},
    {"observed Mr", [](const std::string& n) { return std::vector<Part>{header(1), {"summary", "qmass1=" + n + "\n"}}; },
     [](pv_parvexresfile& f) { return f.getObservedMrValue(1); }, 0.0, 5, "qmass1"},
    {"observed intensity",
     [](const std::string& n) { return std::vector<Part>{header(1), {"summary", "qintensity1=" + n + "\n"}}; },
     [](pv_parvexresfile& f) { return f.getObservedIntensity(1); }, 0.0, 5, "qintensity1"},
    {"residues of the header", [](const std::string& n) { return std::vector<Part>{header(1, "residues=" + n + "\n")}; },
     [](pv_parvexresfile& f) { return f.getNumResidues(); }, 0.0, 5, "residues"},
    {"residue mass", [](const std::string& n) { return std::vector<Part>{header(1), {"masses", "C=" + n + "\n"}}; },
     [](pv_parvexresfile& f) { return f.params().getResidueMass('C'); }, 0.0, 5, "getSectionValueDouble"},
    {"fragment tolerance",
     [](const std::string& n) { return std::vector<Part>{header(1), {"parameters", "ITOL=" + n + "\n"}}; },
     [](pv_parvexresfile& f) { return f.params().getITOL(); }, 0.0, 5, "ITOL"},
    {"variable modification delta",
     [](const std::string& n) { return std::vector<Part>{header(1), {"masses", "delta1=" + n + ",Oxidation (M)\n"}}; },
     [](pv_parvexresfile& f) { return f.params().getVarModsDelta(1); }, 0.0, 5, "delta1"},
    {"fixed modification delta",
     [](const std::string& n) { return std::vector<Part>{header(1), {"masses", "FixedMod1=" + n + ",Carbamidomethyl (C)\n"}}; },
     [](pv_parvexresfile& f) { return f.params().getFixedModsDelta(1); }, 0.0, 5, "FixedMod1"},
    {"fixed modification neutral loss",
     [](const std::string& n) { return std::vector<Part>{header(1), {"masses", "FixedModNeutralLoss1=" + n + "\n"}}; },
     [](pv_parvexresfile& f) { return f.params().getFixedModsNeutralLoss(1); }, 0.0, 5, "FixedModNeutralLoss1"},
    {"variable modification neutral loss",
     [](const std::string& n) { return std::vector<Part>{header(1), {"masses", "NeutralLoss1=" + n + "\n"}}; },
     [](pv_parvexresfile& f) { return f.params().getVarModsNeutralLoss(1); }, 0.0, 5, "NeutralLoss1"},
    {"peptide neutral losses",
     [](const std::string& n) { return std::vector<Part>{header(1), {"masses", "PepNeutralLoss1=18.0," + n + "\n"}}; },
     [](pv_parvexresfile& f) { return f.params().getVarModsPepNeutralLoss(1).at(1); }, 0.0, 5, "PepNeutralLoss1"},
    {"internal fragment masses",
     [](const std::string& n) { return std::vector<Part>{header(1), {"parameters", "INTERNALS=0.0," + n + "\n"}}; },
     [](pv_parvexresfile& f) { return f.params().getMaxInternalMass(); }, 0.0, 5, "INTERNALS"},
    {"query mass range",
     [](const std::string& n) { return std::vector<Part>{header(1), {"query1", "mass_min=" + n + "\n"}}; },
     [](pv_parvexresfile& f) { return pv_inputquery(f, 1).getMassMin(); }, 0.0, 5, "mass_min"},
    {"query tolerance",
     [](const std::string& n) { return std::vector<Part>{header(1), {"query1", "PepTol=" + n + ",Da\n"}}; },
     [](pv_parvexresfile& f) { return pv_inputquery(f, 1).getPepTol(); }, 0.0, 5, "PepTol"},
    {"ion of a query (dropped)",
     [](const std::string& n) {
       return std::vector<Part>{header(1), {"query1", "num_vals=2\nIons1=100.5:" + n + ",200.5:30\n"}};
     },
     [](pv_parvexresfile& f) {
       pv_inputquery query(f, 1);
       return query.getNumberOfPeaks(1) == 1 ? query.getPeakMass(1, 1) : -1.0;
     },
     200.5, 5, "Ions1"},
    {"protein mass",
     [](const std::string& n) {
       return std::vector<Part>{header(1), {"summary", "qexp1=500.5,2+\nnum_hits=1\nh1=P1,50.0\n"},
                                {"proteins", "\"P1\"=" + n + ",\"A protein\"\n"}};
     },
     [](pv_parvexresfile& f) { return pv_proteinsummary(f, 0, 0, 10, nullptr, nullptr).getProteinMass("P1"); }, 0.0, 5,
     "getProteinMass"},
    {"error-tolerant modification delta",
     [](const std::string& n) {
       return std::vector<Part>{header(1), {"summary", "qexp1=500.5,2+\n"},
                                {"peptides", "q1_p1=" + peptideLine("PEPTIDEK", 50, entry("A", 1, 8)) + "\nq1_p1_et_mods=" +
                                                 n + ",0.0,Oxidation\n"}};
     },
     [](pv_parvexresfile& f) { return pv_peptidesummary(f, 0, 0.05, 50, nullptr, 0, 0, nullptr).getErrTolModDelta(1, 1); },
     0.0, 15, ",0.0,Oxidation"},
};

TEST(DamagedNumbers, ValuesReadFromTheFileAreErrorsAndNeverTheNumber) {
  for (const ValueCase& c : kValueCases) {
    for (const char* number : kDamaged) {
      TempFolder folder;
      OpenedFile opened(folder, "F1.dat", c.parts(number));
      const double value = c.read(*opened.file);
      EXPECT_EQ(value, c.expected) << c.what << " " << number;
      EXPECT_TRUE(hasError(*opened.file, c.code, c.named)) << c.what << " " << number;
      // A damaged value of the file is an error of the file (the malformed error-tolerant text
      // is a warning, as a text without its commas is).
      EXPECT_EQ(opened.file->isValid(), c.code == 15) << c.what << " " << number;
    }
    // The same value written as a finite number is no error, also one too small for a double
    // (an underflow reads as 0, as strtod reads it).
    for (const char* number : {"30.5", "1e-400", "-1e-400", "0.00001e-320"}) {
      TempFolder folder;
      OpenedFile opened(folder, "F1.dat", c.parts(number));
      c.read(*opened.file);
      EXPECT_FALSE(hasError(*opened.file, c.code, c.named)) << c.what << " " << number;
    }
  }
}

// A peptide match whose score, calculated Mr or delta is damaged is read as a line with that
// field missing: error 7, no match, and its proteins get no score from it, so they do not
// come first in the summary.
TEST(DamagedNumbers, PeptideMatchWithADamagedNumberIsNoMatch) {
  struct Field {
    const char* label;
    std::function<std::string(const std::string&)> line;
  } fields[] = {
      {"ions score",
       [](const std::string& n) { return "0,800.4000,0.0100,5,PEPTIDEK,10,0000000000," + n + ",0001,0,0;" + entry("A", 1, 8) + "," + entry("B", 2, 9); }},
      {"mr calc",
       [](const std::string& n) { return "0," + n + ",0.0100,5,PEPTIDEK,10,0000000000,60.00,0001,0,0;" + entry("A", 1, 8) + "," + entry("B", 2, 9); }},
      {"delta",
       [](const std::string& n) { return "0,800.4000," + n + ",5,PEPTIDEK,10,0000000000,60.00,0001,0,0;" + entry("A", 1, 8) + "," + entry("B", 2, 9); }},
  };
  for (const auto& field : fields) {
    for (const char* number : kDamaged) {
      TempFolder folder;
      OpenedFile opened(folder, "F1.dat",
                        {header(2), {"summary", results_test::summaryKeys(2)},
                         {"peptides", "q1_p1=" + field.line(number) + "\nq2_p1=" +
                                          peptideLine("LLLLLK", 40, entry("C", 1, 6)) + "\n"}});
      const pv_peptidesummary summary(*opened.file, 0, 0.05, 50, nullptr, 0, 0, nullptr);
      const std::string where = std::string(field.label) + " " + number;
      EXPECT_TRUE(hasError(*opened.file, 7, field.label)) << where;
      EXPECT_FALSE(opened.file->isValid()) << where;
      const pv_peptide match = summary.getPeptide(1, 1);
      EXPECT_FALSE(match.getAnyMatch()) << where;
      EXPECT_TRUE(std::isfinite(match.getIonsScore()) && std::isfinite(match.getMrCalc())) << where;
      EXPECT_EQ(summary.getProtein("A"), nullptr) << where;
      EXPECT_EQ(summary.getProtein("B"), nullptr) << where;
      ASSERT_GE(summary.getNumberOfHits(), 1) << where;
      EXPECT_EQ(summary.getHit(1)->getAccession(), "C") << where;
    }
  }
}

// In the protein summary a damaged hit score is a hit whose score cannot be read (error 9,
// the hit is not listed); a damaged number of a match line is read as missing from there on
// (error 10); a damaged mixture score is error 5 and no mixture.
TEST(DamagedNumbers, ProteinSummaryHitsAndMatchesWithDamagedNumbers) {
  for (const char* number : kDamaged) {
    const std::string n = number;
    TempFolder folder;
    OpenedFile opened(folder, "F1.dat",
                      {header(2), {"summary", results_test::summaryKeys(2) + "num_hits=3\nh1=ACC1," + n +
                                                  "\nh2=ACC2,60.5\nh2_q1=0," + n +
                                                  ",0.01,1,7,5,PEPTIDE,10,000000000,30,1,0001,0,0\n"
                                                  "h2_q2=0,900.5,0.01,1,7,5,PEPTIDER,10,000000000," + n +
                                                  ",1,0001,0,0\nh3=ACC3,40.5\n"},
                       {"mixture", "num_hits=1\nh1_score=" + n + "\nh1_numprot=1\nh1_m1=ACC2\n"}});
    const pv_proteinsummary summary(*opened.file, 0, 0, 10, nullptr, nullptr);
    EXPECT_TRUE(hasError(*opened.file, 9, "score from protein summary for hit:1")) << n;
    EXPECT_EQ(summary.getProtein("ACC1"), nullptr) << n;
    EXPECT_TRUE(hasError(*opened.file, 10, "mrCalc from protein summary for hit:2, query: 1")) << n;
    EXPECT_TRUE(hasError(*opened.file, 10, "ions score from protein summary for hit:2, query: 2")) << n;
    const pv_peptide first = summary.getPeptide(1, 2);
    const pv_peptide second = summary.getPeptide(2, 2);
    EXPECT_EQ(first.getMrCalc(), 0.0) << n;
    EXPECT_EQ(second.getIonsScore(), 0.0) << n;
    EXPECT_EQ(second.getMrCalc(), 900.5) << n;
    EXPECT_TRUE(hasError(*opened.file, 5, "h1_score")) << n;
    EXPECT_EQ(summary.getProtein("Mixture 1"), nullptr) << n;
    ASSERT_EQ(summary.getNumberOfHits(), 2) << n;
    EXPECT_EQ(summary.getHit(1)->getAccession(), "ACC2") << n;
    EXPECT_DOUBLE_EQ(summary.getHit(1)->getScore(), 60.5) << n;
  }
}

}  // namespace

namespace {

// The per-query numbers behind the thresholds are read for all queries at once; a damaged
// one is reported as when it is read alone and counts as 0.
TEST(DamagedNumbers, ThresholdsOfAQueryWithADamagedMatchCountAreThoseOfZero) {
  const auto threshold = [](const std::string& qmatch, bool& reported) {
    TempFolder folder;
    OpenedFile opened(folder, "F1.dat",
                      {header(2), {"summary", results_test::summaryKeys(2) + "qmatch1=" + qmatch + "\nqmatch2=300\n"
                                                  "qplughole1=" + qmatch + "\n"}});
    const pv_peptidesummary summary(*opened.file, 0, 0.05, 50, nullptr, 0, 0, nullptr);
    const int identity = summary.getPeptideIdentityThreshold(1, 20);
    const int homology = summary.getHomologyThreshold(1, 20, 1);
    reported = hasError(*opened.file, 5, "qmatch1") && hasError(*opened.file, 5, "qplughole1");
    return std::make_pair(identity, homology);
  };
  bool reported = false;
  const auto zero = threshold("0", reported);
  EXPECT_FALSE(reported);
  for (const char* number : kDamaged) {
    EXPECT_EQ(threshold(number, reported), zero) << number;
    EXPECT_TRUE(reported) << number;
  }
}

}  // namespace
