// Masses and modifications taken from a Unimod configuration: residue and atom masses,
// heavy-isotope labels, the expansion into mod-file entries and the mod file's import.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "../xmlconf/umod_support.h"
#include "mod_support.h"
#include "core/pv_config_file_errors.h"
#include "chemistry/pv_masses.h"
#include "chemistry/pv_modfile.h"
#include "chemistry/pv_modvector.h"
#include "xml/pv_quant_component.h"
#include "xml/pv_umod_configfile.h"

namespace {

using halvorn::MASS_TYPE_AVE;
using halvorn::MASS_TYPE_MONO;
using halvorn::pv_masses;
using halvorn::pv_modfile;
using halvorn::pv_modification;
using halvorn::pv_modvector;
using halvorn::pv_umod_configfile;
using halvorn_test::TempFolder;
using mod_test::linesOf;
using Lines = std::vector<std::string>;

// The element, amino acid and modification strings are parts of one small Unimod document.
// smallUnimod() joins and parses them, pv_masses takes its masses from the result, and
// pv_modvector expands each modification into records whose lines the tests compare as text. 13C
// is listed as an element of its own so that a label can swap it in for C; 15N is absent, which
// the label test relies on.
const char* const kElements =
    "<umod:elem title=\"H\" full_name=\"Hydrogen\" avge_mass=\"1.00794\" mono_mass=\"1.007825035\"/>"
    "<umod:elem title=\"C\" full_name=\"Carbon\" avge_mass=\"12.0107\" mono_mass=\"12\"/>"
    "<umod:elem title=\"13C\" full_name=\"Carbon 13\" avge_mass=\"13.00335\" mono_mass=\"13.00335483\"/>"
    "<umod:elem title=\"N\" full_name=\"Nitrogen\" avge_mass=\"14.0067\" mono_mass=\"14.003074\"/>"
    "<umod:elem title=\"O\" full_name=\"Oxygen\" avge_mass=\"15.9994\" mono_mass=\"15.99491463\"/>";

// Only A carries an elemental composition, so only A can be recomputed under an isotope label. The
// lower-case title "u" must end up under the letter U. C, T and Y are left out on purpose: tests
// that use them see the built-in masses instead.
const char* const kAminoAcids =
    "<umod:aa title=\"A\" three_letter=\"Ala\" full_name=\"Alanine\" avge_mass=\"71.0779\" mono_mass=\"71.037114\">"
    "<umod:element symbol=\"H\" number=\"5\"/><umod:element symbol=\"C\" number=\"3\"/>"
    "<umod:element symbol=\"N\" number=\"1\"/><umod:element symbol=\"O\" number=\"1\"/></umod:aa>"
    "<umod:aa title=\"S\" three_letter=\"Ser\" full_name=\"Serine\" avge_mass=\"87.0773\" mono_mass=\"87.032028\"/>"
    "<umod:aa title=\"u\" three_letter=\"Sec\" full_name=\"Selenocysteine\" avge_mass=\"150.0379\" mono_mass=\"150.95363\"/>"
    "<umod:aa title=\"N-term\" three_letter=\"N-term\" full_name=\"N-term\" avge_mass=\"1.00794\" mono_mass=\"1.007825\"/>";

// The Phospho sites stand in the order Y, T, S, the reverse of the expected output, so the tests
// show that the expansion orders its entries itself. S and T share spec_group 1 and become one
// entry, while Y has group 2. "-&gt;" is an XML escape, so lookups use the parsed name
// "Gln->pyro-Glu".
const char* const kModifications =
    "<umod:mod title=\"Phospho\" full_name=\"Phosphorylation\">"
    "<umod:specificity hidden=\"0\" site=\"Y\" position=\"Anywhere\" classification=\"Post-translational\" spec_group=\"2\"/>"
    "<umod:specificity hidden=\"0\" site=\"T\" position=\"Anywhere\" classification=\"Post-translational\" spec_group=\"1\">"
    "<umod:NeutralLoss mono_mass=\"97.976896\" avge_mass=\"97.9952\" flag=\"false\"/>"
    "<umod:NeutralLoss mono_mass=\"0\" avge_mass=\"0\" flag=\"true\"/></umod:specificity>"
    "<umod:specificity hidden=\"0\" site=\"S\" position=\"Anywhere\" classification=\"Post-translational\" spec_group=\"1\"/>"
    "<umod:delta avge_mass=\"79.9799\" mono_mass=\"79.966331\"/></umod:mod>"
    "<umod:mod title=\"Gln-&gt;pyro-Glu\" full_name=\"Pyro-glu from Q\">"
    "<umod:specificity hidden=\"0\" site=\"Q\" position=\"Any N-term\" classification=\"Artefact\" spec_group=\"1\">"
    "<umod:PepNeutralLoss mono_mass=\"1.5\" avge_mass=\"1.6\" required=\"true\"/></umod:specificity>"
    "<umod:delta avge_mass=\"-17.0305\" mono_mass=\"-17.026549\"/></umod:mod>"
    "<umod:mod title=\"Acetyl\" full_name=\"Acetylation\">"
    "<umod:specificity hidden=\"1\" site=\"-\" position=\"Protein N-term\" classification=\"Post-translational\" spec_group=\"1\"/>"
    "<umod:specificity hidden=\"1\" site=\"C-term\" position=\"Anywhere\" classification=\"Artefact\" spec_group=\"1\"/>"
    "<umod:delta avge_mass=\"42.0367\" mono_mass=\"42.010565\"/>"
    "<umod:Ignore avge_mass=\"1.0\" mono_mass=\"2.0\"/></umod:mod>"
    "<umod:mod title=\"Met-&gt;Ala\" full_name=\"Met-&gt;Ala substitution\">"
    "<umod:specificity hidden=\"0\" site=\"M\" position=\"Anywhere\" classification=\"AA substitution\" spec_group=\"1\"/>"
    "<umod:delta avge_mass=\"-60.1182\" mono_mass=\"-60.003371\"/></umod:mod>";

// Parses the three strings into a new configuration, returned by value. A parse error is not
// reported here; it stays in the object for isValid() and getLastErrorString().
pv_umod_configfile smallUnimod() {
  pv_umod_configfile unimod;
  unimod.read_buffer(umod_test::document(kElements, kModifications, kAminoAcids, nullptr).c_str());
  return unimod;
}

// Collects the titles in the vector's own order, so comparing the result with a list checks the
// sorting as well as the content.
std::vector<std::string> titlesOf(const pv_modvector& vector) {
  std::vector<std::string> titles;
  for (int i = 0; i < vector.getNumberOfModifications(); ++i) titles.push_back(vector.getModificationByNumber(i)->getTitle());
  return titles;
}

// Checks both sources of a mass: values given in the document win, and whatever the document
// leaves out keeps its built-in value.
TEST(UnimodMasses, OneLetterAminoAcidsAndAtomsComeFromTheConfiguration) {
  const pv_umod_configfile unimod = smallUnimod();
  ASSERT_TRUE(unimod.isValid()) << unimod.getLastErrorString();
  const pv_masses masses(unimod);
  EXPECT_DOUBLE_EQ(masses.getResidueMass(MASS_TYPE_AVE, 'S'), 87.0773);
  // The document titles this amino acid "u", yet the mass is asked for under 'U', so one-letter
  // titles are matched without regard to case.
  EXPECT_DOUBLE_EQ(masses.getFragResidueMass(MASS_TYPE_MONO, 'U'), 150.95363);
  // The document has no amino acid C and no electron, so this value and the electron mass below
  // are the built-in ones.
  EXPECT_DOUBLE_EQ(masses.getResidueMass(MASS_TYPE_MONO, 'C'), 103.009185);
  EXPECT_DOUBLE_EQ(masses.getHydrogenMass(MASS_TYPE_MONO), 1.007825035);
  EXPECT_DOUBLE_EQ(masses.getCarbonMass(MASS_TYPE_AVE), 12.0107);
  EXPECT_DOUBLE_EQ(masses.getElectronMass(), 0.000549);
}

TEST(UnimodMasses, IsotopeLabelsRecomputeResiduesButNotTheLines) {
  const pv_umod_configfile unimod = smallUnimod();
  halvorn::pv_quant_component component;
  halvorn::pv_quant_isotope label;
  label.setOld("C");
  label.setNew("13C");
  component.appendIsotope(&label);
  // The document defines no element 15N, so this replacement cannot be applied. Nitrogen must keep
  // 14.003074, and the valid carbon label must still take effect beside it.
  halvorn::pv_quant_isotope unknown;
  unknown.setOld("N");
  unknown.setNew("15N");
  component.appendIsotope(&unknown);

  pv_masses masses(unimod, component);
  // With a label the mass is summed from the composition rather than read from mono_mass. For A,
  // H5 C3 N O gives 5.039125 + 39.010064 + 14.003074 + 15.994915 = 74.047178, which is 3 *
  // 1.003355 above the unlabelled 71.037114.
  EXPECT_NEAR(masses.getResidueMass(MASS_TYPE_MONO, 'A'), 5 * 1.007825035 + 3 * 13.00335483 + 14.003074 + 15.99491463, 1e-9);
  EXPECT_NEAR(masses.getFragResidueMass(MASS_TYPE_AVE, 'A'), 5 * 1.00794 + 3 * 13.00335 + 14.0067 + 15.9994, 1e-9);
  EXPECT_EQ(masses.getResidueMass(MASS_TYPE_MONO, 'S'), 0.0);  // no composition in this configuration
  EXPECT_DOUBLE_EQ(masses.getCarbonMass(MASS_TYPE_MONO), 13.00335483);
  EXPECT_DOUBLE_EQ(masses.getNitrogenMass(MASS_TYPE_MONO), 14.003074);

  TempFolder folder;
  masses.setFileName(folder.file("masses").c_str());
  ASSERT_TRUE(masses.save_file());
  const std::string saved = TempFolder::read(folder.file("masses"));
  // The label changes only the masses held for calculation. The saved lines still carry the
  // unlabelled values, with A at 71.037114 and carbon at 12.0, although getCarbonMass() above
  // returned 13.00335483.
  EXPECT_NE(saved.find("A: 71.037114, 71.0779\n"), std::string::npos);
  EXPECT_NE(saved.find("CARBON: 12.0, 12.0107\n"), std::string::npos);
}

TEST(UnimodExpansion, GroupsGiveTitlesTypesFlagsAndLines) {
  const pv_umod_configfile unimod = smallUnimod();
  const pv_modvector phospho(*unimod.getModificationByName("Phospho"), unimod);
  // One entry comes from each group, with the site letters sorted inside the title: T and S become
  // "(ST)", and that entry precedes "(Y)".
  ASSERT_EQ(titlesOf(phospho), (std::vector<std::string>{"Phospho (ST)", "Phospho (Y)"}));
  const pv_modification* st = phospho.getModificationByNumber(0);
  EXPECT_EQ(st->getModificationType(), 0);
  // A residue line holds residue mass plus delta, monoisotopic first: for S, 87.032028 + 79.966331
  // = 166.998359 and 87.0773 + 79.9799 = 167.0572. T is not in the document, so its line rests on
  // the built-in mass. The neutral losses keep their document order, with the flag written as 0 or
  // 1.
  EXPECT_EQ(linesOf(*st), (Lines{"Title:Phospho (ST)", "NeutralLoss:97.976896 97.9952 0", "NeutralLoss:0.000000 0.0000 1",
                                 "Residues:S 166.998359 167.0572", "Residues:T 181.014010 181.0838"}));
  EXPECT_EQ(linesOf(*phospho.getModificationByNumber(1)), (Lines{"Title:Phospho (Y)", "Residues:Y 243.029660 243.1532"}));

  const pv_modvector pyro(*unimod.getModificationByName("Gln->pyro-Glu"), unimod);
  ASSERT_EQ(titlesOf(pyro), (std::vector<std::string>{"Gln->pyro-Glu (N-term Q)"}));
  const pv_modification* q = pyro.getModificationByNumber(0);
  // A residue restricted to the peptide N-terminus has type 5, whereas the unrestricted Phospho
  // sites above have type 0.
  EXPECT_EQ(q->getModificationType(), 5);
  EXPECT_TRUE(q->isResidueModified('Q'));
  // For a terminal residue the line holds the delta plus the N-terminal hydrogen, without the
  // residue's own mass: -17.026549 + 1.007825 = -16.018724. A PepNeutralLoss with required="true"
  // is written as ReqPepNeutralLoss.
  EXPECT_EQ(linesOf(*q), (Lines{"Title:Gln->pyro-Glu (N-term Q)", "ReqPepNeutralLoss:1.500000 1.6000",
                                "ResiduesNterm:Q -16.018724 -16.0226"}));

  const pv_modvector acetyl(*unimod.getModificationByName("Acetyl"), unimod);
  // Both specificities have spec_group 1, but their positions differ, so they cannot share an
  // entry. The C-term entry comes first although the document lists it second.
  ASSERT_EQ(titlesOf(acetyl), (std::vector<std::string>{"Acetyl (C-term)", "Acetyl (Protein N-term)"}));
  const pv_modification* protein = acetyl.getModificationByNumber(1);
  EXPECT_EQ(protein->getModificationType(), 3);
  EXPECT_TRUE(protein->isHidden());
  // The value is again the delta plus the terminal hydrogen: 42.010565 + 1.007825 = 43.018390. The
  // document writes the average mass before the monoisotopic one, while the mod-file lines reverse
  // that, hence "2.000000 1.0000" for Ignore.
  EXPECT_EQ(linesOf(*protein), (Lines{"Title:Acetyl (Protein N-term)", "Hidden", "Ignore: 2.000000 1.0000",
                                      "ProteinNterm:43.018390 43.0446"}));
  EXPECT_EQ(acetyl.getModificationByNumber(0)->getModificationType(), 2);

  const pv_modvector substitution(*unimod.getModificationByName("Met->Ala"), unimod);
  // The modification classified "AA substitution" is recognised as a substitution; Phospho,
  // classified "Post-translational", is not.
  EXPECT_TRUE(substitution.getModificationByNumber(0)->isSubstitution());
  EXPECT_FALSE(st->isSubstitution());
}

TEST(UnimodExpansion, GetFromUnimodBuildsTheNamedGroupOnly) {
  const pv_umod_configfile unimod = smallUnimod();
  pv_modification m;
  ASSERT_TRUE(m.getFromUnimod("Phospho (Y)", &unimod));
  EXPECT_EQ(linesOf(m), (Lines{"Title:Phospho (Y)", "Residues:Y 243.029660 243.1532"}));
  // The title must match exactly: wrong letter case, site letters in another order, a site the
  // modification lacks, an unknown modification and an empty name all fail.
  const char* const misses[] = {"phospho (y)", "Phospho (TS)", "Phospho (K)", "Nothing (Y)", ""};
  for (const char* name : misses) {
    EXPECT_FALSE(m.getFromUnimod(name, &unimod)) << name;
    // The record still held Phospho (Y) from the successful call, so a failed lookup has to empty
    // it rather than leave the earlier content behind.
    EXPECT_EQ(m.getNumberOfProperties(), 0) << name;
  }
}


// C-terminal modifications of every type: Unimod's masses of H and O give a C-terminal group
// 5 uDa away from the mod file's default masses.
const char* const kCTerminalModifications =
    "<umod:mod title=\"Amidated\" full_name=\"Amidation\">"
    "<umod:specificity hidden=\"0\" site=\"C-term\" position=\"Any C-term\" classification=\"Artefact\" spec_group=\"1\"/>"
    "<umod:specificity hidden=\"1\" site=\"-\" position=\"Protein C-term\" classification=\"Post-translational\" spec_group=\"2\"/>"
    "<umod:delta avge_mass=\"-0.9848\" mono_mass=\"-0.984016\"/></umod:mod>"
    "<umod:mod title=\"Methyl\" full_name=\"Methylation\">"
    "<umod:specificity hidden=\"1\" site=\"S\" position=\"Any C-term\" classification=\"Post-translational\" spec_group=\"1\"/>"
    "<umod:specificity hidden=\"1\" site=\"A\" position=\"Protein C-term\" classification=\"Post-translational\" spec_group=\"2\"/>"
    "<umod:delta avge_mass=\"14.0266\" mono_mass=\"14.01565\"/></umod:mod>";

// Appends every record of every modification of `unimod` to a mod file of the default masses:
// the titles of the records refused and the warnings recorded.
std::pair<std::vector<std::string>, std::vector<std::string>> appendAll(const pv_umod_configfile& unimod, pv_modfile& file) {
  std::vector<std::string> refused;
  // Each modification is expanded with the configuration's masses, while the file keeps its own,
  // so every append is a record crossing from one mass table to another.
  for (int i = 0; i < unimod.getNumberOfModifications(); ++i) {
    const pv_modvector records(*unimod.getModificationByNumber(i), unimod);
    for (int k = 0; k < records.getNumberOfModifications(); ++k) {
      const pv_modification* record = records.getModificationByNumber(k);
      if (file.getModificationByName(record->getTitle().c_str()) != nullptr) continue;  // a title twice
      if (!file.appendModification(record)) refused.push_back(record->getTitle());
    }
  }
  std::vector<std::string> warnings;
  // Errors are numbered from 1 up to and including the count, unlike the modifications, which
  // start at 0.
  for (int i = 1; i <= file.getErrorHandler()->getNumberOfErrors(); ++i)
    warnings.push_back(file.getErrorHandler()->getErrorString(i));
  return {refused, warnings};
}

// A record from Unimod is taken by a mod file of other masses, with the masses its lines state
// and the delta a read of them gives; a save reads back as held.
TEST(UnimodIntoModFile, CTerminalRecordsAreTakenAsTheirLinesReadBack) {
  pv_umod_configfile unimod;
  unimod.read_buffer(umod_test::document(kElements, kCTerminalModifications, kAminoAcids, nullptr).c_str());
  ASSERT_TRUE(unimod.isValid()) << unimod.getLastErrorString();
  pv_modfile file;
  const auto result = appendAll(unimod, file);
  EXPECT_EQ(result.first, std::vector<std::string>{});
  EXPECT_EQ(result.second, std::vector<std::string>{});
  // Two modifications with two specificity groups each give four records.
  ASSERT_EQ(file.getNumberOfModifications(), 4);
  const pv_modification* amidated = file.getModificationByName("Amidated (C-term)");
  ASSERT_NE(amidated, nullptr);
  // The configuration gives H + O = 17.002739665, and adding the delta -0.984016 makes
  // 16.018723665. The record holds 16.018724, the value rounded to the six decimals of its line.
  EXPECT_DOUBLE_EQ(amidated->getCTerminusMass(MASS_TYPE_MONO), 16.018724);
  // The delta is taken against the file's own C-terminal mass, so it differs slightly from
  // Unimod's -0.984016. Keeping the original delta would make the record change on a save and
  // reload.
  EXPECT_DOUBLE_EQ(amidated->getDelta(MASS_TYPE_MONO), 16.018724 - file.getMassFile()->getCterminalMass(MASS_TYPE_MONO));
  EXPECT_TRUE(amidated->readsBack());

  TempFolder folder;
  file.setFileName(folder.file("mod_file").c_str());
  file.sortModifications();
  ASSERT_TRUE(file.save_file()) << file.getLastErrorString();
  const pv_modfile again(folder.file("mod_file").c_str(), nullptr, false, nullptr);
  ASSERT_TRUE(again.isValid()) << again.getLastErrorString();
  ASSERT_EQ(again.getNumberOfModifications(), 4);
  // Records are paired by position, so the saved and the reread file must hold them in the same
  // order.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(linesOf(*again.getModificationByNumber(i)), linesOf(*file.getModificationByNumber(i)));
    // Exact equality is intended: the held delta already comes from the rounded line values, so
    // reading the same text must yield the same double.
    EXPECT_EQ(again.getModificationByNumber(i)->getDelta(MASS_TYPE_MONO), file.getModificationByNumber(i)->getDelta(MASS_TYPE_MONO));
  }

  // A record that is refused says why.
  pv_modification twice(*amidated);
  // The copy has a title the file already holds. The refusal must set the error code and name the
  // record in its message.
  EXPECT_FALSE(file.appendModification(&twice));
  EXPECT_EQ(file.getLastError(), halvorn::PV_WARN_MOD_NOT_TAKEN);
  EXPECT_NE(file.getLastErrorString().find("Amidated (C-term)"), std::string::npos);
}

// Bit 1 selects visible entries that are not substitutions, bit 2 hidden entries and bit 4
// substitutions. Met->Ala is visible in the document, yet bit 1 alone does not bring it in.
TEST(UnimodExpansion, ModFileImportKeepsEntriesByFlags) {
  const pv_umod_configfile unimod = smallUnimod();
  struct FlagCase {
    unsigned flags;
    std::vector<std::string> titles;
  };
  const FlagCase cases[] = {
      {1, {"Gln->pyro-Glu (N-term Q)", "Phospho (ST)", "Phospho (Y)"}},
      {2, {"Acetyl (C-term)", "Acetyl (Protein N-term)"}},
      {4, {"Met->Ala (M)"}},
      {~0u, {"Acetyl (C-term)", "Acetyl (Protein N-term)", "Gln->pyro-Glu (N-term Q)", "Met->Ala (M)", "Phospho (ST)",
             "Phospho (Y)"}},
  };
  for (const FlagCase& c : cases) {
    const pv_modfile file(unimod, c.flags);
    std::vector<std::string> titles;
    for (int i = 0; i < file.getNumberOfModifications(); ++i) titles.push_back(file.getModificationByNumber(i)->getTitle());
    EXPECT_EQ(titles, c.titles) << c.flags;
    // The imported file's mass table is built from the configuration as well, whatever the flags
    // select.
    EXPECT_DOUBLE_EQ(file.getMassFile()->getHydrogenMass(MASS_TYPE_MONO), 1.007825035);
  }
}

// The real Unimod file of openms-common, with expected values read from it by xmllint.
class PublicUnimod : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from SetUp and keeps the test body from running, as does a failed ASSERT
  // here, so the tests may dereference unimod_ without checking it.
  void SetUp() override {
    if (!std::filesystem::exists(umod_test::kPublicFile)) GTEST_SKIP() << "the public Unimod file (openms-common) is not installed";
    if (!xmlconf_test::haveXmllint()) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    unimod_ = std::make_unique<pv_umod_configfile>(umod_test::kPublicFile, umod_test::copySchema(folder_).c_str(), nullptr);
    ASSERT_TRUE(unimod_->isValid()) << unimod_->getLastErrorString();
  }

  // Runs xmllint on the same public file, which gives expected values independent of the parser
  // under test. --nonet keeps it off the network. A failed run is recorded, but its output is
  // still returned.
  std::string xpath(const std::string& expression) {
    const export_test::ToolResult result = export_test::runTool(
        {xmlconf_test::kXmllint, "--nonet", "--xpath", expression, umod_test::kPublicFile}, folder_.file("xpath.log"));
    EXPECT_EQ(result.exitCode, 0) << expression << ": " << result.output;
    return result.output;
  }

  // The monoisotopic residue mass of every amino acid, by title.
  std::map<std::string, double> aminoAcidMonoMasses() {
    // The elements are namespaced, so they are matched by local-name(); a plain "aa" would select
    // nothing. The attributes have no prefix and can be matched by name().
    const std::string listed = xpath("//*[local-name()='aa']/@*[name()='title' or name()='mono_mass']");
    // The pattern relies on title being printed before mono_mass for each amino acid. In the
    // opposite order it would join one acid's title to the next acid's mass.
    const std::regex pair("title=\"([^\"]*)\"\\s+mono_mass=\"([^\"]*)\"");
    std::map<std::string, double> masses;
    // The iterator refers to both the text and the regex, so both are named locals that outlive
    // the loop.
    for (std::sregex_iterator it(listed.begin(), listed.end(), pair), end; it != end; ++it) {
      masses[(*it)[1].str()] = std::stod((*it)[2].str());
    }
    return masses;
  }

  // Members are destroyed in reverse order, so the configuration goes before the folder its schema
  // was copied into.
  TempFolder folder_;
  std::unique_ptr<pv_umod_configfile> unimod_;
};

TEST_F(PublicUnimod, MassesEqualTheDefaultsForTheStandardResidues) {
  const pv_masses fromFile(*unimod_);
  const pv_masses defaults;
  std::map<std::string, double> expected = aminoAcidMonoMasses();
  for (char letter : std::string("ACDEFGHIKLMNPQRSTVWY")) {
    // operator[] adds 0 for a letter missing from the xmllint list, so a missing amino acid shows
    // up as a mismatch instead of a crash.
    EXPECT_DOUBLE_EQ(fromFile.getResidueMass(MASS_TYPE_MONO, letter), expected[std::string(1, letter)]) << letter;
    EXPECT_DOUBLE_EQ(fromFile.getResidueMass(MASS_TYPE_MONO, letter), defaults.getResidueMass(MASS_TYPE_MONO, letter)) << letter;
    EXPECT_DOUBLE_EQ(fromFile.getResidueMass(MASS_TYPE_AVE, letter), defaults.getResidueMass(MASS_TYPE_AVE, letter)) << letter;
  }
  EXPECT_DOUBLE_EQ(fromFile.getResidueMass(MASS_TYPE_MONO, 'U'), 150.953633);
  EXPECT_DOUBLE_EQ(fromFile.getResidueMass(MASS_TYPE_MONO, 'U'), expected["U"]);
  for (char letter : std::string("BJOXZ")) {
    EXPECT_DOUBLE_EQ(fromFile.getResidueMass(MASS_TYPE_AVE, letter), defaults.getResidueMass(MASS_TYPE_AVE, letter)) << letter;
  }
}

TEST_F(PublicUnimod, PhosphoExpandsIntoEightEntriesAndTheImportFollowsTheFlags) {
  const std::string phosphoSpecificities =
      xpath("count(//*[local-name()='mod'][@title='Phospho']/*[local-name()='specificity'])");
  // This is only a lower bound: the count is of single sites, and S and T share one of the eight
  // entries checked next.
  ASSERT_GE(std::stoi(phosphoSpecificities), 8);
  const pv_modvector phospho(*unimod_->getModificationByName("Phospho"), *unimod_);
  ASSERT_EQ(phospho.getNumberOfModifications(), 8);
  std::vector<std::string> visible;
  for (int i = 0; i < phospho.getNumberOfModifications(); ++i) {
    if (!phospho.getModificationByNumber(i)->isHidden()) visible.push_back(phospho.getModificationByNumber(i)->getTitle());
  }
  EXPECT_EQ(visible, (std::vector<std::string>{"Phospho (ST)", "Phospho (Y)"}));
  pv_modification st;
  ASSERT_TRUE(st.getFromUnimod("Phospho (ST)", unimod_.get()));
  // Both losses carry flag 0 here, whereas the small document above sets the second one to 1.
  EXPECT_EQ(linesOf(st), (Lines{"Title:Phospho (ST)", "NeutralLoss:97.976896 97.9952 0", "NeutralLoss:0.000000 0.0000 0",
                                "Residues:S 166.998359 167.0572", "Residues:T 181.014010 181.0838"}));

  const pv_modfile visibleOnly(*unimod_, 1);
  EXPECT_NE(visibleOnly.getModificationByName("Phospho (ST)"), nullptr);
  EXPECT_NE(visibleOnly.getModificationByName("Carbamidomethyl (C)"), nullptr);
  // Only the ST and Y entries of Phospho are visible, so flag 1 must leave this one out. Met->Ala
  // stays out as a substitution until bit 4 is added below.
  EXPECT_EQ(visibleOnly.getModificationByName("Phospho (E)"), nullptr);
  EXPECT_EQ(visibleOnly.getModificationByName("Met->Ala (M)"), nullptr);
  const pv_modfile withSubstitutions(*unimod_, 1 | 4);
  EXPECT_NE(withSubstitutions.getModificationByName("Met->Ala (M)"), nullptr);
}

// The public file holds two modifications of one title: the import keeps one of each title,
// so the mod file it saves reads back valid and whole.
TEST_F(PublicUnimod, TheImportSavesAModFileThatReadsBackValid) {
  pv_modfile imported(*unimod_, ~0u);
  EXPECT_TRUE(imported.isValid()) << imported.getLastErrorString();
  // Dropping a repeated title is recorded as a warning, and a warning leaves the file valid.
  EXPECT_EQ(imported.getLastError(), halvorn::PV_WARN_UNIMOD_TITLE_TWICE);
  imported.setFileName(folder_.file("mod_file").c_str());
  ASSERT_TRUE(imported.save_file()) << imported.getLastErrorString();
  const pv_modfile readBack(folder_.file("mod_file").c_str(), nullptr, false, nullptr);
  EXPECT_TRUE(readBack.isValid()) << readBack.getLastErrorString();
  // Equal counts show that the reread dropped nothing; a title saved twice could not pass
  // unnoticed.
  EXPECT_EQ(readBack.getNumberOfModifications(), imported.getNumberOfModifications());
}

}  // namespace

// Every record of the public Unimod file is taken by a mod file of the default masses.
TEST_F(PublicUnimod, EveryRecordIsTakenByAModFileOfTheDefaultMasses) {
  pv_modfile file;
  const auto result = appendAll(*unimod_, file);
  EXPECT_EQ(result.first, std::vector<std::string>{});
  EXPECT_EQ(result.second, std::vector<std::string>{});
  // Both lists above would also be empty if nothing had been appended, so the count shows that the
  // records really went in.
  EXPECT_GT(file.getNumberOfModifications(), 2000);
}
