// The wizard's preferences: defaults, the profile layout, loading stored values (which are
// outside input), the records built for server requests, and the check against a server's lists.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "preferences/application_profile.h"
#include "fake_engine_script.h"
#include "pal/code_cvt.h"
#include "preferences/password_scrambler.h"
#include "platform/com/runtime.h"
#include "preferences/preference_values.h"
#include "test_folder.h"
#include "preferences/wizard_preferences.h"

using namespace wizard;

namespace {

// Exercises WizardPreferences against a registry kept in a test folder, so that what one object
// saves can be seen through a second object or through ApplicationProfile. loaded() lays the
// defaults down first and the stored values over them, so a name that is absent keeps its default.
// Where defaults come from the engine, the fake engine's script must be in place before loaded()
// runs. Loops inside a test share one hive, so values from earlier passes stay stored. The last
// fixture works without a stored profile: it fills the server lists by hand and counts the
// warnings in a log.
const std::wstring kServerKey = L"Preferences\\ParvexServer";
const std::wstring kPickingAll = L"Preferences\\Peakpicking\\All";
const std::wstring kDataFileAll = L"Preferences\\DataFile\\All";
const std::wstring kSearchAll = L"Preferences\\SearchParameter\\All";

// Sets up a registry folder and a COM apartment before each test. profile reaches the same stored
// values without going through WizardPreferences, so a test can plant a text or see what a save
// really wrote.
class WizardPreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = makeTestFolderWithRegistry("wizprefs");
    // COM must be up before loaded() runs, because setDefaults asks the engine for its processing
    // options. TearDown has the matching CoUninitialize.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override { CoUninitialize(); }

  // Preferences with the defaults (no engine registered) and then the stored values.
  static std::unique_ptr<WizardPreferences> loaded() {
    // A new object each time, so nothing passes from one call to the next except what the profile
    // holds. setDefaults has to come before load, or it would put the defaults over the stored
    // values.
    auto preferences = std::make_unique<WizardPreferences>();
    preferences->setDefaults(kGroupAll);
    preferences->load();
    return preferences;
  }

  std::string folder;
  ApplicationProfile profile;
};

// An ASSERT in a void helper returns from the helper only, so the calling test goes on after such
// a failure.
void expectEqual(const WizardPreferences& a, const WizardPreferences& b) {
  EXPECT_EQ(a.alwaysOnTop, b.alwaysOnTop);
  ASSERT_EQ(a.processing.size(), b.processing.size());
  for (const auto& [type, record] : a.processing) {
    // The pointer is checked before the next line reads through it. Records are compared by value,
    // so two objects that hold separate records can still be equal.
    ASSERT_NE(b.findProcessing(type), nullptr);
    EXPECT_TRUE(*record == *b.findProcessing(type));
  }
  EXPECT_EQ(a.treatAsCentroided, b.treatAsCentroided);
  EXPECT_EQ(a.currentDataSourceType, b.currentDataSourceType);
  EXPECT_EQ(a.searchUserName, b.searchUserName);
  EXPECT_EQ(a.email, b.email);
  EXPECT_EQ(a.securityUser, b.securityUser);
  EXPECT_EQ(a.securityPassword, b.securityPassword);
  EXPECT_EQ(a.httpTimeout, b.httpTimeout);
  EXPECT_EQ(a.httpProtocol, b.httpProtocol);
  EXPECT_EQ(a.httpAccess, b.httpAccess);
  EXPECT_EQ(a.httpProxy, b.httpProxy);
  EXPECT_EQ(a.serverUrls, b.serverUrls);
  EXPECT_EQ(a.currentServerIndex, b.currentServerIndex);
  EXPECT_EQ(a.database, b.database);
  EXPECT_EQ(a.taxonomy, b.taxonomy);
  EXPECT_EQ(a.enzyme, b.enzyme);
  EXPECT_EQ(a.missedCleavages, b.missedCleavages);
  EXPECT_EQ(a.fixedModifications, b.fixedModifications);
  EXPECT_EQ(a.variableModifications, b.variableModifications);
  EXPECT_EQ(a.inactiveStopMasses, b.inactiveStopMasses);
  EXPECT_EQ(a.activeStopMasses, b.activeStopMasses);
}

}  // namespace

// Nothing is stored yet, so load has nothing to put over the defaults and they show through
// unchanged.
TEST_F(WizardPreferencesTest, FreshProfileGivesTheDefaults) {
  const auto preferences = loaded();
  EXPECT_EQ(preferences->serverUrls, std::vector<std::wstring>{preferences->defaultServerUrl});
  EXPECT_EQ(preferences->currentServerIndex, 0);
  EXPECT_EQ(preferences->database, L"MSDB");
  EXPECT_EQ(preferences->taxonomy, L"All\tEntries");
  EXPECT_EQ(preferences->enzyme, L"Trypsin");
  EXPECT_EQ(preferences->missedCleavages, L"1");
  EXPECT_EQ(preferences->searchUserName, L"Parvex Wizard");
  EXPECT_EQ(preferences->httpTimeout, 7200);
  EXPECT_EQ(preferences->httpProtocol, 1);
  EXPECT_EQ(preferences->httpAccess, 1);
  EXPECT_TRUE(preferences->supportedFormats.empty());
  const ProcessingPreferences* all = preferences->currentProcessing();
  // Stops the test when there is no current record, since the checks below read through the
  // pointer.
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->dataSourceType, 0xFFFF);
  EXPECT_EQ(all->uncentroidPointsPerDa, 20);
  EXPECT_DOUBLE_EQ(all->uncentroidHalfWidth, 0.2);
  EXPECT_EQ(all->regridPointsPerDa, 20);
  EXPECT_DOUBLE_EQ(all->peptideTolerance, 0.1);
  EXPECT_EQ(all->peptideToleranceUnit, L"Da");
  EXPECT_EQ(all->summary, 2);
  EXPECT_EQ(all->reportCount, L"AUTO");
}

namespace {

// Shared by the test without an engine and the one with a failing engine, as both must end in the
// same complete set. The scripted options use other numbers, such as 777 against 500 here, so a
// value taken from the engine would show.
void expectFallbackPeakPicking(const ProcessingPreferences& all) {
  EXPECT_EQ(all.maxPeakCount, 500);
  EXPECT_DOUBLE_EQ(all.minPeakMz, 100.0);
  EXPECT_EQ(all.maxCharge, 1);
  EXPECT_EQ(all.baselineCorrect, 0);
  EXPECT_DOUBLE_EQ(all.peakWidthMin, 0.01);
  EXPECT_DOUBLE_EQ(all.peakWidthExpected, 0.1);
  EXPECT_DOUBLE_EQ(all.peakWidthMax, 1.0);
  EXPECT_DOUBLE_EQ(all.correlationThreshold, 0.7);
  EXPECT_DOUBLE_EQ(all.signalNoiseThreshold, 5.0);
  EXPECT_EQ(all.rejectOutliers, 0);
}

// Values of the fake engine's options that differ from the fallback values.
const char* const kEngineOptions =
    "option MaxIterations 777\noption MaxPeakCharge 4\noption MinPeakWidth 0.03\n"
    "option ExpectedPeakWidth 0.3\noption MaxPeakWidth 3\noption FilteringThreshold 0.8\n";

}  // namespace

TEST_F(WizardPreferencesTest, WithoutAnEngineTheRecordTakesTheFallbackValues) {
  expectFallbackPeakPicking(*loaded()->currentProcessing());
}

// An engine that cannot be created, a property that fails and an empty list all give an empty
// list; loading itself still goes through.
TEST_F(WizardPreferencesTest, EngineFormatsFillTheSupportedFormatsInOrder) {
  const std::string registry = folder + "/registry";
  ASSERT_EQ(fake_engine::registerInto(registry), S_OK);
  const std::vector<std::pair<std::string, std::vector<int32_t>>> cases = {
      {"formats 0 3 10\n", {0, 3, 10}},
      {"formats\n", {}},
      {"fail create_DataSourceCollection 0x80040154\n", {}},
      {"fail get_FormatsSupported E_FAIL\n", {}},
  };
  for (const auto& [script, formats] : cases) {
    SCOPED_TRACE(script);
    fake_engine::writeScript(registry, script);
    // The object is new in each pass, so the formats 0, 3, 10 of the first case cannot linger into
    // the cases that expect none.
    EXPECT_EQ(loaded()->supportedFormats, formats);
  }
}

TEST_F(WizardPreferencesTest, PeakPickingDefaultsComeFromTheEngine) {
  ASSERT_EQ(fake_engine::registerInto(folder + "/registry"), S_OK);
  // Only the variant true value -1 turns outlier rejection on.
  for (const auto& [reject, expected] : std::vector<std::pair<int, int32_t>>{{-1, 1}, {0, 0}, {1, 0}}) {
    SCOPED_TRACE(reject);
    // kEngineOptions ends in a line break, so the appended option stands on a line of its own.
    fake_engine::writeScript(folder + "/registry",
                             kEngineOptions + std::string("option RejectWidthOutliers ") + std::to_string(reject));
    const auto preferences = loaded();
    const ProcessingPreferences& all = *preferences->currentProcessing();
    EXPECT_EQ(all.maxPeakCount, 777);
    EXPECT_EQ(all.maxCharge, 4);
    EXPECT_EQ(all.baselineCorrect, 1);
    // The script names no option for this or for the signal to noise threshold below, and both
    // equal the fallback values.
    EXPECT_DOUBLE_EQ(all.minPeakMz, 100.0);
    EXPECT_DOUBLE_EQ(all.peakWidthMin, 0.03);
    EXPECT_DOUBLE_EQ(all.peakWidthExpected, 0.3);
    EXPECT_DOUBLE_EQ(all.peakWidthMax, 3.0);
    EXPECT_DOUBLE_EQ(all.correlationThreshold, 0.8);
    EXPECT_DOUBLE_EQ(all.signalNoiseThreshold, 5.0);
    EXPECT_EQ(all.rejectOutliers, expected);
  }
}

// The engine's options are taken together or not at all. When only get_RejectWidthOutliers fails,
// the peak count still ends as 500 and not as the 777 the engine could give, so a record never
// mixes the two sources in these cases.
TEST_F(WizardPreferencesTest, AnEngineThatCannotGiveItsDefaultsLeavesTheFallbackValues) {
  ASSERT_EQ(fake_engine::registerInto(folder + "/registry"), S_OK);
  for (const char* failure : {"fail create_Strovel 0x80040154\n", "fail get_ProcessingOptions E_FAIL\n",
                              "fail get_MaxIterations E_FAIL\n", "fail get_RejectWidthOutliers 0x80004005\n"}) {
    SCOPED_TRACE(failure);
    fake_engine::writeScript(folder + "/registry", kEngineOptions + std::string(failure));
    expectFallbackPeakPicking(*loaded()->currentProcessing());
  }
}

TEST_F(WizardPreferencesTest, SaveWritesTheLayoutAndLoadsBackEqual) {
  auto preferences = loaded();
  preferences->securityUser = L"alice";
  preferences->securityPassword = L"p\u00e4ss word";
  preferences->variableModifications = {L"Oxidation (M)", L"Phospho (ST)"};
  preferences->activeStopMasses = {L"1000.000"};
  preferences->currentProcessing()->aggregation = 1;
  preferences->save();

  EXPECT_EQ(profile.getString(L"Preferences\\General", L"AlwaysOnTop", L""), L"TRUE");
  // Doubles are stored with three decimals, 0.2 as 0.200, so a value with finer digits would not
  // come back equal.
  EXPECT_EQ(profile.getString(kDataFileAll, L"UncenHalfWidth", L""), L"0.200");
  EXPECT_EQ(profile.getString(kDataFileAll, L"Aggregation", L""), L"Sum");
  EXPECT_EQ(profile.getString(kSearchAll, L"Summary", L""), L"Concise");
  EXPECT_EQ(profile.getString(kSearchAll, L"UpperPeptideMass", L""), L"0.000");
  // Choices are stored as words, not numbers: httpAccess 1 as Registry, aggregation 1 as Sum,
  // summary 2 as Concise.
  EXPECT_EQ(profile.getString(kServerKey, L"httpAccess", L""), L"Registry");
  // A list is stored as a count under the bare name and entries under that name with an index from
  // 0, so one URL gives Server = 1 and Server0.
  EXPECT_EQ(profile.getInt(kServerKey, L"Server", -1), 1);
  EXPECT_EQ(profile.getString(kServerKey, L"Server0", L""), preferences->defaultServerUrl);
  EXPECT_EQ(profile.getString(L"Preferences\\DataFile", L"CurrentDatafile", L""), L"All");
  // The names are checked letter by letter because they are part of the stored layout: with
  // another spelling, values already in a profile would no longer be found. The empty default
  // stands for a name that is absent.
  for (const wchar_t* name : {L"PeakSginalNoise", L"PeakWithExpect", L"PeakWithMax", L"PeakCorThres"}) {
    EXPECT_NE(profile.getString(kPickingAll, name, L""), L"") << PAL::toUtf8(name);
  }
  EXPECT_EQ(profile.getString(kPickingAll, L"BaselineCorrect", L""), L"FALSE");
  const std::wstring storedPassword = profile.getString(kServerKey, L"SecPassword", L"");
  EXPECT_FALSE(storedPassword.empty());
  // Searches for the plain ASCII tail of the password, so the check does not depend on how the
  // letter before it is encoded.
  EXPECT_EQ(storedPassword.find(L"ss word"), std::wstring::npos);

  // A second object that starts from the defaults shows that the changed values came out of the
  // profile. Checking the saved object itself would prove nothing.
  WizardPreferences reloaded;
  reloaded.setDefaults(kGroupAll);
  reloaded.load();
  expectEqual(*preferences, reloaded);
}

TEST_F(WizardPreferencesTest, ProfileFilesArePrivateAfterASave) {
  loaded()->save();
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder + "/registry")) {
    if (!entry.is_regular_file()) continue;
    struct stat info {};
    ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
    // The mask removes the file type bits and leaves the permissions; 0600 means read and write
    // for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << entry.path();
    ++files;
  }
  // Without this the test would also pass on an empty folder, where the loop checks nothing.
  EXPECT_GT(files, 0);
}

// One stray line in the user's hive: load and save say so with the store's message (file and
// line) instead of passing for a first start or a saved profile, and the file is kept as it
// is, so that once it is mended every stored value is there again.
TEST_F(WizardPreferencesTest, ADamagedProfileIsReportedAndKept) {
  auto stored = loaded();
  // Both values differ from the defaults, so the checks below can tell a load that fell back from
  // one that read the profile.
  stored->serverUrls = {L"http://127.0.0.1:9/kept/cgi"};
  stored->database = L"KeptDB";
  // save returns 1 when the profile was written and 0 when it was not; load likewise returns 0
  // below for the damaged file.
  ASSERT_EQ(stored->save(), 1);
  EXPECT_EQ(stored->profileProblem(), L"");
  const std::string hive = folder + "/registry/HKEY_CURRENT_USER.hive";
  std::string good;
  {
    std::ifstream in(hive, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string damaged = good + "this line is no hive text\n";
  // The temporary stream is closed at the end of the statement, so the whole text is in the file
  // before the next load opens it.
  std::ofstream(hive, std::ios::binary | std::ios::trunc) << damaged;
  const std::size_t strayLine = static_cast<std::size_t>(std::count(good.begin(), good.end(), '\n')) + 1;
  const std::wstring expected = PAL::fromUtf8("registry hive " + hive + " is corrupt: line " + std::to_string(strayLine) + ":");

  WizardPreferences preferences;
  preferences.setDefaults(kGroupAll);
  EXPECT_EQ(preferences.load(), 0);
  // rfind from position 0 can match only at the start, so this tests for a prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(preferences.profileProblem().rfind(expected, 0), 0u) << PAL::toUtf8(preferences.profileProblem());
  EXPECT_EQ(preferences.serverUrls, std::vector<std::wstring>{preferences.defaultServerUrl});
  // Changes a value first, so that a save which did write would alter the bytes compared below.
  preferences.database = L"Changed";
  EXPECT_EQ(preferences.save(), 0);
  EXPECT_EQ(preferences.profileProblem().rfind(expected, 0), 0u) << PAL::toUtf8(preferences.profileProblem());
  {
    std::ifstream in(hive, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), damaged);
  }

  std::ofstream(hive, std::ios::binary | std::ios::trunc) << good;
  const auto mended = loaded();
  EXPECT_EQ(mended->profileProblem(), L"");
  EXPECT_EQ(mended->serverUrls, std::vector<std::wstring>{L"http://127.0.0.1:9/kept/cgi"});
  EXPECT_EQ(mended->database, L"KeptDB");
}

TEST_F(WizardPreferencesTest, StoredValuesLoadAsThePartSays) {
  // One stored text and the check on what it must load as; check gets an object loaded after the
  // text was written.
  struct Case {
    const wchar_t* section;
    const wchar_t* name;
    const wchar_t* text;
    std::function<void(const WizardPreferences&)> check;
  };
  // Words match whatever their case, and an unknown word gives a fixed choice: yes gives 0, short
  // gives 2, carrier pigeon gives 1. A number is read from the leading part of the text, so
  // 250.5xyz after a blank is 250.5 and abc is 0.0. An empty text counts as not stored and leaves
  // the default 100.0.
  const std::vector<Case> cases = {
      {kPickingAll.c_str(), L"BaselineCorrect", L"true",
       [](const WizardPreferences& p) { EXPECT_EQ(p.currentProcessing()->baselineCorrect, 1); }},
      {kPickingAll.c_str(), L"BaselineCorrect", L"yes",
       [](const WizardPreferences& p) { EXPECT_EQ(p.currentProcessing()->baselineCorrect, 0); }},
      {kPickingAll.c_str(), L"MinPeakMZ", L"abc",
       [](const WizardPreferences& p) { EXPECT_EQ(p.currentProcessing()->minPeakMz, 0.0); }},
      {kPickingAll.c_str(), L"MinPeakMZ", L"",
       [](const WizardPreferences& p) { EXPECT_EQ(p.currentProcessing()->minPeakMz, 100.0); }},
      {kPickingAll.c_str(), L"MinPeakMZ", L" 250.5xyz",
       [](const WizardPreferences& p) { EXPECT_EQ(p.currentProcessing()->minPeakMz, 250.5); }},
      {kDataFileAll.c_str(), L"Aggregation", L"sum",
       [](const WizardPreferences& p) { EXPECT_EQ(p.currentProcessing()->aggregation, 1); }},
      {kSearchAll.c_str(), L"Summary", L"full",
       [](const WizardPreferences& p) { EXPECT_EQ(p.currentProcessing()->summary, 1); }},
      {kSearchAll.c_str(), L"Summary", L"short",
       [](const WizardPreferences& p) { EXPECT_EQ(p.currentProcessing()->summary, 2); }},
      {kServerKey.c_str(), L"httpAccess", L"proxy", [](const WizardPreferences& p) { EXPECT_EQ(p.httpAccess, 3); }},
      {kServerKey.c_str(), L"httpAccess", L"direct", [](const WizardPreferences& p) { EXPECT_EQ(p.httpAccess, 2); }},
      {kServerKey.c_str(), L"httpAccess", L"carrier pigeon",
       [](const WizardPreferences& p) { EXPECT_EQ(p.httpAccess, 1); }},
      {kServerKey.c_str(), L"SecPassword", L"not*base64",
       [](const WizardPreferences& p) { EXPECT_EQ(p.securityPassword, L""); }},
  };
  // The cases share one profile, and texts of earlier cases stay in it. Each check therefore looks
  // only at the field its own case has just written.
  for (const Case& c : cases) {
    SCOPED_TRACE(PAL::toUtf8(std::wstring(c.name) + L"=" + c.text));
    ASSERT_TRUE(profile.writeString(c.section, c.name, c.text));
    c.check(*loaded());
  }
}

TEST_F(WizardPreferencesTest, UnknownAccessTextIsSavedBackAsRegistry) {
  // Loading turns the unknown word into 1 and saving writes the word for 1, so a single load and
  // save replaces the text in the profile.
  profile.writeString(kServerKey, L"httpAccess", L"carrier pigeon");
  loaded()->save();
  EXPECT_EQ(profile.getString(kServerKey, L"httpAccess", L""), L"Registry");
}

TEST_F(WizardPreferencesTest, CurrentServerIndexOutsideTheListBecomesZero) {
  // Three servers allow the indexes 0 to 2. The value 3 is the first one past the end, and -1
  // tests the lower side.
  for (int32_t stored : {5, 3, -1}) {
    SCOPED_TRACE(stored);
    profile.writeInt(kServerKey, L"Server", 3);
    for (int index = 0; index < 3; ++index) {
      profile.writeString(kServerKey, L"Server" + std::to_wstring(index), L"http://s" + std::to_wstring(index) + L"/cgi");
    }
    profile.writeInt(kServerKey, L"CurrentParvexServer", stored);
    EXPECT_EQ(loaded()->currentServerIndex, 0);
  }
  // The highest valid index must be kept; a load that reset every index would still pass the loop
  // above. The three servers written there are still stored.
  profile.writeInt(kServerKey, L"CurrentParvexServer", 2);
  EXPECT_EQ(loaded()->currentServerIndex, 2);
}

TEST_F(WizardPreferencesTest, ListsSkipEmptyEntriesAndIgnoreCountsBeyondTheStoredValues) {
  profile.writeInt(kServerKey, L"Server", 3);
  profile.writeString(kServerKey, L"Server0", L"http://a/cgi");
  profile.writeString(kServerKey, L"Server1", L"");
  profile.writeString(kServerKey, L"Server2", L"http://c/cgi");
  // The list closes up over the empty entry, so the URL stored as Server2 ends at index 1.
  EXPECT_EQ(loaded()->serverUrls, (std::vector<std::wstring>{L"http://a/cgi", L"http://c/cgi"}));

  // A corrupted count reads only the values present, without looping over the count.
  profile.writeInt(L"Preferences\\StopMasses", L"Active", 2000000000);
  profile.writeString(L"Preferences\\StopMasses", L"Active0", L"1000.000");
  EXPECT_EQ(loaded()->activeStopMasses, std::vector<std::wstring>{L"1000.000"});
}

TEST_F(WizardPreferencesTest, AShorterListLeavesOldEntriesStoredButLoadsOnlyItsOwn) {
  auto preferences = loaded();
  preferences->fixedModifications = {L"m0", L"m1", L"m2", L"m3", L"m4"};
  preferences->save();
  // The second save covers only the first two entries and the count. Fixed2 to Fixed4 keep m2 to
  // m4, and load does not return them because it stops at the count of 2.
  preferences->fixedModifications = {L"n0", L"n1"};
  preferences->save();
  for (int index = 2; index < 5; ++index) {
    EXPECT_EQ(profile.getString(L"Preferences\\ProteinChemistry", L"Fixed" + std::to_wstring(index), L""),
              L"m" + std::to_wstring(index));
  }
  EXPECT_EQ(loaded()->fixedModifications, (std::vector<std::wstring>{L"n0", L"n1"}));
}

TEST_F(WizardPreferencesTest, ServerEntryConnectionSettingsAndSearchParametersFollowThePreferences) {
  // httpAccess and the entry's accessMode number the same choices differently: 1 stays 1, 2
  // becomes 0 and 3 becomes 2. The protocol number passes through unchanged.
  struct Case {
    int32_t httpAccess;
    int32_t httpProtocol;
    int32_t accessMode;
    int32_t httpMode;
  };
  for (const Case& c : {Case{1, 1, 1, 1}, Case{2, 0, 0, 0}, Case{3, 1, 2, 1}}) {
    SCOPED_TRACE(c.httpAccess);
    auto preferences = loaded();
    preferences->serverUrls = {L"http://a/cgi", L"http://b/cgi"};
    preferences->httpAccess = c.httpAccess;
    preferences->httpProtocol = c.httpProtocol;
    preferences->httpProxy = L"proxy:8080";
    preferences->httpTimeout = 30;
    preferences->securityUser = L"alice";
    preferences->securityPassword = L"pw";
    // Called after the fields are set, so that the entry it selects reflects them. Index 1 picks
    // the second URL, which shows that the index is used.
    preferences->selectServer(1);
    const ServerEntry& entry = *preferences->currentServer;
    // The entry's URL gains a closing slash, while the connection settings below keep it as it
    // stands in the list.
    EXPECT_EQ(entry.url(), L"http://b/cgi/");
    EXPECT_EQ(entry.accessMode(), c.accessMode);
    EXPECT_EQ(entry.httpMode(), c.httpMode);
    EXPECT_EQ(entry.proxyServer(), L"proxy:8080");
    // The 30 is httpTimeout, which caps the default list limit of 60.
    EXPECT_EQ(entry.timeoutSeconds(), 30);
    EXPECT_EQ(entry.userName(), L"alice");
    EXPECT_EQ(entry.password(), L"pw");

    const auto settings = preferences->makeConnectionSettings();
    EXPECT_EQ(settings->serverUrl, L"http://b/cgi");
    EXPECT_EQ(settings->accessType, c.httpAccess);
    EXPECT_EQ(settings->httpMinorVersion, c.httpProtocol);
    // This is searchUserName at its default, not the security user alice that the entry carries.
    EXPECT_EQ(settings->userName, L"Parvex Wizard");
    EXPECT_TRUE(settings->sessionId.empty());

    preferences->variableModifications = {L"Oxidation (M)"};
    preferences->currentProcessing()->summary = 1;
    const auto parameters = preferences->makeSearchParameters();
    EXPECT_EQ(parameters->database, L"MSDB");
    EXPECT_EQ(parameters->taxonomy, L"All\tEntries");
    EXPECT_EQ(parameters->variableModifications, std::vector<std::wstring>{L"Oxidation (M)"});
    EXPECT_DOUBLE_EQ(parameters->peptideTolerance, 0.1);
    EXPECT_EQ(parameters->toleranceUnit, L"Da");
    EXPECT_EQ(parameters->reportCount, L"AUTO");
    EXPECT_EQ(parameters->reportType, 1);
    EXPECT_TRUE(parameters->title.empty());
  }
}

// Parameter lists, server checks and logins have a short limit of their own, kept in the
// profile; the search's long time-out is only an upper bound for it.
TEST_F(WizardPreferencesTest, ListsAndChecksHaveAShortLimitOfTheirOwn) {
  // limit is the smaller of the two time-outs, and one that is not positive does not count. So 90
  // against 30 gives 30, -5 against 7200 gives the default 60, and an httpTimeout of 0 sets no
  // bound and leaves 60.
  const struct {
    int32_t stored;      // 0: none stored
    int32_t httpTimeout;
    int32_t limit;
  } cases[] = {{0, 7200, 60}, {20, 7200, 20}, {90, 30, 30}, {-5, 7200, 60}, {0, 0, 60}};
  // Read before the loop saves anything, so this is the default for a profile without the value.
  EXPECT_EQ(loaded()->listTimeout, 60);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    auto preferences = loaded();
    // A case with none stored sets 60 outright, because the profile still holds the number of the
    // case before it, such as -5 ahead of the last one.
    preferences->listTimeout = c.stored != 0 ? c.stored : 60;
    preferences->httpTimeout = c.httpTimeout;
    preferences->save();
    auto back = loaded();
    // The field keeps the stored number as it is, even -5; the correction is made only in
    // listTimeoutSeconds().
    EXPECT_EQ(back->listTimeout, c.stored != 0 ? c.stored : 60);
    EXPECT_EQ(back->listTimeoutSeconds(), c.limit);
    back->selectServer(0);
    EXPECT_EQ(back->currentServer->timeoutSeconds(), c.limit);
    EXPECT_EQ(back->makeConnectionSettings()->listTimeoutSeconds, c.limit);
    // The search's own time-out is handed on as it is, so 0 stays 0.
    EXPECT_EQ(back->makeConnectionSettings()->httpTimeoutSeconds, c.httpTimeout);
  }
}

TEST_F(WizardPreferencesTest, CopyFromCopiesOneGroupDeeply) {
  auto source = loaded();
  source->database = L"SwissProt";
  source->serverUrls = {L"http://x/cgi"};
  source->currentProcessing()->maxPeakCount = 77;
  WizardPreferences target;
  target.setDefaults(kGroupAll);
  target.copyFrom(*source, kGroupProteinChemistry);
  EXPECT_EQ(target.database, L"SwissProt");
  // Only the protein chemistry group has been copied so far, so the target must still have its own
  // server list.
  EXPECT_NE(target.serverUrls, source->serverUrls);
  target.copyFrom(*source, kGroupAll);
  expectEqual(*source, target);
  // Equal contents at different addresses: the target has a record of its own, so a later change
  // to the source's record does not reach it.
  EXPECT_NE(target.currentProcessing(), source->currentProcessing());
}

TEST(PasswordScramblerTest, RoundTripsAndHidesThePassword) {
  for (const std::wstring password : {L"", L"secret", L"p\u00e4ss w\u00f6rd \u20ac"}) {
    const std::wstring stored = PasswordScrambler::scramble(password);
    // Searching for an empty text gives 0 and not npos, so the empty password has to be left out
    // of this check.
    if (!password.empty()) EXPECT_EQ(stored.find(password), std::wstring::npos);
    EXPECT_EQ(PasswordScrambler::unscramble(stored), password);
  }
  // Text that cannot be decoded gives an empty password.
  EXPECT_EQ(PasswordScrambler::unscramble(L"%%%"), L"");
}

TEST(WizardPreferencesLists, DatabaseTypesDropNucleicAcidEntriesAndCutAtTheBlank) {
  // The word after the blank is the type. MSDB AA becomes MSDB, the entry with NA is dropped, and
  // SwissProt, which has no type, is kept whole.
  EXPECT_EQ(WizardPreferences::databasesOfTypes({L"MSDB AA", L"EST_human NA", L"SwissProt"}),
            (std::vector<std::wstring>{L"MSDB", L"SwissProt"}));
}

// Sets only the protein chemistry defaults and uses neither the registry folder nor COM. The log
// is shared with preferences, so the warnings written by the check can be read back here.
class ServerListCheckTest : public ::testing::Test {
 protected:
  ServerListCheckTest() {
    preferences.log = log;
    preferences.setDefaults(kGroupProteinChemistry);
  }
  // Counts all warnings since the fixture was made, not just those of the last check. Each search
  // starts one character past the last hit, so the loop moves on.
  int warnings() const {
    const std::wstring text = log->text();
    int count = 0;
    for (std::size_t at = text.find(L":WNG:"); at != std::wstring::npos; at = text.find(L":WNG:", at + 1)) ++count;
    return count;
  }
  std::shared_ptr<ApplicationLog> log = std::make_shared<ApplicationLog>();
  WizardPreferences preferences;
};

TEST_F(ServerListCheckTest, DatabaseChoiceIsKeptIgnoringCaseOrReplacedWithOneWarning) {
  preferences.database = L"msdb";
  preferences.serverDatabases = {L"MSDB", L"NCBInr"};
  preferences.checkAgainstServerLists();
  // A name that differs only in case counts as found, and the user's own spelling stays.
  EXPECT_EQ(preferences.database, L"msdb");
  EXPECT_EQ(warnings(), 0);

  preferences.database = L"Unknown";
  preferences.checkAgainstServerLists();
  EXPECT_EQ(preferences.database, L"MSDB");
  EXPECT_EQ(warnings(), 1);
  EXPECT_NE(log->text().find(L"Database 'Unknown' not found on server. 'MSDB' is used"), std::wstring::npos);
}

TEST_F(ServerListCheckTest, ModificationsTheServerLacksAreDroppedWithAWarningEach) {
  preferences.variableModifications = {L"Oxidation (M)", L"Made Up (X)"};
  preferences.serverModifications = {L"Oxidation (M)", L"Phospho (ST)"};
  preferences.checkAgainstServerLists();
  EXPECT_EQ(preferences.variableModifications, std::vector<std::wstring>{L"Oxidation (M)"});
  // The other server lists are not filled and so add no warnings, which leaves just the one for
  // the modification that was dropped.
  EXPECT_EQ(warnings(), 1);
  EXPECT_NE(log->text().find(L"Variable modification 'Made Up (X)' not supported"), std::wstring::npos);
}

TEST_F(ServerListCheckTest, DefaultTaxonomyIsReplacedUnlessTheServerHasItAndEmptyListsKeepChoices) {
  preferences.serverTaxonomies = {L"Human", L"All\tEntries"};
  preferences.checkAgainstServerLists();
  EXPECT_EQ(preferences.taxonomy, L"All\tEntries");
  preferences.serverTaxonomies = {L"Human", L"Mouse"};
  preferences.checkAgainstServerLists();
  // The list no longer has the default, so its first name takes the place.
  EXPECT_EQ(preferences.taxonomy, L"Human");
  preferences.enzyme = L"Trypsin";
  preferences.checkAgainstServerLists();  // empty enzyme list: kept
  EXPECT_EQ(preferences.enzyme, L"Trypsin");
}
