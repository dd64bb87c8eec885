// The masses file: defaults, reading, saving, remote fetching and caller-owned storage.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../parser/temp_folder.h"
#include "../peers/peer_process.h"
#include "mod_support.h"
#include "chemistry/pv_masses.h"

namespace {

using halvorn::MASS_TYPE_AVE;
using halvorn::MASS_TYPE_MONO;
using halvorn::pv_masses;
using halvorn_test::TempFolder;
using mod_test::codesOf;

// Checks pv_masses by writing small masses files into a TempFolder, reading them, and comparing
// error codes, masses and the bytes that save_file writes. The text below is what an object
// holding the defaults must save, and defaultLinesWithout takes from it the lines a save has to
// append to a partial file. A local read gets a path and null settings; a fetch gets a base URL
// and connection settings and is answered by a PeerProcess. Codes are mostly compared as a whole
// list, so an unexpected extra error fails a test as well.
const char* const kDefaultLines =
    "A: 71.037114, 71.0779\nB: 114.53494, 114.595\nC: 103.009185, 103.1429\nD: 115.026943, 115.0874\n"
    "E: 129.042593, 129.114\nF: 147.068414, 147.1739\nG: 57.021464, 57.0513\nH: 137.058912, 137.1393\n"
    "I: 113.084064, 113.1576\nJ: 0.0, 0.0\nK: 128.094963, 128.1723\nL: 113.084064, 113.1576\n"
    "M: 131.040485, 131.1961\nN: 114.042927, 114.1026\nO: 0.0, 0.0\nP: 97.052764, 97.1152\n"
    "Q: 128.058578, 128.1292\nR: 156.101111, 156.1857\nS: 87.032028, 87.0773\nT: 101.047679, 101.1039\n"
    "U: 150.95363, 150.0379\nV: 99.068414, 99.1311\nW: 186.079313, 186.2099\nX: 111.0, 111.0\n"
    "Y: 163.063329, 163.1733\nZ: 128.55059, 128.6216\n"
    "HYDROGEN: 1.007825, 1.00794\nCARBON: 12.0, 12.011\nNITROGEN: 14.00307, 14.0067\n"
    "OXYGEN: 15.99491, 15.9994\nELECTRON: 0.000549, 0.000549\n";

// The default lines without the given line names, in order.
std::string defaultLinesWithout(const std::vector<std::string>& names) {
  std::istringstream in(kDefaultLines);
  std::string line, kept;
  while (std::getline(in, line)) {
    bool drop = false;
    // The colon belongs to the prefix, so "C" drops "C: 103.009185, ..." but keeps "CARBON: ...".
    // rfind from position 0 can match only at the start of the line.
    for (const std::string& name : names) drop = drop || line.rfind(name + ":", 0) == 0;
    if (!drop) kept += line + "\n";
  }
  return kept;
}

// Thirty-one lines are 26 letters, four atoms and the electron. The terminal masses are not saved
// but follow from the atoms: the N-terminus is hydrogen, the C-terminus oxygen plus hydrogen,
// 15.99491 + 1.007825 = 17.002735.
TEST(MassesFile, DefaultObjectSavesThirtyOneLinesAndTerminalMasses) {
  TempFolder folder;
  pv_masses masses;
  EXPECT_EQ(masses.getFileName(), "../config/masses");
  EXPECT_DOUBLE_EQ(masses.getNterminalMass(MASS_TYPE_MONO), 1.007825);
  EXPECT_DOUBLE_EQ(masses.getNterminalMass(MASS_TYPE_AVE), 1.00794);
  EXPECT_DOUBLE_EQ(masses.getCterminalMass(MASS_TYPE_MONO), 17.002735);
  EXPECT_DOUBLE_EQ(masses.getCterminalMass(MASS_TYPE_AVE), 17.00734);
  // The default name is a relative path outside the temporary folder, so the name has to change
  // before the save.
  masses.setFileName(folder.file("masses").c_str());
  ASSERT_TRUE(masses.save_file());
  EXPECT_EQ(TempFolder::read(folder.file("masses")), kDefaultLines);
}

// One file text with the full list of codes its read must give and the masses held afterwards. A
// refused line leaves the default, so the expected masses are then the default ones.
struct ReadCase {
  const char* text;
  std::vector<int> codes;
  char letter;  // checked residue, or '\0' for the electron
  double mono;
  double average;
};

TEST(MassesFile, LinesAreReadAsTheirRulesSay) {
  // An electron mass of 0.00549 is taken as 0.000549, while 0.0006 is kept. One value alone gives
  // 768; a value above 300 or a nan gives 769, and 300 itself passes. Runs of commas separate
  // values like one. "C : 1, 2" ends the read, so the D line after it has no effect and D stays
  // 115.026943.
  const ReadCase cases[] = {
      {"ELECTRON: 0.00549, 0.00549\n", {}, '\0', 0.000549, 0.000549},
      {"ELECTRON: 0.0006\n", {768}, '\0', 0.000549, 0.000549},
      {"ELECTRON: 0.0006 0.0006\n", {}, '\0', 0.0006, 0.0006},
      {"C: 160.03\n", {768}, 'C', 103.009185, 103.1429},
      {"C: 400, 400\n", {769}, 'C', 103.009185, 103.1429},
      {"C: 300 300\n", {}, 'C', 300.0, 300.0},
      {"C: nan, 1\n", {769}, 'C', 103.009185, 103.1429},
      {"c:,,150.5,,,150.6\nD: abc, 1\n", {768}, 'C', 150.5, 150.6},
      {"carbon: 13.003355, 13.0034\n", {}, '\0', 0.000549, 0.000549},
      {"C : 1, 2\nD: 5, 6\n", {768}, 'D', 115.026943, 115.0874},
      {"<BODY><H1>Parvex search status page</H1>\n", {2307}, 'C', 103.009185, 103.1429},
  };
  for (const ReadCase& c : cases) {
    TempFolder folder;
    pv_masses masses(folder.write("masses", c.text).c_str(), nullptr);
    EXPECT_EQ(codesOf(masses), c.codes) << c.text;
    // The electron has a single mass, so both expected columns are compared with the same getter
    // when the letter is '\0'.
    const double mono = c.letter == '\0' ? masses.getElectronMass() : masses.getResidueMass(MASS_TYPE_MONO, c.letter);
    const double average = c.letter == '\0' ? masses.getElectronMass() : masses.getResidueMass(MASS_TYPE_AVE, c.letter);
    EXPECT_DOUBLE_EQ(mono, c.mono) << c.text;
    EXPECT_DOUBLE_EQ(average, c.average) << c.text;
    // With no modification set there is no neutral loss to take off, so fragment and residue mass
    // must agree.
    EXPECT_DOUBLE_EQ(masses.getFragResidueMass(MASS_TYPE_MONO, 'C'), masses.getResidueMass(MASS_TYPE_MONO, 'C'));
  }
  TempFolder folder;
  pv_masses outOfRange(folder.write("masses", "C: 400, 400\n").c_str(), nullptr);
  EXPECT_NE(outOfRange.getLastErrorString().find("minimum allowed is 0.00, maximum 300.00"), std::string::npos);
  // The table's carbon case can only show that the electron is untouched; the atom's own mass is
  // checked here.
  pv_masses atom(folder.write("masses", "carbon: 13.003355, 13.0034\n").c_str(), nullptr);
  EXPECT_DOUBLE_EQ(atom.getCarbonMass(MASS_TYPE_MONO), 13.003355);
}

TEST(MassesFile, ReadAndSaveKeepsCommentsOrderAndCaseAndAppendsMissingLines) {
  TempFolder folder;
  const std::string text =
      "# Masses of the search server\n"
      "\n"
      "c: 160.030600, 160.1900\n"
      "HYDROGEN: 1.007825, 1.00794\n"
      "ELECTRON: 0.00549, 0.00549\n";
  const std::string path = folder.write("masses", text);
  pv_masses masses(path.c_str(), nullptr);
  ASSERT_EQ(codesOf(masses), std::vector<int>{});
  EXPECT_DOUBLE_EQ(masses.getResidueMass(MASS_TYPE_MONO, 'c'), 160.0306);
  ASSERT_TRUE(masses.save_file());
  // Lines that were read keep their place and letter case, but numbers are written anew:
  // 160.030600 becomes 160.0306 and 160.1900 becomes 160.19. The lines the file lacked follow in
  // default order.
  EXPECT_EQ(TempFolder::read(path),
            "# Masses of the search server\n\nc: 160.0306, 160.19\nHYDROGEN: 1.007825, 1.00794\n"
            "ELECTRON: 0.000549, 0.000549\n" +
                defaultLinesWithout({"C", "HYDROGEN", "ELECTRON"}));
}

TEST(MassesFile, ReadThatStoppedEarlyRefusesToSaveOverTheFile) {
  TempFolder folder;
  // The space before the colon in the second line ends the read. Saving then would lose the
  // comment and the D line, which were never taken in.
  const std::string text = "A: 71.037114, 71.0779\nC : 1, 2\n# the rest of the file\nD: 5, 6\n";
  const std::string path = folder.write("masses", text);
  pv_masses masses(path.c_str(), nullptr);
  EXPECT_FALSE(masses.isValid());
  EXPECT_FALSE(masses.save_file());
  EXPECT_FALSE(masses.isValid());
  // Only the first code is compared, so the check holds whether or not the refused save adds an
  // error of its own.
  EXPECT_EQ(codesOf(masses).front(), 768);
  EXPECT_EQ(TempFolder::read(path), text);

  // Resetting to the defaults lifts the refusal. The save then replaces the whole file, comments
  // included.
  masses.defaultValues();
  EXPECT_TRUE(masses.save_file());
  EXPECT_EQ(TempFolder::read(path), kDefaultLines);
}

TEST(MassesFile, OverLongLineEndsTheReadAndRefusesTheSave) {
  TempFolder folder;
  // The first line has 402 characters. Being a comment does not exempt it from the length limit.
  const std::string text = "# " + std::string(400, 'x') + "\nC: 1, 2\n";
  const std::string path = folder.write("masses", text);
  pv_masses masses(path.c_str(), nullptr);
  EXPECT_EQ(codesOf(masses), std::vector<int>{265});
  EXPECT_FALSE(masses.save_file());
  EXPECT_EQ(TempFolder::read(path), text);
}

TEST(MassesFile, CallerStorageReceivesTheDefaultsAndTheSetters) {
  // The letter arrays are indexed by letter minus 'A'; the atom pairs hold the monoisotopic mass
  // at 0 and the average at 1. They are declared before the object that points to them, so they
  // outlive it.
  double mono[26] = {}, average[26] = {}, hydrogen[2] = {}, carbon[2] = {}, electron = 0.0;
  pv_masses masses;
  masses.setStorage(mono, average, hydrogen, carbon, nullptr, nullptr, &electron);
  EXPECT_DOUBLE_EQ(mono['C' - 'A'], 103.009185);
  EXPECT_DOUBLE_EQ(average['U' - 'A'], 150.0379);
  EXPECT_DOUBLE_EQ(carbon[1], 12.011);
  EXPECT_DOUBLE_EQ(electron, 0.000549);
  // A write by the caller shows in the getter, so the object reads this storage directly and keeps
  // no second copy.
  mono['W' - 'A'] = 200.0;
  EXPECT_DOUBLE_EQ(masses.getResidueMass(MASS_TYPE_MONO, 'w'), 200.0);
  masses.setResidueMasses('k', 130.0, 130.5);
  EXPECT_DOUBLE_EQ(average['K' - 'A'], 130.5);
  masses.setHydrogenMass(1.5, 1.6);
  EXPECT_DOUBLE_EQ(hydrogen[0], 1.5);
  // A character that is no letter gives 0.0 instead of indexing outside the 26 entries.
  EXPECT_DOUBLE_EQ(masses.getResidueMass(MASS_TYPE_MONO, '1'), 0.0);

  // A copy owns its storage; assignment writes through the target's.
  pv_masses copy(masses);
  copy.setResidueMasses('K', 1.0, 1.0);
  EXPECT_DOUBLE_EQ(mono['K' - 'A'], 130.0);
  pv_masses other;
  other.setResidueMasses('K', 2.0, 2.0);
  // Assignment copies values, not pointers: the caller's K goes from 130.0 to 2.0 and the storage
  // stays attached.
  masses = other;
  EXPECT_DOUBLE_EQ(mono['K' - 'A'], 2.0);
}

TEST(MassesFile, ResidueAndTerminalModificationsShiftTheMasses) {
  pv_masses masses;
  // The first pair is the shift, the second the neutral loss, and the residue letter may be lower
  // case. Only the fragment mass loses the second pair: 131.040485 + 15.994915 - 63.998285 =
  // 83.037115.
  masses.setResidueModification(15.994915, 15.9994, 63.998285, 64.1069, "m1");
  EXPECT_TRUE(masses.isResidueModified('M'));
  EXPECT_DOUBLE_EQ(masses.getResidueMass(MASS_TYPE_MONO, 'M'), 131.040485 + 15.994915);
  EXPECT_DOUBLE_EQ(masses.getFragResidueMass(MASS_TYPE_MONO, 'M'), 131.040485 + 15.994915 - 63.998285);
  // A terminal modification gives the mass of the new end group, not a shift. The delta is what
  // remains after the hydrogen it replaces: 43.018389 - 1.007825 = 42.010564.
  masses.setNtermModification(43.018389, 43.0456, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(masses.getNtermDelta(MASS_TYPE_MONO), 43.018389 - 1.007825);
  EXPECT_DOUBLE_EQ(masses.getNterminalMass(MASS_TYPE_AVE), 43.0456);
  masses.setCtermModification(16.018724, 16.0226, 1.0, 2.0);
  // The terminal neutral loss is kept apart: the mass stays 16.018724 although a loss of 1.0 was
  // set.
  EXPECT_DOUBLE_EQ(masses.getCterminalMass(MASS_TYPE_MONO), 16.018724);
  EXPECT_DOUBLE_EQ(masses.getCtermNeutralLoss(MASS_TYPE_AVE), 2.0);
}

TEST(MassesFile, FetchedFileEqualsTheLocalOneAndStatusPageIsRefused) {
  TempFolder folder;
  const std::string path = folder.write("masses", "# served masses\nC: 160.030649, 160.1942\n");
  halvorn_test::PeerProcess peer("parvex_dat_peer.py", folder.path(), {"--file", path});
  ASSERT_NE(peer.port(), 0);
  halvorn::pv_connection_settings settings;
  settings.setProxyServerType(halvorn::pv_connection_settings::PROXY_TYPE_NO_PROXY);
  pv_masses remote((peer.baseUrl() + "/cgi/").c_str(), &settings);
  pv_masses local(path.c_str(), nullptr);
  EXPECT_EQ(codesOf(remote), std::vector<int>{});
  // The base URL ends at "/cgi/"; the script name and query in the log were added by pv_masses.
  EXPECT_NE(peer.log().find("get_params.pl?Show=PV_MASSES"), std::string::npos);
  EXPECT_DOUBLE_EQ(remote.getResidueMass(MASS_TYPE_MONO, 'C'), 160.030649);
  // Both objects save under new names, so the comparison covers the comment line as well as the
  // masses.
  remote.setFileName(folder.file("from server").c_str());
  local.setFileName(folder.file("from disk").c_str());
  ASSERT_TRUE(remote.save_file());
  ASSERT_TRUE(local.save_file());
  EXPECT_EQ(TempFolder::read(folder.file("from server")), TempFolder::read(folder.file("from disk")));

  pv_masses status((peer.baseUrl() + "/status/cgi/").c_str(), &settings);
  EXPECT_EQ(codesOf(status), std::vector<int>{2307});
  EXPECT_DOUBLE_EQ(status.getResidueMass(MASS_TYPE_MONO, 'C'), 103.009185);
}

}  // namespace
