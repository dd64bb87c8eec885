// Hostile enzymes, fragmentation-rules, masses and mod files: a file that was not read whole
// is never saved over, a refused save names its cause, and numbers that are not finite or too
// long are the file's own errors. One table of files per kind.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../parser/temp_folder.h"
#include "../xmlconf/umod_support.h"
#include "mod_support.h"
#include "core/pv_config_file_errors.h"
#include "chemistry/pv_enzymefile.h"
#include "chemistry/pv_fragrulesfile.h"
#include "chemistry/pv_masses.h"
#include "chemistry/pv_modfile.h"
#include "xml/pv_umod_configfile.h"

namespace {

using halvorn::PV_ERR_LINE_TOO_LONG;
using halvorn::PV_ERR_NUL_BYTE;
using halvorn::PV_ERR_SAVE_NOT_READ_WHOLE;
using halvorn::pv_enzymefile;
using halvorn::pv_errors;
using halvorn::pv_fragrulesfile;
using halvorn::pv_masses;
using halvorn::pv_modfile;
using halvorn_test::TempFolder;
using mod_test::codesOf;
using xmlconf_test::holds;
using xmlconf_test::shown;

const std::string kNul(1, '\0');

struct HostileFile {
  const char* name;
  std::string text;  // unused when `absent`
  int readError;     // recorded by the read
  bool refused;      // the save is refused: the file stays as it is
  bool absent = false;
};

// A file object of one kind: reads `path` in its constructor and saves to its own name.
struct FileKind {
  std::function<std::unique_ptr<pv_errors>(const std::string& path)> read;
  std::function<bool(pv_errors&)> save;
};

// Reads each case's file, then saves it again: a refused save leaves the file byte-identical
// (or absent), records 266 as its last error and keeps the read's own error beside it; any
// other save succeeds.
void expectHostileFiles(const std::vector<HostileFile>& cases, const FileKind& kind) {
  for (const HostileFile& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = c.absent ? folder.file("config") : folder.write("config", c.text);
    std::unique_ptr<pv_errors> file = kind.read(path);
    EXPECT_TRUE(holds(codesOf(*file), c.readError)) << shown(codesOf(*file));
    EXPECT_EQ(kind.save(*file), !c.refused) << shown(codesOf(*file));
    if (!c.refused) continue;
    const std::vector<int> codes = codesOf(*file);
    EXPECT_EQ(file->getLastError(), PV_ERR_SAVE_NOT_READ_WHOLE) << shown(codes);
    EXPECT_TRUE(holds(codes, c.readError)) << shown(codes);
    if (c.readError == PV_ERR_NUL_BYTE) {
      EXPECT_FALSE(holds(codes, PV_ERR_LINE_TOO_LONG)) << shown(codes);
    }
    EXPECT_EQ(TempFolder::read(path), c.absent ? "" : c.text);
    EXPECT_EQ(std::filesystem::exists(path), !c.absent);
  }
}

// ---- enzymes ----

const char* const kTrypsin = "Title:Trypsin\nCleavage:KR\nRestrict:P\nCterm\n*\n";

const FileKind kEnzymes{
    [](const std::string& path) { return std::make_unique<pv_enzymefile>(path.c_str(), nullptr); },
    [](pv_errors& file) { return static_cast<pv_enzymefile&>(file).save_file(); }};

TEST(HostileRecordFiles, Enzymes) {
  expectHostileFiles(
      {
          {"missing file", "", 256, true, true},
          {"NUL byte", std::string(kTrypsin) + "Title:B" + kNul + "x\nCleavage:K\nCterm\n*\n", PV_ERR_NUL_BYTE, true},
          {"record opened by a star", std::string(kTrypsin) + "*\nTitle:B\nCleavage:K\nCterm\n*\n", 1281, true},
      },
      kEnzymes);
}

TEST(HostileRecordFiles, EnzymeRecordOpenedByAStarGivesNoEnzyme) {
  pv_enzymefile file;
  file.read_buffer("# first\n*\nTitle:B\nCleavage:K\nCterm\n*\n");
  EXPECT_EQ(codesOf(file), std::vector<int>{1281});
  EXPECT_EQ(file.getNumberOfEnzymes(), 0);
}

// Reads append to the enzymes held: a later read does not make a stopped one whole, only a
// whole read of the same file does (or defaultValues).
TEST(HostileRecordFiles, AnAppendingEnzymeReadDoesNotReArmTheSave) {
  TempFolder folder;
  const std::string broken = std::string(kTrypsin) + "Title:Bad\nCleavage:K\nCterm\nCterm\n*\n" + kTrypsin;
  const std::string path = folder.write("enzymes", broken);
  pv_enzymefile file(path.c_str(), nullptr);
  ASSERT_TRUE(holds(codesOf(file), 1280));

  file.clearAllErrors();
  file.read_buffer("Title:Extra\nCleavage:D\nNterm\n*\n");
  EXPECT_TRUE(file.isValid());
  EXPECT_FALSE(file.save_file());
  EXPECT_EQ(file.getLastError(), PV_ERR_SAVE_NOT_READ_WHOLE);
  EXPECT_EQ(TempFolder::read(path), broken);

  // A whole read of another file does not make up for the part read of this one.
  pv_enzymefile other = file;
  other.setFileName(folder.write("other", kTrypsin).c_str());
  EXPECT_TRUE(other.read_file());
  other.setFileName(path.c_str());
  EXPECT_FALSE(other.save_file());
  EXPECT_EQ(TempFolder::read(path), broken);

  // The same file read whole again may be saved.
  folder.write("enzymes", kTrypsin);
  file.clearAllErrors();
  EXPECT_TRUE(file.read_file());
  EXPECT_TRUE(file.save_file()) << shown(codesOf(file));

  pv_enzymefile reset(folder.file("absent").c_str(), nullptr);
  EXPECT_FALSE(reset.save_file());
  reset.defaultValues();
  reset.setFileName(folder.file("absent").c_str());
  EXPECT_TRUE(reset.save_file());
}

// How often `text` holds `part`.
int occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A read of the file whose read stopped takes the place of what that read left, so the file
// is saved with each record once. When enzymes were deleted in between, the places of the
// remains are no longer known: the object then holds them beside the whole file, and keeps
// refusing to save.
TEST(HostileRecordFiles, AWholeReReadOfEnzymesReplacesWhatAStoppedReadLeft) {
  const std::string stopped = std::string("# first\n") + kTrypsin + "Title:Bad\nCleavage:K\nCterm\nCterm\n*\n";
  const std::string whole = std::string("# first\n") + kTrypsin + "# second\nTitle:Asp-N\nCleavage:D\nNterm\n*\n";
  struct Case {
    const char* name;
    std::function<void(pv_enzymefile&, const TempFolder&)> between;  // after the stopped read
    bool saved;
  };
  const std::vector<Case> cases = {
      {"re-read at once", [](pv_enzymefile&, const TempFolder&) {}, true},
      {"a failed open between",
       [](pv_enzymefile& file, const TempFolder& folder) {
         std::filesystem::remove(folder.file("enzymes"));
         EXPECT_FALSE(file.read_file());
       },
       true},
      {"a text read between",
       [](pv_enzymefile& file, const TempFolder&) {
         file.clearAllErrors();
         EXPECT_TRUE(file.read_buffer("Title:Extra\nCleavage:E\nCterm\n*\n"));
       },
       true},
      {"an enzyme deleted between",
       [](pv_enzymefile& file, const TempFolder&) { EXPECT_TRUE(file.deleteEnzymeByNumber(0)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.write("enzymes", stopped);
    pv_enzymefile file(path.c_str(), nullptr);
    ASSERT_TRUE(holds(codesOf(file), 1280)) << shown(codesOf(file));
    ASSERT_EQ(file.getNumberOfEnzymes(), 1);
    c.between(file, folder);
    folder.write("enzymes", whole);
    file.clearAllErrors();
    EXPECT_TRUE(file.read_file()) << shown(codesOf(file));
    EXPECT_EQ(file.save_file(), c.saved) << shown(codesOf(file));
    const std::string saved = TempFolder::read(path);
    if (!c.saved) {
      EXPECT_EQ(file.getLastError(), PV_ERR_SAVE_NOT_READ_WHOLE);
      EXPECT_EQ(saved, whole);
      continue;
    }
    EXPECT_EQ(occurrences(saved, "Title:Trypsin"), 1) << saved;
    EXPECT_EQ(occurrences(saved, "# first\nTitle:Trypsin\n"), 1) << saved;
    EXPECT_EQ(occurrences(saved, "# second\nTitle:Asp-N\n"), 1) << saved;
  }
}

// ---- fragmentation rules ----

const FileKind kFragmentationRules{
    [](const std::string& path) { return std::make_unique<pv_fragrulesfile>(path.c_str(), nullptr); },
    [](pv_errors& file) { return static_cast<pv_fragrulesfile&>(file).save_file(); }};

TEST(HostileRecordFiles, FragmentationRules) {
  expectHostileFiles(
      {
          {"missing file", "", 256, true, true},
          {"NUL byte", "title: ESI-TRAP\n1\n8" + kNul + "\n13\n*\n", PV_ERR_NUL_BYTE, true},
          {"title of one character", "title: ESI-TRAP\n8\n*\ntitle: X\n5\n13\n*\n# after\n", 512, true},
          {"stray line outside an instrument", "title: ESI-TRAP\n8\n*\n13\ntitle: MALDI\n5\n*\n", 512, true},
          {"second stray line", "title: ESI-TRAP\n8\n*\n*\n*\n", 512, true},
          // The line is kept as read; the mass keeps its value.
          {"minInternalMass nan", "title: ESI-TRAP\n8\nminInternalMass nan\n*\n", 512, false},
          {"maxInternalMass 1e400", "title: ESI-TRAP\n8\nmaxInternalMass 1e400\n*\n", 512, false},
      },
      kFragmentationRules);
}

TEST(HostileRecordFiles, FragmentationRulesRefuseMassesThatAreNotFinite) {
  TempFolder folder;
  pv_fragrulesfile file(folder.write("rules", "title: ESI-TRAP\n8\nminInternalMass nan\nmaxInternalMass 1e400\n*\n").c_str(),
                        nullptr);
  ASSERT_EQ(file.getNumberOfInstruments(), 1);
  EXPECT_EQ(file.getInstrumentByNumber(0)->getMinInternalMass(), 0.0);
  EXPECT_EQ(file.getInstrumentByNumber(0)->getMaxInternalMass(), 700.0);

  halvorn::pv_fragmentationrules rules = *file.getInstrumentByNumber(0);
  rules.setMinInternalMass(std::nan(""));
  halvorn::pv_errs errs;
  EXPECT_FALSE(rules.verifyRule(&errs, false));
  EXPECT_EQ(errs.getErrorString(1), "Error in fragmentation rules: minInternalMass less than zero");
  EXPECT_TRUE(rules.verifyRule(&errs, true));
  EXPECT_EQ(rules.getMinInternalMass(), 0.0);
  rules.setMaxInternalMass(std::nan(""));
  EXPECT_FALSE(rules.verifyRule(&errs, false));
}

// The comment lines before an instrument stay with it when a stray line stands between them.
TEST(HostileRecordFiles, FragmentationRuleCommentsStayWithTheirInstruments) {
  TempFolder folder;
  const std::string path = folder.write("rules", "# one\ntitle: One\n8\n*\n*\n# two\ntitle: Two\n13\n*\n");
  pv_fragrulesfile file(path.c_str(), nullptr);
  EXPECT_FALSE(file.save_file());
  ASSERT_EQ(file.getNumberOfInstruments(), 2);
  // The same file read whole once more takes the place of what the stopped read gave, and
  // may be saved.
  folder.write("rules", "title: Three\n5\n*\n");
  file.clearAllErrors();
  EXPECT_TRUE(file.read_file());
  EXPECT_TRUE(file.save_file()) << shown(codesOf(file));
  EXPECT_EQ(TempFolder::read(path), "title: Three\n5\n*\n");
}

// After a read that left a line out, the corrected file read again is saved as a fresh read
// of it saves it: each instrument once, each comment block before its own instrument.
TEST(HostileRecordFiles, AWholeReReadOfFragmentationRulesReplacesWhatAStoppedReadLeft) {
  TempFolder folder;
  const std::string path =
      folder.write("rules", "# good\ntitle: Good\n8\n13\n*\n# qq\ntitle: QQ\n5\n*\n*\n");
  pv_fragrulesfile file(path.c_str(), nullptr);
  ASSERT_TRUE(holds(codesOf(file), 512)) << shown(codesOf(file));
  ASSERT_EQ(file.getNumberOfInstruments(), 2);
  const std::string corrected = "# good\ntitle: Good\n8\n13\n*\n# qq\ntitle: QQ\n5\n*\n# after\n";
  folder.write("rules", corrected);
  file.clearAllErrors();
  EXPECT_TRUE(file.read_file()) << shown(codesOf(file));
  ASSERT_TRUE(file.save_file()) << shown(codesOf(file));

  pv_fragrulesfile fresh(folder.write("fresh", corrected).c_str(), nullptr);
  ASSERT_TRUE(fresh.save_file()) << shown(codesOf(fresh));
  EXPECT_EQ(TempFolder::read(path), TempFolder::read(folder.file("fresh")));
  EXPECT_EQ(file.getNumberOfInstruments(), 2);
}

// ---- masses ----

const FileKind kMasses{[](const std::string& path) { return std::make_unique<pv_masses>(path.c_str(), nullptr); },
                       [](pv_errors& file) { return static_cast<pv_masses&>(file).save_file(); }};

TEST(HostileRecordFiles, Masses) {
  expectHostileFiles(
      {
          {"missing file", "", 256, true, true},
          {"NUL byte", "A: 71.037114, 71.0779\nC: 1" + kNul + "03.1, 103.2\n", PV_ERR_NUL_BYTE, true},
          {"number longer than twenty characters", "C: 160.030649000000000000001, 160.1942\n", 768, true},
          {"mass above the limit", "# masses\nC: 400, 400\nD: 115.026943, 115.0874\n", 769, true},
          {"nan", "C: nan, 103.1429\n", 769, true},
          {"1e400", "C: 103.009185, 1e400\n", 768, true},
          {"infinity on an atom line", "HYDROGEN: inf, 1.00794\n", 769, true},
      },
      kMasses);
}

TEST(HostileRecordFiles, MassesReadNoLongNumberInTwoParts) {
  pv_masses masses;
  TempFolder folder;
  masses.setFileName(folder.write("masses", "C: 160.030649000000000000001, 160.1942\n").c_str());
  masses.read_file();
  EXPECT_EQ(masses.getResidueMass(halvorn::MASS_TYPE_MONO, 'C'), 103.009185);
  EXPECT_EQ(masses.getResidueMass(halvorn::MASS_TYPE_AVE, 'C'), 103.1429);
  // A number of twenty characters is still one number.
  masses.setFileName(folder.write("masses", "C: 160.0306490000000001, 160.1942\n").c_str());
  EXPECT_TRUE(masses.read_file());
  EXPECT_DOUBLE_EQ(masses.getResidueMass(halvorn::MASS_TYPE_MONO, 'C'), 160.030649);
}

// ---- mod file ----

const FileKind kModFile{
    [](const std::string& path) { return std::make_unique<pv_modfile>(path.c_str(), nullptr, false, nullptr); },
    [](pv_errors& file) { return static_cast<pv_modfile&>(file).save_file(); }};

const char* const kCarbamidomethyl = "Title:Carbamidomethyl (C)\nResidues:C 160.030649 160.1942\n*\n";

TEST(HostileRecordFiles, ModFile) {
  expectHostileFiles(
      {
          {"missing file", "", 256, true, true},
          {"NUL byte", std::string(kCarbamidomethyl) + "Title:Acetyl (N-term)\nNterm:43.0" + kNul + "\n*\n",
           PV_ERR_NUL_BYTE, true},
          {"Nterm nan", std::string(kCarbamidomethyl) + "Title:Acetyl (N-term)\nNterm:nan 43.04\n*\n", 1028, true},
          {"NeutralLoss -inf", "Title:Phospho (ST)\nResidues:S 166.998359 167.0572\nNeutralLoss:-inf 0\n*\n", 1028,
           true},
          {"Ignore inf", "Title:Phospho (ST)\nResidues:S 166.998359 167.0572\nIgnore:inf 1\n*\n", 1028, true},
          {"Cterm 1e400", "Title:Amidated (C-term)\nCterm:1e400 16.0\n*\n", 1028, true},
      },
      kModFile);
}

// The public Unimod file holds two modifications of one title; the import keeps the first,
// reports the second and gives a mod file that reads back valid.
TEST(HostileRecordFiles, UnimodImportKeepsEachTitleOnce) {
  const char* const elements =
      "<umod:elem title=\"H\" full_name=\"Hydrogen\" avge_mass=\"1.00794\" mono_mass=\"1.007825035\"/>"
      "<umod:elem title=\"O\" full_name=\"Oxygen\" avge_mass=\"15.9994\" mono_mass=\"15.99491463\"/>";
  const std::string twice =
      "<umod:mod title=\"Glu-&gt;pyro-Glu+Methyl\" full_name=\"first\">"
      "<umod:specificity hidden=\"0\" site=\"E\" position=\"Any N-term\" classification=\"Artefact\" spec_group=\"1\"/>"
      "<umod:delta avge_mass=\"-4.0\" mono_mass=\"-3.994915\"/></umod:mod>"
      "<umod:mod title=\"Glu-&gt;pyro-Glu+Methyl\" full_name=\"second\">"
      "<umod:specificity hidden=\"0\" site=\"E\" position=\"Any N-term\" classification=\"Artefact\" spec_group=\"1\"/>"
      "<umod:delta avge_mass=\"-4.5\" mono_mass=\"-4.5\"/></umod:mod>";
  halvorn::pv_umod_configfile unimod;
  unimod.read_buffer(umod_test::document(elements, twice.c_str(), nullptr, nullptr).c_str());
  ASSERT_TRUE(unimod.isValid());
  ASSERT_EQ(unimod.getNumberOfModifications(), 2);

  pv_modfile imported(unimod, ~0u);
  EXPECT_TRUE(imported.isValid()) << shown(codesOf(imported));
  EXPECT_EQ(codesOf(imported), std::vector<int>{halvorn::PV_WARN_UNIMOD_TITLE_TWICE});
  ASSERT_EQ(imported.getNumberOfModifications(), 1);
  EXPECT_DOUBLE_EQ(imported.getModificationByNumber(0)->getDelta(halvorn::MASS_TYPE_MONO), -3.994915);

  TempFolder folder;
  imported.setFileName(folder.file("mod_file").c_str());
  ASSERT_TRUE(imported.save_file());
  pv_modfile readBack(folder.file("mod_file").c_str(), nullptr, false, nullptr);
  EXPECT_TRUE(readBack.isValid()) << shown(codesOf(readBack));
  EXPECT_EQ(readBack.getNumberOfModifications(), 1);
}

// What is built from a Unimod file that was not read whole holds only part of it: the mod
// file and the masses made from it name the Unimod read's errors and refuse to save over
// their files (266) until they are made from a Unimod file read whole.
TEST(HostileRecordFiles, ExportsOfAUnimodFileNotReadWholeAreNotSaved) {
  const char* const elements =
      "<umod:elem title=\"H\" full_name=\"Hydrogen\" avge_mass=\"1.00794\" mono_mass=\"1.007825035\"/>"
      "<umod:elem title=\"O\" full_name=\"Oxygen\" avge_mass=\"15.9994\" mono_mass=\"15.99491463\"/>";
  const auto modification = [](const char* title, const char* mono) {
    return std::string("<umod:mod title=\"") + title + "\" full_name=\"" + title +
           "\"><umod:specificity hidden=\"0\" site=\"M\" position=\"Anywhere\" classification=\"Artefact\" "
           "spec_group=\"1\"/><umod:delta avge_mass=\"16.0\" mono_mass=\"" + mono + "\"/></umod:mod>";
  };
  const char* const aminoAcids =
      "<umod:aa title=\"G\" three_letter=\"Gly\" full_name=\"Glycine\" avge_mass=\"57.0513\" mono_mass=\"57.5\"/>";
  const std::string good = modification("Oxidation", "15.994915");
  halvorn::pv_umod_configfile unimod;
  unimod.read_buffer(
      umod_test::document(elements, (good + modification("Broken", "INF")).c_str(), aminoAcids, nullptr).c_str());
  ASSERT_TRUE(holds(codesOf(unimod), 2053)) << shown(codesOf(unimod));
  ASSERT_FALSE(unimod.isReadWhole());

  TempFolder folder;
  const std::string modPath = folder.write("mod_file", kCarbamidomethyl);
  const std::string massesPath = folder.write("masses", "G: 57.021464, 57.0513\n");
  const auto expectRefused = [](const pv_errors& built, const std::function<bool()>& save) {
    EXPECT_FALSE(built.isValid());
    EXPECT_TRUE(holds(codesOf(built), 2053)) << shown(codesOf(built));
    EXPECT_FALSE(save());
    EXPECT_EQ(built.getLastError(), PV_ERR_SAVE_NOT_READ_WHOLE) << shown(codesOf(built));
    EXPECT_TRUE(holds(codesOf(built), 2053)) << shown(codesOf(built));
  };
  pv_modfile partMods(unimod, ~0u);
  partMods.setFileName(modPath.c_str());
  expectRefused(partMods, [&] { return partMods.save_file(); });
  pv_masses partMasses(unimod);
  partMasses.setFileName(massesPath.c_str());
  expectRefused(partMasses, [&] { return partMasses.save_file(); });
  // A copy of the export refuses as well.
  pv_masses copy(partMasses);
  EXPECT_FALSE(copy.save_file());
  EXPECT_EQ(TempFolder::read(modPath), kCarbamidomethyl);
  EXPECT_EQ(TempFolder::read(massesPath), "G: 57.021464, 57.0513\n");

  unimod.clearAllErrors();
  unimod.read_buffer(umod_test::document(elements, good.c_str(), aminoAcids, nullptr).c_str());
  ASSERT_TRUE(unimod.isReadWhole());
  pv_modfile mods(unimod, ~0u);
  mods.setFileName(modPath.c_str());
  EXPECT_TRUE(mods.save_file()) << shown(codesOf(mods));
  pv_masses masses(unimod);
  EXPECT_DOUBLE_EQ(masses.getResidueMass(halvorn::MASS_TYPE_MONO, 'G'), 57.5);
  masses.setFileName(massesPath.c_str());
  EXPECT_TRUE(masses.save_file()) << shown(codesOf(masses));
}

}  // namespace
