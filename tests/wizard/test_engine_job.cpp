// The engine job: text peak lists, the order of format detection, engine failure codes, stop
// masses, and opening and peak picking of mzXML samples with the real engine.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api_test_support.h"
#include "engine_job.h"
#include "format_detector.h"
#include "job_result_codes.h"
#include "pal/code_cvt.h"
#include "platform/com/com_error.h"
#include "raxo_monitor.h"
#include "test_folder.h"
#include "text_peak_list_reader.h"

using namespace wizard;

namespace {

class EngineJobFiles : public ::testing::Test {
 protected:
  void SetUp() override { folder = makeTestFolderWithRegistry("wizjob"); }

  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string peakLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::to_string(1000 + i) + ".5 10\n";
    return text;
  }

  std::string folder;
};

}  // namespace

TEST_F(EngineJobFiles, TextPeakLinesReadLocaleIndependently) {
  struct Case {
    const char* line;
    bool read;
    double mhPlus;
    double area;
  };
  const char* commaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C"};
  for (const char* locale : commaLocales) {
    if (std::setlocale(LC_ALL, locale) != nullptr) break;
  }
  for (const Case& c : {Case{" 1234.5 100", false, 0, 0}, Case{"1234.5,100", true, 1234.5, 100},
                        Case{"1234.5", true, 1234.5, 0}, Case{"1.2e3 5", true, 1.2, 3},
                        Case{"1234.5\t  7.25", true, 1234.5, 7.25}, Case{"# header", false, 0, 0}}) {
    SCOPED_TRACE(c.line);
    SearchPeakList peaks;
    EXPECT_EQ(TextPeakListReader::readLine(c.line, peaks), c.read);
    if (!c.read) continue;
    ASSERT_EQ(peaks.peaks().size(), 1u);
    EXPECT_DOUBLE_EQ(peaks.peaks()[0].mhPlus, c.mhPlus);
    EXPECT_DOUBLE_EQ(peaks.peaks()[0].area, c.area);
  }
  std::setlocale(LC_ALL, "C");
}

TEST_F(EngineJobFiles, TextPeakListFilesAreBoundedAndMustBeText) {
  struct Case {
    std::string bytes;
    RequestResult result;
    std::size_t peaks;
  };
  const std::vector<Case> cases = {
      {peakLines(1000), kRequestOk, 1000},
      {"1000.5 10\r\n2000.25 3\r\n", kRequestOk, 2},
      {peakLines(1001), WIZ_E_CANNOT_OPEN, 0},
      {peakLines(5000), WIZ_E_CANNOT_OPEN, 0},
      {std::string("1000.5 10\n\x01\n", 12), WIZ_E_CANNOT_OPEN, 0},
      {"title\nno peaks here\n", WIZ_E_UNKNOWN_FORMAT, 0},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    ApplicationLog log;
    SearchPeakList peaks;
    EXPECT_EQ(TextPeakListReader::read(write("peaks.txt", cases[i].bytes), peaks, &log), cases[i].result);
    EXPECT_EQ(peaks.peaks().size(), cases[i].peaks);
    const bool tooMany = cases[i].bytes.size() > 1000 * 9 && cases[i].result == WIZ_E_CANNOT_OPEN;
    EXPECT_EQ(log.text().find(L"File contains more than 1000 peaks.") != std::wstring::npos, tooMany);
  }
}

TEST_F(EngineJobFiles, FormatDetectionOrder) {
  const std::string wiff = write("sample.WIFF", "x");
  const std::string yepFolder = folder + "/sample.d";
  write("sample.d/analysis.YEP", "x");
  write("sample.d/Analysis.baf", "x");
  const std::string v2 = folder + "/runs.v2/sample";
  std::filesystem::create_directories(v2);
  write("mass/_HEADER.TXT", "x");
  write("scan.run.gz", "x");
  struct Case {
    std::string path;
    std::vector<int32_t> formats;
    std::vector<int32_t> order;
  };
  const std::vector<Case> cases = {
      {wiff, {1, 11}, {11, 1, 0}},
      {wiff, {0, 1, 3, 10, 11}, {10, 11, 1, 0}},
      {yepFolder, {2, 6, 9, 12}, {6, 9, 12}},
      {folder + "/mass", {2, 10}, {2}},
      {folder + "/scan.run.gz", {3, 7}, {7, 0}},
      {v2, {0, 3, 10}, {}},
      {write("a.T2D", "x"), {3, 10}, {3, 10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FormatDetector::tryOrder(c.path, c.formats), c.order);
  }
  EXPECT_EQ(FormatDetector::extension(v2).substr(FormatDetector::extension(v2).size() - 10), ".v2/sample");
  EXPECT_EQ(FormatDetector::extension("/a/b"), "");
}

TEST(EngineJobCodes, EngineOpenFailuresMapToJobCodes) {
  const std::vector<std::pair<uint32_t, RequestResult>> cases = {
      {0x80040802u, WIZ_E_CANNOT_OPEN},         {0x80040805u, WIZ_E_CANNOT_OPEN},
      {0x80040806u, WIZ_E_CANNOT_OPEN},         {0x80040804u, WIZ_E_NO_SAMPLES},
      {0x8004081Au, WIZ_E_NO_SCANS},            {0x80040821u, WIZ_E_ACQUISITION_RUNNING},
      {0x8004082Eu, WIZ_E_MISSING_GZIP},        {0x80004005u, static_cast<RequestResult>(0x80004005u)},
  };
  for (const auto& [engine, job] : cases) EXPECT_EQ(CEngineJob::mapOpenFailure(static_cast<HRESULT>(engine)), job);
}

TEST_F(EngineJobFiles, MissingPathIsReportedWithTheLogLine) {
  auto log = std::make_shared<ApplicationLog>();
  CEngineJob job(log);
  EXPECT_EQ(job.openPath(PAL::fromUtf8(folder + "/absent.mzXML"), -1), WIZ_E_FILE_NOT_FOUND);
  EXPECT_NE(log->text().find(L"Datasource '" + PAL::fromUtf8(folder) + L"/absent.mzXML' doesn't exist"),
            std::wstring::npos);
}

TEST_F(EngineJobFiles, TextFileOpensWithoutTheEngineAndStopMassesMarkPeaks) {
  WizardPreferences preferences;
  preferences.setDefaults(kGroupAll);
  CEngineJob job(std::make_shared<ApplicationLog>());
  job.attach(nullptr, &preferences);
  ASSERT_EQ(job.openPath(PAL::fromUtf8(write("list.txt", "999.4 1\n1000.5 2\n1500 3\n")), 0), kRequestOk);
  EXPECT_EQ(job.sampleName(), L"list.txt");
  EXPECT_FALSE(job.openedByEngine());
  preferences.activeStopMasses = {L"1000.000"};
  preferences.currentProcessing()->peptideTolerance = 0.5;
  preferences.currentProcessing()->peptideToleranceUnit = L"Da";
  EXPECT_EQ(job.removeStopMasses(), 1);
  ASSERT_EQ(job.peaks().peaks().size(), 3u);  // excluded peaks stay in the list
  EXPECT_EQ(job.peaks().peaks()[1].excluded, 1);
  EXPECT_EQ(job.peaks().peaks()[0].excluded, 0);
}

TEST(SearchPeakListFromEngine, MissingPeakListIsAPointerError) {
  SearchPeakList peaks;
  try {
    peaks.fillFromEngine(nullptr);
    FAIL() << "no error";
  } catch (const _com_error& error) {
    EXPECT_EQ(error.Error(), E_POINTER);
  }
  EXPECT_TRUE(peaks.peaks().empty());
}

TEST(EngineJobStopMasses, ToleranceFollowsTheUnit) {
  struct Case {
    const wchar_t* unit;
    double mass, value, tolerance;
  };
  for (const Case& c : {Case{L"%", 2000.0, 0.1, 2.0}, Case{L"mmu", 2000.0, 500.0, 0.5},
                        Case{L"ppm", 2000.0, 50.0, 0.1}, Case{L"Da", 2000.0, 0.3, 0.3}}) {
    double tolerance = -1;
    ASSERT_TRUE(CEngineJob::tolerance(c.mass, c.value, c.unit, tolerance));
    EXPECT_NEAR(tolerance, c.tolerance, 1e-12) << PAL::toUtf8(c.unit);
  }
  double unused = 0;
  EXPECT_FALSE(CEngineJob::tolerance(1000, 1, L"da", unused));
}

namespace {

class RealEngineJob : public apitest::ApiTest {
 protected:
  std::string sample(const char* name) { return std::string(HALVORN_TEST_DATA_DIR) + "/mzxml/" + name; }
  void attach() {
    preferences.setDefaults(kGroupAll);
    ASSERT_EQ(CoCreateInstance(CLSID_Strovel, nullptr, CLSCTX_ALL, com::InterfaceId<IStrovel>::value(),
                               engine.putVoid()),
              S_OK);
    ASSERT_EQ(job.attach(engine.get(), &preferences), S_OK);
  }

  WizardPreferences preferences;
  com::ComPtr<IStrovel> engine;
  std::shared_ptr<ApplicationLog> log = std::make_shared<ApplicationLog>();
  CEngineJob job{log};
};

}  // namespace

TEST_F(RealEngineJob, DefaultsComeFromTheEngine) {
  preferences.setDefaults(kGroupAll);
  EXPECT_NE(std::find(preferences.supportedFormats.begin(), preferences.supportedFormats.end(), 10),
            preferences.supportedFormats.end());
  const ProcessingPreferences& all = *preferences.currentProcessing();
  EXPECT_EQ(all.baselineCorrect, 1);
  EXPECT_GT(all.maxPeakCount, 0);
}

TEST_F(RealEngineJob, MsMsSampleIsRefused) {
  attach();
  EXPECT_EQ(job.openPath(PAL::fromUtf8(sample("run-2scans.mzXML")), -1), WIZ_E_MSMS_DATA);
  EXPECT_EQ(job.experimentType(), 5);
}

TEST_F(RealEngineJob, MsSampleGivesPeaksInsideTheScanRange) {
  attach();
  ASSERT_EQ(job.openPath(PAL::fromUtf8(sample("run-ms1.mzXML")), -1), kRequestOk);
  EXPECT_EQ(job.experimentType(), 0);
  EXPECT_TRUE(job.openedByEngine());
  // The progress sink, connected as the job starts, gets the engine's progress on this thread.
  CRAXOMonitor* created = nullptr;
  ASSERT_EQ(com::createObject(&created), S_OK);
  const auto progress = com::ComPtr<CRAXOMonitor>::attach(created);
  progress->createMonitor();
  ASSERT_EQ(engine->put_ProgressMonitor(progress->monitor()), S_OK);
  ASSERT_EQ(job.startPeakPicking([&] {
    if (!progress->advise()) return false;
    progress->reset();
    return true;
  }),
            kRequestOk);
  const auto lists = job.peakListCollection();
  ASSERT_TRUE(lists);
  ASSERT_TRUE(apitest::pumpUntil([&] {
    raxoProcessingStatus_e status{};
    return SUCCEEDED(lists->get_Status(&status)) && status != raxoProcessingStatusInProgress;
  }));
  raxoProcessingStatus_e status{};
  ASSERT_EQ(lists->get_Status(&status), S_OK);
  ASSERT_EQ(status, raxoProcessingStatusCompleted);
  EXPECT_TRUE(apitest::pumpUntil([&] { return progress->finished() != 0; }));
  progress->unadvise();
  engine->put_ProgressMonitor(nullptr);
  job.collectPeaks();
  const auto& peaks = job.peaks().peaks();
  ASSERT_FALSE(peaks.empty());
  EXPECT_EQ(job.peaks().ionPolarity(), 0);
  for (const SearchPeak& peak : peaks) {
    EXPECT_GE(peak.mhPlus, 400.0);
    EXPECT_LE(peak.mhPlus, 1800.0);
    EXPECT_EQ(peak.excluded, 0);
  }
}

TEST(EngineJobIndependentCheck, OpenMsFileInfoReadsTheBundledSample) {
  const char* tool = "/usr/bin/FileInfo";
  if (::access(tool, X_OK) != 0) GTEST_SKIP() << "OpenMS FileInfo (package topp) is not installed";
  const std::string folder = makeTestFolderWithRegistry("wizfileinfo");
  const std::string out = folder + "/fileinfo.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const std::string sample = std::string(HALVORN_TEST_DATA_DIR) + "/mzxml/run-ms1.mzXML";
  std::vector<std::string> args = {tool, "-in", sample};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, tool, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(out);
  const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(output.find("Number of spectra: 1\n"), std::string::npos) << output;
  EXPECT_NE(output.find("MS levels: 1\n"), std::string::npos) << output;
  EXPECT_NE(output.find("Total number of peaks: 1313\n"), std::string::npos) << output;
}
