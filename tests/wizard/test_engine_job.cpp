// The engine job: text peak lists, the order of format detection, engine failure codes, stop
// masses, and opening and peak picking of mzXML samples with the real engine.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <future>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../ds_zirido_zodi/zirido/xmass_fixture.h"
#include "api_test_support.h"
#include "job/engine_job.h"
#include "fake_engine_script.h"
#include "job/format_detector.h"
#include "job/job_result_codes.h"
#include "pal/code_cvt.h"
#include "platform/com/com_error.h"
#include "job/raxo_monitor.h"
#include "limited_child.h"
#include "pal/utf8_lenient.h"
#include "test_folder.h"
#include "job/text_peak_list_reader.h"

using namespace wizard;

namespace {

// Base for the tests that need files on disk but no registered engine: SetUp() takes a test
// folder, write() puts files into it and hands back the path to give to the code under test.
class EngineJobFiles : public ::testing::Test {
 protected:
  void SetUp() override { folder = makeTestFolderWithRegistry("wizjob"); }

  // Missing parent folders are made first, so a name such as "sample.d/analysis.YEP" also builds
  // the analysis folder. Binary mode keeps "\r\n" and control bytes as given. The stream is a
  // temporary, so the file is closed before the path is returned; a file of the same name is
  // overwritten, which the loop over "peaks.txt" relies on.
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // For the counts used here every line has 10 bytes, from "1000.5 10\n" upwards, so 1001 peaks
  // make 10010 bytes. The size test in TextPeakListFilesAreBoundedAndMustBeText depends on that.
  static std::string peakLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::to_string(1000 + i) + ".5 10\n";
    return text;
  }

  std::string folder;
};

}  // namespace

// Runs under a locale whose decimal sign is a comma, where a reader built on strtod would stop at
// the dot and take 1234.5 as 1234.
TEST_F(EngineJobFiles, TextPeakLinesReadLocaleIndependently) {
  struct Case {
    const char* line;
    bool read;
    double mhPlus;
    double area;
  };
  const char* commaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C"};
  // setlocale returns null and changes nothing for a locale that is not installed, so the loop
  // stops at the first one present. "C" comes last and is always there; on such a machine the
  // cases still run, but with a decimal dot.
  for (const char* locale : commaLocales) {
    if (std::setlocale(LC_ALL, locale) != nullptr) break;
  }
  // A leading space refuses the line, a comma separates mass from area, and a missing area reads
  // as 0. An exponent is not understood: in "1.2e3 5" the mass ends at the "e", the 3 after it
  // becomes the area and the 5 is left out.
  for (const Case& c : {Case{" 1234.5 100", false, 0, 0}, Case{"1234.5,100", true, 1234.5, 100},
                        Case{"1234.5", true, 1234.5, 0}, Case{"1.2e3 5", true, 1.2, 3},
                        Case{"1234.5\t  7.25", true, 1234.5, 7.25}, Case{"# header", false, 0, 0},
                        // Digits and dots that form no mass hold no peak: never a peak of 0.
                        Case{"...", false, 0, 0}, Case{". 5", false, 0, 0}, Case{"0 5", false, 0, 0}}) {
    SCOPED_TRACE(c.line);
    // A new list for each line, so that the size of 1 below counts this line's peak alone.
    SearchPeakList peaks;
    EXPECT_EQ(TextPeakListReader::readLine(c.line, peaks), c.read);
    if (!c.read) continue;
    ASSERT_EQ(peaks.peaks().size(), 1u);
    EXPECT_DOUBLE_EQ(peaks.peaks()[0].mhPlus, c.mhPlus);
    EXPECT_DOUBLE_EQ(peaks.peaks()[0].area, c.area);
  }
  // The locale belongs to the whole process; it is set back so that later tests do not run with a
  // decimal comma.
  std::setlocale(LC_ALL, "C");
}

// The limit is 1000 peaks: exactly 1000 are read, while 1001 refuse the whole file and leave the
// list empty instead of keeping the first 1000. A control byte refuses the file as well, even
// after a good peak line, whereas an overlong line without a peak is passed over and the peak
// after it is still read.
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
      // One long line that holds no peak (once the single peak 0.000 0.000), never held whole.
      {std::string(3 << 20, '.'), WIZ_E_UNKNOWN_FORMAT, 0},
      {std::string(3 << 20, '7') + " 5\n", WIZ_E_UNKNOWN_FORMAT, 0},
      {std::string(3 << 20, '.') + "\n1000.5 10\n", kRequestOk, 1},
      {"", WIZ_E_UNKNOWN_FORMAT, 0},
      {"1000.5 10", kRequestOk, 1},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    // Log and list are new for each case; a message or peak left by an earlier file would spoil
    // the checks below.
    ApplicationLog log;
    SearchPeakList peaks;
    EXPECT_EQ(TextPeakListReader::read(write("peaks.txt", cases[i].bytes), peaks, &log), cases[i].result);
    EXPECT_EQ(peaks.peaks().size(), cases[i].peaks);
    // Two kinds of case end in WIZ_E_CANNOT_OPEN, and the size tells them apart: 1001 lines make
    // 10010 bytes, above the bound of 9000, and must log the limit; the file with the control byte
    // has 12 bytes and must not. The files of 3 MB are larger still but have another result.
    const bool tooMany = cases[i].bytes.size() > 1000 * 9 && cases[i].result == WIZ_E_CANNOT_OPEN;
    EXPECT_EQ(log.text().find(L"File contains more than 1000 peaks.") != std::wstring::npos, tooMany);
  }
}

// A named pipe (or a folder) is no peak list: refused at once with its cause in the log, never
// waited on. The old read waited for a writer for good; the test writes into the pipe after
// its limit so that it ends either way.
TEST_F(EngineJobFiles, TextPeakListReadRefusesWhatIsNoRegularFile) {
  // A pipe that carries a peak list's name, so the name gives no hint that it is not a regular
  // file.
  const std::string pipe = folder + "/peaks.txt";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ApplicationLog log;
  SearchPeakList peaks;
  // Read on a second thread, because opening a pipe for reading blocks until a writer comes; on
  // this thread a blocked read would hang the whole test run.
  auto reading = std::async(std::launch::async, [&] { return TextPeakListReader::read(pipe, peaks, &log); });
  const bool answered = reading.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  if (!answered) {
    // Opening the write end releases a reader blocked in open, and closing it gives that reader
    // the end of the file. Without this, reading.get() below would wait for good. O_NONBLOCK makes
    // the open fail at once, instead of blocking, when no reader is there.
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  EXPECT_TRUE(answered) << "the read waited on a named pipe";
  EXPECT_EQ(reading.get(), WIZ_E_CANNOT_OPEN);
  EXPECT_NE(log.text().find(L"peaks.txt"), std::wstring::npos) << PAL::toUtf8(log.text());
  // The test folder itself serves as the second thing that is no regular file; the list must still
  // be empty after both refusals.
  EXPECT_EQ(TextPeakListReader::read(folder, peaks, &log), WIZ_E_CANNOT_OPEN);
  EXPECT_TRUE(peaks.peaks().empty());
}

// A read on its own thread ends when it is cancelled; a file named in Latin-1 is read.
TEST_F(EngineJobFiles, TextPeakListReadIsCancelledAndTakesAnyName) {
  const std::string latin1 = write("caf\xE9.txt", peakLines(3));
  SearchPeakList peaks;
  // The flag is already set when the read begins, so the outcome does not depend on timing:
  // kCancelled comes back and no peak is kept.
  const std::atomic<bool> cancelled{true};
  EXPECT_EQ(TextPeakListReader::read(latin1, peaks, nullptr, &cancelled), TextPeakListReader::kCancelled);
  EXPECT_TRUE(peaks.peaks().empty());
  // The same list and file with the flag clear give all three peaks, so the cancelled read left
  // nothing behind that hinders the next one.
  const std::atomic<bool> going{false};
  EXPECT_EQ(TextPeakListReader::read(latin1, peaks, nullptr, &going), kRequestOk);
  EXPECT_EQ(peaks.peaks().size(), 3u);
}

// Lines too long to hold a peak are skipped and counted in the log; a line of exactly the
// longest length still holds its peak.
TEST_F(EngineJobFiles, TextPeakLinesTooLongAreCountedInTheLog) {
  // The prefix "1500.5 7" has 8 bytes, so longest - 8 spaces bring the line to exactly the limit.
  // The "\r" of its line end comes on top of that and must not make it too long.
  const std::size_t longest = TextPeakListReader::kMaxLineBytes;
  const std::string kept = "1500.5 7" + std::string(longest - 8, ' ');
  // Three lines hold peaks (1000.5, 1500.5 and 2000.5) and three are too long: one byte over the
  // limit, three times the limit, and one byte over without a line end at the end of the file. The
  // last one checks that a skipped line is counted even when no newline closes it.
  const std::string list = write("long.txt", "1000.5 10\n" + std::string(longest + 1, '1') + "\n" + kept + "\r\n" +
                                                  std::string(3 * longest, '2') + "\n2000.5 3\n" +
                                                  std::string(longest + 1, '3'));
  ApplicationLog log;
  SearchPeakList peaks;
  EXPECT_EQ(TextPeakListReader::read(list, peaks, &log), kRequestOk);
  EXPECT_EQ(peaks.peaks().size(), 3u);
  // The 4096 in the text is written out, so a change of kMaxLineBytes has to be followed here.
  EXPECT_NE(log.text().find(L"3 lines longer than 4096 bytes skipped: " + PAL::fileNameToWide(list)), std::wstring::npos)
      << PAL::toUtf8(log.text());
  // Nothing skipped, nothing told.
  ApplicationLog quiet;
  SearchPeakList few;
  EXPECT_EQ(TextPeakListReader::read(write("short.txt", peakLines(3)), few, &quiet), kRequestOk);
  EXPECT_EQ(quiet.text().find(L"skipped"), std::wstring::npos);
}

// A file that cannot be opened is told with the system's reason and its path (its own bytes: it
// is shown escaped where it is shown), not as a format that no reader knows.
TEST_F(EngineJobFiles, AFileThatCannotBeOpenedIsNamedWithItsReason) {
  // Neither the folder nor the file exists, and the lone byte E9 is not valid UTF-8; the message
  // must still carry the path unchanged.
  const std::string missing = folder + "/dossier-\xE9t\xE9/caf\xE9.mzXML";
  EngineJob job(std::make_shared<ApplicationLog>());
  EXPECT_EQ(job.openPath(PAL::fileNameToWide(missing), -1), WIZ_E_FILE_NOT_FOUND);
  EXPECT_EQ(job.openFailure(), L"The file does not exist: " + PAL::fileNameToWide(missing));

  // The superuser reads every file: the child that tries drops to an ordinary account first.
  ::chmod(folder.c_str(), 0755);
  // The folder was set to 0755 so that the other account can reach the file; the refusal then
  // comes from the file's own mode of 0 and not from the way to it.
  const std::string locked = write("caf\xE9.txt", peakLines(3));
  ::chmod(locked.c_str(), 0);
  // The first function gives up the superuser's rights, the second makes the check and hands its
  // result back as the code tested below. The group is changed before the user, because after
  // setuid the process would no longer have the right to change its group. A run that is not the
  // superuser's needs no change.
  const ChildOutcome outcome = runInLimitedChild(
      [] { return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0); },
      [&] {
        EngineJob denied(std::make_shared<ApplicationLog>());
        if (denied.openPath(PAL::fileNameToWide(locked), -1) != WIZ_E_CANNOT_OPEN) return 1;
        return denied.openFailure() == L"Permission denied: " + PAL::fileNameToWide(locked) ? 0 : 2;
      });
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.code, 0) << "1: another result, 2: another reason";
  WizardPreferences preferences;
  preferences.setDefaults(kGroupAll);
  // The counterpart: with the mode back at 0600 the same file opens and openFailure() is empty.
  // Format 0 reads a text peak list without the engine, so a null engine is enough for attach().
  EngineJob opened(std::make_shared<ApplicationLog>());
  opened.attach(nullptr, &preferences);
  ::chmod(locked.c_str(), 0600);
  EXPECT_EQ(opened.openPath(PAL::fileNameToWide(locked), 0), kRequestOk);
  EXPECT_TRUE(opened.openFailure().empty());
}

// Each file holds just "x", so the expected orders can come from names alone and not from
// contents.
TEST_F(EngineJobFiles, FormatDetectionOrder) {
  const std::string wiff = write("sample.WIFF", "x");
  // This folder holds the marker files of two formats, both in mixed case. Detection has to ignore
  // case and keep every matching candidate, which gives 6, 9 and 12.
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
  // The second list is what the engine supports, the third what is tried. A supported format that
  // does not fit the name is dropped, such as 3 for the .WIFF file. For the files 0 comes last
  // even where it is not in the supported list: {1, 11} becomes {11, 1, 0}. The folders get no 0,
  // and a folder without a known marker gets no candidates at all.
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
  // The dot is looked for in the whole path and not just in its last part, so the folder "runs.v2"
  // gives "sample" an extension that ends in ".v2/sample". Just the last 10 characters are
  // compared.
  EXPECT_EQ(FormatDetector::extension(v2).substr(FormatDetector::extension(v2).size() - 10), ".v2/sample");
  EXPECT_EQ(FormatDetector::extension("/a/b"), "");
}

// A path to the marker file of an analysis folder stands for the folder, as the file dialog
// and a dropped file give it; other paths stand for themselves.
TEST_F(EngineJobFiles, MarkerFileStandsForItsFolder) {
  write("1SRef/FID", "x");
  write("1SRef/acqus", "x");
  write("run.d/Analysis.BAF", "x");
  write("esq.d/analysis.yep", "x");
  write("mass/_HEADER.TXT", "x");
  write("plain/fid.txt", "x");
  std::filesystem::create_directories(folder + "/dir/fid");
  struct Case {
    std::string path;
    std::string stands;
    std::vector<int32_t> formats;
    std::vector<int32_t> order;
  };
  // The marker names match in any case. Another file of the same folder, such as acqus beside FID,
  // stands for itself and is offered as an ordinary file: 5 is dropped and the order is {10, 0}.
  // The name must match as a whole, so "fid.txt" is no marker.
  const std::vector<Case> cases = {
      {folder + "/1SRef/FID", folder + "/1SRef", {5, 10}, {5}},
      {folder + "/1SRef", folder + "/1SRef", {5, 10}, {5}},
      {folder + "/run.d/Analysis.BAF", folder + "/run.d", {12, 10}, {12}},
      {folder + "/esq.d/analysis.yep", folder + "/esq.d", {6, 10}, {6}},
      {folder + "/mass/_HEADER.TXT", folder + "/mass", {2, 10}, {2}},
      {folder + "/1SRef/acqus", folder + "/1SRef/acqus", {5, 10}, {10, 0}},
      {folder + "/plain/fid.txt", folder + "/plain/fid.txt", {5, 10}, {10, 0}},
      {folder + "/dir/fid", folder + "/dir/fid", {5}, {}},  // a folder named so is no marker
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FormatDetector::analysisPath(c.path), c.stands);
    // tryOrder() is given the path as it was named, not the result of analysisPath(), so it has to
    // recognise a marker file by itself.
    EXPECT_EQ(FormatDetector::tryOrder(c.path, c.formats), c.order);
  }
}

// Three engine codes share WIZ_E_CANNOT_OPEN. A code without a mapping, here 0x80004005, passes
// through unchanged, so the caller still sees the engine's own failure.
TEST(EngineJobCodes, EngineOpenFailuresMapToJobCodes) {
  const std::vector<std::pair<uint32_t, RequestResult>> cases = {
      {0x80040802u, WIZ_E_CANNOT_OPEN},         {0x80040805u, WIZ_E_CANNOT_OPEN},
      {0x80040806u, WIZ_E_CANNOT_OPEN},         {0x80040804u, WIZ_E_NO_SAMPLES},
      {0x8004081Au, WIZ_E_NO_SCANS},            {0x80040821u, WIZ_E_ACQUISITION_RUNNING},
      {0x8004082Eu, WIZ_E_MISSING_GZIP},        {0x80004005u, static_cast<RequestResult>(0x80004005u)},
  };
  for (const auto& [engine, job] : cases) EXPECT_EQ(EngineJob::mapOpenFailure(static_cast<HRESULT>(engine)), job);
}

// The job has neither engine nor preferences attached: the path is checked before either is
// needed.
TEST_F(EngineJobFiles, MissingPathIsReportedWithTheLogLine) {
  auto log = std::make_shared<ApplicationLog>();
  EngineJob job(log);
  EXPECT_EQ(job.openPath(PAL::fromUtf8(folder + "/absent.mzXML"), -1), WIZ_E_FILE_NOT_FOUND);
  EXPECT_NE(log->text().find(L"Datasource '" + PAL::fromUtf8(folder) + L"/absent.mzXML' doesn't exist"),
            std::wstring::npos);
}

// With format 0 the job reads the peak list itself, so attach() gets a null engine and the sample
// is named after the file.
TEST_F(EngineJobFiles, TextFileOpensWithoutTheEngineAndStopMassesMarkPeaks) {
  WizardPreferences preferences;
  preferences.setDefaults(kGroupAll);
  EngineJob job(std::make_shared<ApplicationLog>());
  job.attach(nullptr, &preferences);
  ASSERT_EQ(job.openPath(PAL::fromUtf8(write("list.txt", "999.4 1\n1000.5 2\n1500 3\n")), 0), kRequestOk);
  EXPECT_EQ(job.sampleName(), L"list.txt");
  EXPECT_FALSE(job.openedByEngine());
  // Stop masses are kept as text. With 1000.000 and 0.5 Da, the peak at 1000.5 lies exactly on the
  // bound and is marked, while 999.4 is 0.6 away and stays; 1000.5 and 0.5 have exact binary
  // values, so rounding does not decide the case.
  preferences.activeStopMasses = {L"1000.000"};
  preferences.currentProcessing()->peptideTolerance = 0.5;
  preferences.currentProcessing()->peptideToleranceUnit = L"Da";
  EXPECT_EQ(job.removeStopMasses(), 1);
  ASSERT_EQ(job.peaks().peaks().size(), 3u);  // excluded peaks stay in the list
  EXPECT_EQ(job.peaks().peaks()[1].excluded, 1);
  EXPECT_EQ(job.peaks().peaks()[0].excluded, 0);
}

// A try block instead of EXPECT_THROW, because the HRESULT inside the exception is checked too.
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

// The result is in Da: 0.1 % of 2000 is 2.0, 500 mmu are 0.5, and 50 ppm of 2000 are 2000 * 50 /
// 1000000 = 0.1. A value in Da is taken as it is, whatever the mass.
TEST(EngineJobStopMasses, ToleranceFollowsTheUnit) {
  struct Case {
    const wchar_t* unit;
    double mass, value, tolerance;
  };
  for (const Case& c : {Case{L"%", 2000.0, 0.1, 2.0}, Case{L"mmu", 2000.0, 500.0, 0.5},
                        Case{L"ppm", 2000.0, 50.0, 0.1}, Case{L"Da", 2000.0, 0.3, 0.3}}) {
    // Starts at a value that no case expects, so a call that returned true without setting it
    // would show.
    double tolerance = -1;
    ASSERT_TRUE(EngineJob::tolerance(c.mass, c.value, c.unit, tolerance));
    EXPECT_NEAR(tolerance, c.tolerance, 1e-12) << PAL::toUtf8(c.unit);
  }
  double unused = 0;
  // Unit names are matched with their case: "da" is no unit and gives false.
  EXPECT_FALSE(EngineJob::tolerance(1000, 1, L"da", unused));
}

namespace {

// The job over the scripted fake engine, registered in the test's own registry folder.
class ScriptedEngineJob : public ::testing::Test {
 protected:
  // COM has to be initialised on this thread before start() can create the engine;
  // CoUninitialize() in TearDown() is its counterpart.
  void SetUp() override {
    folder = makeTestFolderWithRegistry("wizfake");
    registry = folder + "/registry";
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_EQ(fake_engine::registerInto(registry), S_OK);
  }
  void TearDown() override { CoUninitialize(); }

  // A new job over a fresh engine that follows `script`; the call log starts empty.
  void start(const std::string& script) {
    // The script must be in place before setDefaults(), because defaults come from the engine: the
    // "option MaxIterations 500" of a later test arrives in the preferences this way. As
    // setDefaults() runs on every start, a test puts its own preferences after start(), not
    // before.
    fake_engine::writeScript(registry, script);
    preferences.setDefaults(kGroupAll);
    ASSERT_EQ(CoCreateInstance(CLSID_Strovel, nullptr, CLSCTX_ALL, com::InterfaceId<IStrovel>::value(),
                               engine.putVoid()),
              S_OK);
    // The job takes the log that is current now, so a test that wants an empty log replaces `log`
    // before it calls start().
    job = std::make_unique<EngineJob>(log);
    ASSERT_EQ(job->attach(engine.get(), &preferences), S_OK);
    // Written a second time to drop the calls made while creating and attaching; calls() then
    // holds just those of the step under test.
    fake_engine::writeScript(registry, script);
  }
  // For a folder the path itself is made, for a file its parent folders and then the file. The
  // single byte in it does not matter to the scripted engine, which answers from its script.
  std::string make(const std::string& name, bool isFolder = false) {
    const std::string path = folder + "/" + name;
    std::filesystem::create_directories(isFolder ? std::filesystem::path(path) : std::filesystem::path(path).parent_path());
    if (!isFolder) std::ofstream(path) << "x";
    return path;
  }
  // With no names given the whole call log is returned; otherwise the lines of the named calls,
  // with their arguments.
  std::vector<std::string> calls(const std::vector<std::string>& names = {}) const {
    return fake_engine::calls(registry, names);
  }
  // The format and parameters of each Open, e.g. "3 -".
  std::vector<std::string> opens() const {
    std::vector<std::string> out;
    for (const std::string& line : calls({"Open"})) {
      std::istringstream words(line);
      std::string name, format, sample, parameters;
      // Splitting at spaces works because the parameters hold none: "IsCentroided=0,ScanType=0" is
      // one word. The third word is read just to step over it.
      words >> name >> format >> sample >> parameters;
      out.push_back(format + " " + parameters);
    }
    return out;
  }

  std::string folder;
  std::string registry;
  WizardPreferences preferences;
  com::ComPtr<IStrovel> engine;
  std::shared_ptr<ApplicationLog> log = std::make_shared<ApplicationLog>();
  std::unique_ptr<EngineJob> job;
};

}  // namespace

// Checks both the job's result and the exact Open calls, since a needless retry or a format tried
// in the wrong place would not show in the result alone.
TEST_F(ScriptedEngineJob, FormatsAreTriedInOrderAndEngineFailuresMapToJobCodes) {
  const std::string params = "IsCentroided=0,ScanType=0";
  struct Case {
    std::string path;
    std::string script;
    int32_t format;
    int32_t treatAsCentroided;
    RequestResult result;
    std::vector<std::string> opens;
  };
  const std::string wiff = make("sample.WIFF");
  const std::string lowerWiff = make("other.wiff");
  const std::string zirido = make("run.d", true);
  make("run.d/Analysis.yep");
  make("run.d/Analysis.baf");
  const std::string v2 = make("runs.v2/sample", true);
  const std::string t2d = make("spot.t2d");
  const std::string mzxml = make("run.mzXML");
  // Several codes after "open 3" answer successive opens. After 0x8004080F or 0x8004080A the same
  // format is opened once more with parameters, while 0x80040802 ends the attempt after one Open.
  // When the format is detected, a failure moves on to the next candidate. In the first case, with
  // treatAsCentroided at 1, format 0 never reaches the engine; in the second, with 0, it is opened
  // there with the parameters.
  const std::vector<Case> cases = {
      {wiff, "formats 1 11\nopen 11 E_FAIL\nopen 1 E_FAIL\n", -1, 1, WIZ_E_UNKNOWN_FORMAT, {"11 -", "1 -"}},
      {lowerWiff, "formats 0 1 10 11\nopen 10 E_FAIL\nopen 11 E_FAIL\nopen 1 E_FAIL\n", -1, 0, kRequestOk,
       {"10 -", "11 -", "1 -", "0 " + params}},
      {zirido, "formats 6 12\n", -1, 1, kRequestOk, {"6 -"}},
      {v2, "formats 0 3 10\n", -1, 1, WIZ_E_UNKNOWN_FORMAT, {}},
      {t2d, "formats 3\nopen 3 0x8004080F S_OK\n", 3, 1, kRequestOk, {"3 -", "3 " + params}},
      {t2d, "formats 3\nopen 3 0x8004080A S_OK\n", 3, 1, kRequestOk, {"3 -", "3 " + params}},
      {t2d, "formats 3\nopen 3 0x80040802\n", 3, 1, WIZ_E_CANNOT_OPEN, {"3 -"}},
      {mzxml, "open 10 0x80040802\n", 10, 1, WIZ_E_CANNOT_OPEN, {"10 -"}},
      {mzxml, "open 10 0x80040805\n", 10, 1, WIZ_E_CANNOT_OPEN, {"10 -"}},
      {mzxml, "open 10 0x80040806\n", 10, 1, WIZ_E_CANNOT_OPEN, {"10 -"}},
      {mzxml, "open 10 0x80040804\n", 10, 1, WIZ_E_NO_SAMPLES, {"10 -"}},
      {mzxml, "open 10 0x8004081A\n", 10, 1, WIZ_E_NO_SCANS, {"10 -"}},
      {mzxml, "open 10 0x80040821\n", 10, 1, WIZ_E_ACQUISITION_RUNNING, {"10 -"}},
      {mzxml, "open 10 0x8004082E\n", 10, 1, WIZ_E_MISSING_GZIP, {"10 -"}},
      // During detection a failed candidate is only an unknown format.
      {mzxml, "formats 10\nopen 10 0x80040821\n", -1, 1, WIZ_E_UNKNOWN_FORMAT, {"10 -"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " / " + c.script);
    start(c.script);
    // Set after start(), which loads the defaults.
    preferences.treatAsCentroided = c.treatAsCentroided;
    EXPECT_EQ(job->openPath(PAL::fromUtf8(c.path), c.format), c.result);
    EXPECT_EQ(opens(), c.opens);
  }
}

// Experiment types 0 and 1 count as MS data and stay open. For 2 and 5 the job closes the engine's
// data again with one CloseAll, yet type, sample name and sample id can still be read after the
// refusal.
TEST_F(ScriptedEngineJob, OnlyMsDataIsKeptOpen) {
  const std::string path = make("run.mzXML");
  for (int32_t type : {0, 1, 2, 5}) {
    SCOPED_TRACE(type);
    start("experiment " + std::to_string(type) + "\nsample_name Liver run 7\nsample_id S-7\n");
    const bool ms = type == 0 || type == 1;
    EXPECT_EQ(job->openPath(PAL::fromUtf8(path), 10), ms ? kRequestOk : WIZ_E_MSMS_DATA);
    EXPECT_EQ(job->experimentType(), type);
    EXPECT_EQ(job->msData(), ms);
    EXPECT_EQ(calls({"CloseAll"}).size(), ms ? 0u : 1u);
    EXPECT_EQ(job->sampleName(), L"Liver run 7");
    EXPECT_EQ(job->sampleId(), L"S-7");
  }
}

TEST_F(ScriptedEngineJob, OptionsArePutInOrderAndPutBack) {
  start("");
  // A reference into the preferences the job was attached to, so applyOptions() sees these values
  // without a further call.
  ProcessingPreferences& record = *preferences.currentProcessing();
  record.baselineCorrect = 1;
  record.minPeakMz = 150.0;
  record.maxPeakCount = 321;
  record.peakWidthMin = 0.02;
  record.peakWidthExpected = 0.2;
  record.peakWidthMax = 2.0;
  record.signalNoiseThreshold = 4.0;
  record.correlationThreshold = 0.6;
  record.rejectOutliers = 1;
  record.maxCharge = 3;
  record.aggregation = 1;
  record.regridPointsPerDa = 30;
  record.uncentroidHalfWidth = 0.3;
  record.uncentroidPointsPerDa = 25;
  ASSERT_EQ(job->applyOptions(), kRequestOk);
  // The whole call log is compared, so an added, missing or reordered call fails the test. Flags
  // arrive as the COM booleans -1 and 0, maxPeakCount is sent as MaxIterations, and the three peak
  // widths travel in one call. The changed options object is put back on the engine last.
  const std::vector<std::string> expected = {
      "get_ProcessingOptions",         "get_MS",
      "get_PeakSelection",             "put_BaselineCorrection -1",
      "SetFilteringPeakMZRange 150 100000", "put_MaxIterations 321",
      "SetPeakWidthRange 0.02 0.2 2",  "put_FilteringMinSNRatio 4",
      "put_FilteringThreshold 0.6",    "put_RejectWidthOutliers -1",
      "put_MaxPeakCharge 3",           "put_AggregationMethod 1",
      "put_RegriddingPointsPerDa 30",  "put_UncentroidingHalfWidth 0.3",
      "put_UncentroidingPointsPerDa 25", "put_ProcessingOptions same",
  };
  EXPECT_EQ(calls(), expected);
}

// An option may be refused in three ways: a charge of 41 that the fake engine does not take, a
// script's range of 1 to 100 that 500 exceeds, and a property set to fail. Each must end in
// WIZ_E_PROCESSING_OPTIONS.
TEST_F(ScriptedEngineJob, RejectedOptionValueFailsTheJob) {
  struct Case {
    std::string script;
    int32_t maxCharge;
    std::string lastPut;
  };
  for (const Case& c : {Case{"", 41, "put_MaxPeakCharge 41"},
                        Case{"range MaxIterations 1 100\n", 1, "put_MaxIterations 500"},
                        Case{"fail put_UncentroidingHalfWidth 0x80070005 read-only\n", 1,
                             "put_UncentroidingHalfWidth 0.2"}}) {
    SCOPED_TRACE(c.script);
    start(c.script + "option MaxIterations 500\n");
    preferences.currentProcessing()->maxCharge = c.maxCharge;
    EXPECT_EQ(job->applyOptions(), WIZ_E_PROCESSING_OPTIONS);
    const std::vector<std::string> all = calls();
    // back() on an empty vector is undefined, so an empty log has to stop the test here.
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), c.lastPut);  // nothing is put after the rejected value
  }
}

TEST_F(ScriptedEngineJob, PeakPickingUsesTheFirstScanUnlessScansAreSummed) {
  const std::string path = make("run.mzXML");
  struct Case {
    // 0 narrows the three scans to the first ("Subset 1 1") before peaks are picked and says so in
    // the log; 1 picks from all three and logs nothing of the kind.
    int32_t aggregation;
    std::vector<std::string> calls;
    bool onlyFirstLogged;
  };
  for (const Case& c : {Case{0, {"Subset 1 1", "CreatePeakLists 1"}, true}, Case{1, {"CreatePeakLists 3"}, false}}) {
    SCOPED_TRACE(c.aggregation);
    // Replaced before start(), or the "Only first scan" line of the first case would still be
    // found in the second.
    log = std::make_shared<ApplicationLog>();
    start("scans 3\npolarity 1\npeak 999.4 10\npeak 1000.5 20\npeak 1000.6 30\n");
    ASSERT_EQ(job->openPath(PAL::fromUtf8(path), 10), kRequestOk);
    preferences.currentProcessing()->aggregation = c.aggregation;
    bool advised = false;
    // The function given is called as the job starts and its true lets picking go on; the
    // assignment both records the call and supplies that true.
    ASSERT_EQ(job->startPeakPicking([&] { return advised = true; }), kRequestOk);
    EXPECT_TRUE(advised);
    EXPECT_EQ(calls({"Subset", "CreatePeakLists"}), c.calls);
    EXPECT_EQ(log->text().find(L"Only first scan is used") != std::wstring::npos, c.onlyFirstLogged);

    job->collectPeaks();
    ASSERT_EQ(job->peaks().peaks().size(), 3u);
    EXPECT_EQ(job->peaks().ionPolarity(), 1);
    EXPECT_DOUBLE_EQ(job->peaks().peaks()[1].mhPlus, 1000.5);
    EXPECT_DOUBLE_EQ(job->peaks().peaks()[1].area, 20.0);
    // A stop mass of 1000.0 with 0.5 Da: the bound is inclusive, and excluded peaks stay.
    preferences.activeStopMasses = {L"1000.0"};
    preferences.currentProcessing()->peptideTolerance = 0.5;
    preferences.currentProcessing()->peptideToleranceUnit = L"Da";
    // 999.4 and 1000.6 are both 0.6 away from the stop mass and stay; 1000.5 is exactly 0.5 away
    // and is marked.
    EXPECT_EQ(job->removeStopMasses(), 1);
    ASSERT_EQ(job->peaks().peaks().size(), 3u);
    EXPECT_EQ(job->peaks().peaks()[0].excluded, 0);
    EXPECT_EQ(job->peaks().peaks()[1].excluded, 1);
    EXPECT_EQ(job->peaks().peaks()[2].excluded, 0);
  }
}

namespace {

// The job over the real engine instead of the scripted one; attach() must be called before a test
// opens data.
class RealEngineJob : public apitest::ApiTest {
 protected:
  std::string sample(const char* name) { return std::string(HALVORN_TEST_DATA_DIR) + "/mzxml/" + name; }
  // An XMASS spectrum folder of a plate below `folder`; its path.
  static std::string xmassSpectrum(const std::string& folder) {
    const std::string spectrum = folder + "/maldi/0_A1/1/1SRef";
    std::vector<int32_t> values(400);
    // A flat level of 10 with a spike of 5010 at the indexes 20, 60 and so on up to 380, ten in
    // all.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int32_t>(10 + (i % 40 == 20 ? 5000 : 0));
    zirido_test::WriteXmassSpectrum(spectrum, zirido_test::TofSpectrum(values));
    return spectrum;
  }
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
  // Declared after `log`, since members are built in the order of declaration and the job takes
  // the log when it is made.
  EngineJob job{log};
};

}  // namespace

// No engine is attached here: setDefaults() has to reach it by itself to learn the formats and
// option values.
TEST_F(RealEngineJob, DefaultsComeFromTheEngine) {
  preferences.setDefaults(kGroupAll);
  EXPECT_NE(std::find(preferences.supportedFormats.begin(), preferences.supportedFormats.end(), 10),
            preferences.supportedFormats.end());
  const ProcessingPreferences& all = *preferences.currentProcessing();
  EXPECT_EQ(all.baselineCorrect, 1);
  EXPECT_GT(all.maxPeakCount, 0);
}

// An XMASS spectrum folder opens whether the path names the folder or its "fid", detected or
// with the format given (as the file dialog gives it).
TEST_F(RealEngineJob, XmassFolderOpensByFolderOrMarkerFile) {
  const std::string spectrum = xmassSpectrum(m_folder);
  attach();
  const struct {
    std::string path;
    int32_t format;
  } cases[] = {{spectrum, -1}, {spectrum + "/fid", -1}, {spectrum + "/fid", 5}, {spectrum, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.format));
    // A new job for each case, so that nothing opened before can make a later case pass.
    EngineJob fresh(log);
    ASSERT_EQ(fresh.attach(engine ? engine.get() : nullptr, &preferences), S_OK);
    EXPECT_EQ(fresh.openPath(PAL::fromUtf8(c.path), c.format), kRequestOk);
    EXPECT_TRUE(fresh.openedByEngine());
  }
}

// A data file or folder named in any bytes the file system allows (Latin-1 here, no UTF-8) is
// opened through the object model, the engine and its plug-in: an mzXML file by its name or in
// a folder of such a name, and an XMASS spectrum folder below one.
TEST_F(RealEngineJob, DataNamedInAnyBytesOpensThroughTheEngine) {
  const std::string latin1 = m_folder + "/caf\xE9.mzXML";
  const std::string inFolder = m_folder + "/dossier-\xE9t\xE9/run.mzXML";
  // copy_file does not make missing folders, so this one must exist before the second copy.
  std::filesystem::create_directories(m_folder + "/dossier-\xE9t\xE9");
  std::filesystem::copy_file(sample("run-ms1.mzXML"), latin1);
  std::filesystem::copy_file(sample("run-ms1.mzXML"), inFolder);
  const std::string spectrum = xmassSpectrum(m_folder + "/d\xE9");
  attach();
  const struct {
    std::string path;
    int32_t format;
  } cases[] = {{latin1, -1}, {latin1, 10}, {inFolder, -1}, {spectrum, -1}, {spectrum + "/fid", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.format));
    EngineJob fresh(log);
    ASSERT_EQ(fresh.attach(engine.get(), &preferences), S_OK);
    // fileNameToWide() and not fromUtf8(), because the names hold the byte E9 on its own, which is
    // not UTF-8.
    EXPECT_EQ(fresh.openPath(PAL::fileNameToWide(c.path), c.format), kRequestOk) << PAL::toUtf8(log->text());
    EXPECT_TRUE(fresh.openedByEngine());
  }
}

// The real engine reports type 5 for this sample, one of the types that OnlyMsDataIsKeptOpen
// refuses with a script.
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
  RaxoMonitor* created = nullptr;
  ASSERT_EQ(com::createObject(&created), S_OK);
  const auto progress = com::ComPtr<RaxoMonitor>::attach(created);
  // The monitor has to exist before it is handed to the engine in the next step, and the engine
  // must have it before picking starts.
  progress->createMonitor();
  ASSERT_EQ(engine->put_ProgressMonitor(progress->monitor()), S_OK);
  ASSERT_EQ(job.startPeakPicking([&] {
    // If the sink cannot be connected, false is returned to the job instead of going on without
    // progress.
    if (!progress->advise()) return false;
    progress->reset();
    return true;
  }),
            kRequestOk);
  const auto lists = job.peakListCollection();
  ASSERT_TRUE(lists);
  // Picking goes on after startPeakPicking() has returned, and its events reach this thread
  // through its message queue, so the wait has to pump messages. It ends on any status other than
  // "in progress", a failure included; that is why the status is read again below and must be
  // "completed".
  ASSERT_TRUE(apitest::pumpUntil([&] {
    raxoProcessingStatus_e status{};
    return SUCCEEDED(lists->get_Status(&status)) && status != raxoProcessingStatusInProgress;
  }));
  raxoProcessingStatus_e status{};
  ASSERT_EQ(lists->get_Status(&status), S_OK);
  ASSERT_EQ(status, raxoProcessingStatusCompleted);
  // The sink's own end event may come after the status has changed, so it is waited for
  // separately.
  EXPECT_TRUE(apitest::pumpUntil([&] { return progress->finished() != 0; }));
  // The sink is disconnected and taken from the engine before the peaks are collected, so no
  // further progress reaches it.
  progress->unadvise();
  engine->put_ProgressMonitor(nullptr);
  job.collectPeaks();
  const auto& peaks = job.peaks().peaks();
  ASSERT_FALSE(peaks.empty());
  EXPECT_EQ(job.peaks().ionPolarity(), 0);
  for (const SearchPeak& peak : peaks) {
    // The bounds are the scan range of the sample; a mass outside them would mean that peaks were
    // converted wrongly. No stop masses were applied, so no peak may be marked.
    EXPECT_GE(peak.mhPlus, 400.0);
    EXPECT_LE(peak.mhPlus, 1800.0);
    EXPECT_EQ(peak.excluded, 0);
  }
}

// Reads the sample with a tool that shares no code with the wizard, so that a mistake common to
// the engine and its tests cannot hide what the file holds. Skipped where the tool is not
// installed.
TEST(EngineJobIndependentCheck, OpenMsFileInfoReadsTheBundledSample) {
  const char* tool = "/usr/bin/FileInfo";
  if (::access(tool, X_OK) != 0) GTEST_SKIP() << "OpenMS FileInfo (package topp) is not installed";
  const std::string folder = makeTestFolderWithRegistry("wizfileinfo");
  const std::string out = folder + "/fileinfo.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The actions run in the order they were added: standard output is opened on the file first,
  // then standard error is made a copy of it, so the tool's messages show up in a failure too.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const std::string sample = std::string(HALVORN_TEST_DATA_DIR) + "/mzxml/run-ms1.mzXML";
  std::vector<std::string> args = {tool, "-in", sample};
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, which must not change until the program is
  // started; posix_spawn needs the null pointer as the end of the list.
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
  // The "\n" in the text searched for belongs to the check: without it "1" would also match 10 or
  // 13.
  EXPECT_NE(output.find("Number of spectra: 1\n"), std::string::npos) << output;
  EXPECT_NE(output.find("MS levels: 1\n"), std::string::npos) << output;
  EXPECT_NE(output.find("Total number of peaks: 1313\n"), std::string::npos) << output;
}
