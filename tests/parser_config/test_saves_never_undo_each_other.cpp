// Two objects that read one server file before either saved: the later save must not silently
// undo the earlier one's change. A save over a file that changed since it was read is refused
// with 278 and writes nothing; after a new read the same change saves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../parser/temp_folder.h"
#include "chemistry/pv_enzymefile.h"
#include "chemistry/pv_fragrulesfile.h"
#include "chemistry/pv_masses.h"
#include "chemistry/pv_modfile.h"
#include "config/pv_datfile.h"
#include "parvex_dat_fixture.h"
#include "taxonomy/pv_taxonomyfile.h"

namespace {

using halvorn::pv_datfile;
using halvorn_test::TempFolder;

using halvorn_test::holds;

// Replaces `path` the way a save does: a new file renamed over the old one.
void replaceFile(const TempFolder& folder, const std::string& path, const std::string& text) {
  const std::string temporary = folder.write("replacement", text);
  ASSERT_EQ(std::rename(temporary.c_str(), path.c_str()), 0);
}

// The main file read by two objects before either saved.
struct MainFileReadTwice {
  TempFolder folder;
  const std::string path = folder.write("parvex.dat", halvorn_test::parvexDatText(""));
  pv_datfile first{path.c_str(), 0, nullptr};
  pv_datfile second{path.c_str(), 0, nullptr};

  // The first object changes the mass decimal places to 3 and saves.
  bool firstSavesThreeDecimals() {
    halvorn::pv_parvexoptions options(*first.getParvexOptions());
    options.setMassDecimalPlaces(3);
    first.setParvexOptions(&options);
    return first.save_file();
  }
};

TEST(SavesNeverUndoEachOther, TwoObjectsOfTheMainFileNeverBothSucceedWithOneChangeLost) {
  MainFileReadTwice file;
  pv_datfile& second = file.second;
  const std::string& path = file.path;
  ASSERT_TRUE(file.firstSavesThreeDecimals());

  halvorn::pv_clusterparams cluster(*second.getClusterParams());
  cluster.setIPCTimeout(30);
  second.setClusterParams(&cluster);
  EXPECT_FALSE(second.save_file());
  EXPECT_TRUE(holds(second, 278));

  // The file keeps the first change; read again, the second change goes in beside it.
  ASSERT_TRUE(second.read_file());
  EXPECT_EQ(second.getParvexOptions()->getMassDecimalPlaces(), 3);
  cluster = *second.getClusterParams();
  cluster.setIPCTimeout(30);
  second.setClusterParams(&cluster);
  ASSERT_TRUE(second.save_file());
  const pv_datfile after(path.c_str(), 0, nullptr);
  EXPECT_EQ(after.getParvexOptions()->getMassDecimalPlaces(), 3);
  EXPECT_EQ(after.getClusterParams()->getIPCTimeout(), 30);

  // An object saves after its own save, and a copy of it is guarded alike.
  const pv_datfile copy(second);
  ASSERT_TRUE(second.save_file());
  pv_datfile staleCopy(copy);
  EXPECT_FALSE(staleCopy.save_file());
  EXPECT_TRUE(holds(staleCopy, 278));
}

// A value set equal to the one read is a change too: the stale object's whole file would
// replace the other's change, so it is refused all the same.
TEST(SavesNeverUndoEachOther, AValueSetToTheOneReadIsNotWrittenOverAnotherChange) {
  MainFileReadTwice file;
  pv_datfile& second = file.second;
  ASSERT_TRUE(file.firstSavesThreeDecimals());
  halvorn::pv_parvexoptions options(*second.getParvexOptions());
  options.setMassDecimalPlaces(2);  // as read
  second.setParvexOptions(&options);
  EXPECT_FALSE(second.save_file());
  EXPECT_TRUE(holds(second, 278));
  EXPECT_EQ(pv_datfile(file.path.c_str(), 0, nullptr).getParvexOptions()->getMassDecimalPlaces(), 3);
}

// Every server file that is read, changed and saved: a replacement of the file after the read
// (another object's save) makes the save fail with 278 and leaves the replacement in place.
struct KindCase {
  const char* name;
  std::string text;
  // Reads `path` into a new object and gives its save.
  std::function<std::function<bool(int&)>(const std::string&)> open;
};

template <class File>
std::function<bool(int&)> saverOf(std::shared_ptr<File> file) {
  return [file](int& code278) {
    const bool saved = file->save_file();
    code278 = holds(*file, 278) ? 278 : 0;
    return saved;
  };
}

class SavesOfEveryKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(SavesOfEveryKind, ASaveOverAFileChangedSinceItWasReadIsRefused) {
  const KindCase& c = GetParam();
  TempFolder folder;
  const std::string path = folder.write("server_file", c.text);
  const auto staleSave = c.open(path);
  const std::string othersText = c.text + "# another object's save\n";
  replaceFile(folder, path, othersText);

  int code = 0;
  EXPECT_FALSE(staleSave(code));
  EXPECT_EQ(code, 278);
  EXPECT_EQ(TempFolder::read(path), othersText);

  // Read again, the object saves, and saves again after its own save.
  const auto freshSave = c.open(path);
  EXPECT_TRUE(freshSave(code));
  EXPECT_TRUE(freshSave(code));
  EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SavesOfEveryKind,
    ::testing::Values(
        KindCase{"MainFile", halvorn_test::parvexDatText(""),
                 [](const std::string& p) { return saverOf(std::make_shared<pv_datfile>(p.c_str(), 0, nullptr)); }},
        KindCase{"Taxonomy", "Title:Mammals\nInclude: 40674\nExclude: 9606\n*\n",
                 [](const std::string& p) {
                   return saverOf(std::make_shared<halvorn::pv_taxonomyfile>(p.c_str(), nullptr));
                 }},
        KindCase{"Enzymes", "Title:Trypsin\nCleavage:KR\nRestrict:P\nCterm\n*\n",
                 [](const std::string& p) {
                   return saverOf(std::make_shared<halvorn::pv_enzymefile>(p.c_str(), nullptr));
                 }},
        KindCase{"FragmentationRules", "title:ESI-QUAD\n1\n2\n8\n13\n*\n",
                 [](const std::string& p) {
                   return saverOf(std::make_shared<halvorn::pv_fragrulesfile>(p.c_str(), nullptr));
                 }},
        KindCase{"Masses", "C: 103.009185, 103.1388\n",
                 [](const std::string& p) { return saverOf(std::make_shared<halvorn::pv_masses>(p.c_str(), nullptr)); }},
        KindCase{"ModFile", "Title:Carbamidomethyl (C)\nResidues:C 160.030649 160.1942\n*\n",
                 [](const std::string& p) {
                   return saverOf(std::make_shared<halvorn::pv_modfile>(p.c_str(), nullptr, false, nullptr));
                 }},
        KindCase{"Substitutions", "Title:Carbamidomethyl (C)\nResidues:C 160.030649 160.1942\n*\n",
                 [](const std::string& p) {
                   return saverOf(std::make_shared<halvorn::pv_modfile>(p.c_str(), nullptr, true, nullptr));
                 }}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A key given twice: the reader takes the last line, and a setter changes that line, so that
// what was set is what the saved file reads back as.
struct RepeatedKeyCase {
  const char* name;
  std::string text;
  std::function<void(pv_datfile&)> set;
  std::function<int(const pv_datfile&)> get;
  int wanted;
};

class SettersOfRepeatedKeys : public ::testing::TestWithParam<RepeatedKeyCase> {};

TEST_P(SettersOfRepeatedKeys, ASetterChangesTheLineTheReaderTakes) {
  const RepeatedKeyCase& c = GetParam();
  TempFolder folder;
  const std::string path = folder.write("parvex.dat", c.text);
  pv_datfile file(path.c_str(), 0, nullptr);
  c.set(file);
  ASSERT_TRUE(file.save_file());
  const pv_datfile again(path.c_str(), 0, nullptr);
  EXPECT_EQ(c.get(again), c.wanted);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SettersOfRepeatedKeys,
    ::testing::Values(
        RepeatedKeyCase{"MassDecimalPlaces", "Options\nMassDecimalPlaces 2\nMassDecimalPlaces 4\nend\n",
                        [](pv_datfile& f) {
                          halvorn::pv_parvexoptions o(*f.getParvexOptions());
                          o.setMassDecimalPlaces(3);
                          f.setParvexOptions(&o);
                        },
                        [](const pv_datfile& f) { return f.getParvexOptions()->getMassDecimalPlaces(); }, 3},
        // The Options reader compares names in their letter case: a line of another case is not
        // the key's line.
        RepeatedKeyCase{"MassDecimalPlacesBesideALowerCaseLine",
                        "Options\nMassDecimalPlaces 2\nmassdecimalplaces 4\nend\n",
                        [](pv_datfile& f) {
                          halvorn::pv_parvexoptions o(*f.getParvexOptions());
                          o.setMassDecimalPlaces(3);
                          f.setParvexOptions(&o);
                        },
                        [](const pv_datfile& f) { return f.getParvexOptions()->getMassDecimalPlaces(); }, 3},
        RepeatedKeyCase{"IPCTimeout", "Cluster\nIPCTimeout 10\nIPCTimeout 20\nend\n",
                        [](pv_datfile& f) {
                          halvorn::pv_clusterparams c(*f.getClusterParams());
                          c.setIPCTimeout(30);
                          f.setClusterParams(&c);
                        },
                        [](const pv_datfile& f) { return f.getClusterParams()->getIPCTimeout(); }, 30},
        RepeatedKeyCase{"CronEnable", "Cron\nCronEnable 0\nCronEnable 1\nend\n",
                        [](pv_datfile& f) {
                          halvorn::pv_cronoptions c(*f.getCronOptions());
                          c.setCronEnabled(false);
                          f.setCronOptions(&c);
                        },
                        [](const pv_datfile& f) { return f.getCronOptions()->isCronEnabled() ? 1 : 0; }, 0}),
    [](const ::testing::TestParamInfo<RepeatedKeyCase>& info) { return std::string(info.param.name); });

TEST(SettersOfRepeatedKeys, AMassSetterChangesTheLineTheReaderTakes) {
  TempFolder folder;
  const std::string path = folder.write("masses", "C: 100.0, 100.0\nC: 103.009185, 103.1388\n");
  halvorn::pv_masses masses(path.c_str(), nullptr);
  masses.setResidueMasses('C', 104.5, 104.6);
  ASSERT_TRUE(masses.save_file());
  const halvorn::pv_masses again(path.c_str(), nullptr);
  EXPECT_DOUBLE_EQ(again.getResidueMass(halvorn::MASS_TYPE_MONO, 'C'), 104.5);
}

}  // namespace

namespace {

// The lock beside the file is opened for writing and given the file's access: a symbolic link
// in its place is never followed, and the save is refused (279) with the file as it was.
TEST(SavesNeverUndoEachOther, ALinkInThePlaceOfTheLockFileIsNotFollowed) {
  TempFolder folder;
  const std::string path = folder.write("parvex.dat", "Options\nMassDecimalPlaces 2\nend\n");
  const std::string victim = folder.write("victim", "keep me\n");
  ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(victim.c_str(), (path + ".lock").c_str()), 0);
  pv_datfile file(path.c_str(), 0, nullptr);
  EXPECT_FALSE(file.save_file());
  EXPECT_TRUE(holds(file, 279));
  struct stat status {};
  ASSERT_EQ(::stat(victim.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(TempFolder::read(victim), "keep me\n");
  EXPECT_EQ(TempFolder::read(path), "Options\nMassDecimalPlaces 2\nend\n");

  // The refusal names the lock file and why.
  EXPECT_NE(file.getLastErrorString().find(path + ".lock: it is a symbolic link"), std::string::npos)
      << file.getLastErrorString();

  // Without the link the save goes through; the lock file it makes stays, for every later save.
  ASSERT_EQ(::unlink((path + ".lock").c_str()), 0);
  EXPECT_TRUE(file.save_file());
  struct stat lock {};
  ASSERT_EQ(::lstat((path + ".lock").c_str(), &lock), 0);
  EXPECT_TRUE(S_ISREG(lock.st_mode));
  EXPECT_EQ(lock.st_size, 0);
}

}  // namespace

namespace {

// The same in the records of the enzymes and fragmentation rules files.
TEST(SettersOfRepeatedKeys, ARecordSetterChangesTheLineTheReaderTakes) {
  TempFolder folder;
  const std::string enzymes =
      folder.write("enzymes", "Title:Trypsin\nCleavage:KR\nRestrict:P\nCterm\nSemiSpecific:0\nSemiSpecific:1\n*\n");
  halvorn::pv_enzymefile enzymeFile(enzymes.c_str(), nullptr);
  ASSERT_EQ(enzymeFile.getNumberOfEnzymes(), 1);
  halvorn::pv_enzyme trypsin(*enzymeFile.getEnzymeByNumber(0));
  ASSERT_TRUE(trypsin.isSemiSpecific());
  trypsin.setSemiSpecific(false);
  ASSERT_TRUE(enzymeFile.updateEnzymeByNumber(0, trypsin));
  ASSERT_TRUE(enzymeFile.save_file());
  const halvorn::pv_enzymefile enzymesAgain(enzymes.c_str(), nullptr);
  EXPECT_FALSE(enzymesAgain.getEnzymeByNumber(0)->isSemiSpecific());

  const std::string rules = folder.write(
      "fragmentation_rules", "title:ESI-QUAD\n1\n2\n8\n13\nmaxInternalMass 1000.0\nminInternalMass 0.0\nminInternalMass 200.0\n*\n");
  halvorn::pv_fragrulesfile rulesFile(rules.c_str(), nullptr);
  ASSERT_EQ(rulesFile.getNumberOfInstruments(), 1);
  halvorn::pv_fragmentationrules instrument(*rulesFile.getInstrumentByNumber(0));
  ASSERT_DOUBLE_EQ(instrument.getMinInternalMass(), 200.0);
  instrument.setMinInternalMass(300.0);
  ASSERT_TRUE(rulesFile.updateInstrumentByNumber(0, instrument));
  ASSERT_TRUE(rulesFile.save_file());
  const halvorn::pv_fragrulesfile rulesAgain(rules.c_str(), nullptr);
  EXPECT_DOUBLE_EQ(rulesAgain.getInstrumentByNumber(0)->getMinInternalMass(), 300.0);
}

}  // namespace
