// The peptide calculator against OpenMS: peptide and fragment masses against MassCalculator,
// specific tryptic digestion against Digestor. Skipped where the OpenMS tools are absent.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../export/tool_runner.h"
#include "calculator_fixture.h"

using namespace calculator_test;
using halvorn::pv_fragment;
using halvorn::pv_peptide;

namespace {

const char* const kMassCalculator = "/usr/bin/MassCalculator";
const char* const kDigestor = "/usr/bin/Digestor";

// MassCalculator's table rows: "sequence" <tab> charge <tab> mass <tab> m/z, by sequence and
// charge. Its other output lines are left aside.
std::map<std::pair<std::string, int>, std::pair<double, double>> massTable(const std::string& output) {
  // Charge is part of the key because one sequence can be listed at several charges.
  std::map<std::pair<std::string, int>, std::pair<double, double>> rows;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    // Data rows start with a quote; the column heading does too, so it is excluded by its first
    // cell. Without that check std::stoi would throw on the heading of the charge column.
    if (line.size() < 2 || line[0] != '"' || line.rfind("\"peptide\"", 0) == 0) continue;
    std::istringstream fields(line);
    std::string sequence, charge, mass, mz;
    if (!std::getline(fields, sequence, '\t') || !std::getline(fields, charge, '\t') ||
        !std::getline(fields, mass, '\t') || !std::getline(fields, mz, '\t')) {
      continue;
    }
    // Drops the surrounding quotes, so the keys are plain sequences that the tests can look up.
    sequence = sequence.substr(1, sequence.size() - 2);
    // An m/z printed as "inf" is stored as 0.0. For charge 0 the tests therefore read the mass,
    // the first of the pair.
    rows[{sequence, std::stoi(charge)}] = {std::stod(mass), mz == "inf" ? 0.0 : std::stod(mz)};
  }
  return rows;
}

// Runs the tool once for all given sequences and charges and returns its raw output for massTable.
// EXPECT is used because ASSERT cannot return from a function with a result; after a failed run
// the output is still returned, and the callers then stop at their own checks on the rows.
std::string massCalculator(const std::vector<std::string>& sequences, const std::vector<std::string>& charges,
                           const std::string& fragmentType, const std::string& folder) {
  std::vector<std::string> args = {kMassCalculator, "-in_seq"};
  args.insert(args.end(), sequences.begin(), sequences.end());
  args.push_back("-charge");
  args.insert(args.end(), charges.begin(), charges.end());
  for (const char* a : {"-format", "table", "-fragment_type"}) args.push_back(a);
  args.push_back(fragmentType);
  const export_test::ToolResult result = export_test::runTool(args, folder + "/masscalculator.log");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  return result.output;
}

pv_aahelper defaultCalculator() {
  pv_aahelper calculator;
  const pv_masses masses;
  calculator.setMasses(&masses);
  return calculator;
}

// Proteins of the twenty common residues that do not begin with M.
std::vector<std::string> generatedProteins(int count) {
  const std::string residues = "ACDEFGHIKLMNPQRSTVWY";
  // The fixed seed repeats the same proteins on each run with a given standard library, so a
  // mismatch can be reproduced.
  std::mt19937 random(34);
  std::uniform_int_distribution<int> length(5, 300);
  std::uniform_int_distribution<std::size_t> pick(0, residues.size() - 1);
  std::vector<std::string> proteins;
  for (int i = 0; i < count; ++i) {
    std::string protein;
    const int n = length(random);
    while (static_cast<int>(protein.size()) < n) {
      const char residue = residues[pick(random)];
      // The calculator splits off an initial methionine as an additional peptide (MKAR gives M,
      // MK, K and AR), so such proteins stay out of this comparison. A rejected draw adds nothing
      // to the protein, and the loop still reaches the full length n.
      if (protein.empty() && residue == 'M') continue;
      protein += residue;
    }
    proteins.push_back(protein);
  }
  // Added after the random ones, so the result holds count + 1 proteins. It has neighbouring K and
  // R, an R before P, and the peptide AK twice.
  proteins.push_back("AKRPGKLLRAKDEK");
  return proteins;
}

// The sequences of a FASTA file; Digestor wraps long ones over several lines.
std::vector<std::string> digestorPeptides(const std::string& fastaOut) {
  std::vector<std::string> peptides;
  std::ifstream in(fastaOut);
  std::string line;
  while (std::getline(in, line)) {
    // std::getline leaves the carriage return of a CRLF line ending in place, and it would
    // otherwise become part of the peptide.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '>') {
      // A header opens an empty entry and the lines after it are appended there, which joins
      // wrapped sequences. Text before the first header has no entry to go to and is dropped.
      peptides.emplace_back();
    } else if (!peptides.empty()) {
      peptides.back() += line;
    }
  }
  return peptides;
}

// What `a` holds more often than `b` (both sorted).
std::vector<std::string> surplus(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::string> out;
  // std::set_difference counts duplicates: with AK twice in a and once in b, one AK comes out.
  // Unsorted input would make the result meaningless.
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += t + " ";
  return out;
}

}  // namespace

TEST(PeptideCalculatorOpenMS, PeptideMassesAgreeWithMassCalculator) {
  if (!export_test::fileExists(kMassCalculator)) GTEST_SKIP() << "OpenMS MassCalculator is not installed (package topp)";
  const std::string folder = export_test::testFolder("calculator_masses");
  const auto rows = massTable(massCalculator({"PEPTIDE"}, {"0", "1", "2"}, "full", folder));
  // This has to be fatal, because rows.at below throws for a charge that is not in the table.
  ASSERT_EQ(rows.size(), 3u);
  const pv_aahelper calculator = defaultCalculator();
  const auto ours = [&](int charge) {
    return calculator.calcPeptideMZ("PEPTIDE", 7, 1, 7, {}, charge, MASS_TYPE_MONO, nullptr);
  };
  // At charge 0 the neutral mass is compared; at charges 1 and 2 it is the m/z column.
  EXPECT_NEAR(ours(0), rows.at({"PEPTIDE", 0}).first, 1e-4);
  EXPECT_NEAR(ours(1), rows.at({"PEPTIDE", 1}).second, 1e-4);
  EXPECT_NEAR(ours(2), rows.at({"PEPTIDE", 2}).second, 1e-4);
  // A literal value ties the result down independently of what the installed tool prints.
  EXPECT_NEAR(ours(0), 799.359970, 1e-4);
}

TEST(PeptideCalculatorOpenMS, FragmentsAgreeWithMassCalculator) {
  if (!export_test::fileExists(kMassCalculator)) GTEST_SKIP() << "OpenMS MassCalculator is not installed (package topp)";
  const std::string folder = export_test::testFolder("calculator_fragments");
  const std::string peptideText = "PEPTIDE";
  const pv_aahelper calculator = defaultCalculator();
  // The nine zeros are one entry per residue of PEPTIDE plus one for each end, meaning no
  // modification anywhere.
  const pv_peptide peptide = calculator.createPeptide(peptideText.c_str(), 7, 1, 7, std::vector<int>(9, 0), {}, 1,
                                                      MASS_TYPE_MONO, nullptr);
  std::vector<std::string> prefixes, suffixes;
  // The length runs from 1 to 6, leaving out the whole peptide, which is not a fragment. For n = 2
  // the prefix is PE and the suffix DE.
  for (std::size_t n = 1; n < peptideText.size(); ++n) {
    prefixes.push_back(peptideText.substr(0, n));
    suffixes.push_back(peptideText.substr(peptideText.size() - n));
  }
  // Pairs the calculator's series number with the tool's name for the same ion type and says which
  // end of the peptide the fragment keeps.
  const struct {
    int series;
    const char* type;
    bool nTerminal;
  } cases[] = {{5, "a-ion", true}, {8, "b-ion", true}, {11, "c-ion", true},
               {12, "x-ion", false}, {13, "y-ion", false}, {16, "z-ion", false}};
  for (const auto& c : cases) {
    const auto rows = massTable(massCalculator(c.nTerminal ? prefixes : suffixes, {"1"}, c.type, folder));
    std::vector<pv_fragment> fragments;
    // The range from 0 to 1e9 is wide enough that no fragment of this peptide is cut off by mass.
    calculator.calcFragments(&peptide, c.series, false, 0.0, 1e9, MASS_TYPE_MONO, &fragments, nullptr);
    // Seven residues have six bonds, and each bond gives one fragment per series.
    ASSERT_EQ(fragments.size(), 6u) << c.type;
    for (const pv_fragment& f : fragments) {
      const std::size_t column = static_cast<std::size_t>(f.getColumn());
      // The column is the number of residues in the fragment, counted from the end it keeps.
      // Column 2 gives PE for the a, b and c series and DE, from substr(5), for x, y and z.
      const std::string part = c.nTerminal ? peptideText.substr(0, column) : peptideText.substr(7 - column);
      ASSERT_EQ(rows.count({part, 1}), 1u) << c.type << " " << part;
      EXPECT_NEAR(f.getMass(), rows.at({part, 1}).second, 1e-4) << f.getLabel() << " " << part;
    }
  }
  std::vector<pv_fragment> b;
  calculator.calcFragments(&peptide, 8, false, 0.0, 1e9, MASS_TYPE_MONO, &b, nullptr);
  // Index 2 is the third b ion, PEP, so this also relies on the fragments coming in order of
  // growing length.
  EXPECT_NEAR(b[2].getMass(), 324.155399, 1e-4);
}

TEST(PeptideCalculatorOpenMS, TrypticDigestionAgreesWithDigestor) {
  if (!export_test::fileExists(kDigestor)) GTEST_SKIP() << "OpenMS Digestor is not installed (package topp)";
  const std::string folder = export_test::testFolder("calculator_digest");
  const std::vector<std::string> proteins = generatedProteins(40);
  std::string fasta;
  for (std::size_t i = 0; i < proteins.size(); ++i) fasta += ">p" + std::to_string(i) + "\n" + proteins[i] + "\n";
  export_test::writeFile(folder + "/proteins.fasta", fasta);
  pv_aahelper calculator;
  const pv_enzyme trypsin = enzymeFrom(trypsinRecord());
  calculator.setEnzyme(&trypsin);
  for (int missed = 0; missed <= 2; ++missed) {
    const std::string out = folder + "/peptides" + std::to_string(missed) + ".fasta";
    // The generated proteins have at most 300 residues, so the length limits 1 and 1000 filter
    // nothing out and the tool reports even single residues.
    const export_test::ToolResult result = export_test::runTool(
        {kDigestor, "-in", folder + "/proteins.fasta", "-out", out, "-enzyme", "Trypsin", "-missed_cleavages",
         std::to_string(missed), "-min_length", "1", "-max_length", "1000"},
        folder + "/digestor.log");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::vector<std::string> theirs = digestorPeptides(out);
    std::vector<std::string> ours;
    for (const std::string& protein : proteins) {
      for (const Peptide& p : digest(calculator, protein, missed)) ours.push_back(p.sequence);
    }
    // The two sides may list peptides in different orders. Sorting makes the comparison one of
    // contents with duplicates, and surplus needs sorted input for the failure message.
    std::sort(theirs.begin(), theirs.end());
    std::sort(ours.begin(), ours.end());
    EXPECT_TRUE(ours == theirs) << "missed cleavages " << missed << "; only ours: " << joined(surplus(ours, theirs))
                                << "; only Digestor's: " << joined(surplus(theirs, ours));
  }
  // Trypsin leaves the R before P uncut, so the pieces are AK, RPGK, LLR, AK and DEK. One missed
  // cleavage adds the four joins of neighbours, nine peptides in total, with AK appearing twice.
  std::vector<std::string> example = sequences(digest(calculator, "AKRPGKLLRAKDEK", 1));
  std::sort(example.begin(), example.end());
  EXPECT_EQ(example, (std::vector<std::string>{"AK", "AK", "AKDEK", "AKRPGK", "DEK", "LLR", "LLRAK", "RPGK",
                                               "RPGKLLR"}));
}
