// The job dialog over a fake engine job and a fake server: the road from opening to the result
// page, the failures it shows, Cancel while peak picking and during the search, and the
// texts of result codes.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/application_log.h"
#include "cost_growth.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"
#include "job/job_error_text.h"
#include "platform/com/message_queue.h"
#include "job/processing_dialog.h"
#include "scripted_ui.h"

namespace {

using namespace wizard;
using plat::ui::kAnswerNo;
using plat::ui::kAnswerYes;
using plat::ui::kResultCancel;
using plat::ui::kResultOk;

constexpr auto kLimit = std::chrono::seconds(20);

class FakeEngineJob : public ProcessingJob {
 public:
  int32_t openResult = 0;
  std::wstring name = L"sample A";
  std::wstring id = L"id-7";
  bool engine = false;
  std::vector<int32_t> statuses;  // one per peakPickingStatus call; the last one stays
  bool finished = false;          // what the progress sink reports
  int32_t percent = 0;
  bool failCollect = false;
  bool cancelled = false;
  bool closed = false;
  std::size_t stopMasses = 0;  // the first ones are marked
  SearchPeakList list;

  std::wstring failure;  // what the open failure says (its details)
  int32_t open(const std::wstring&, int32_t) override { return openResult; }
  std::wstring openFailure() const override { return failure; }
  std::wstring sampleName() const override { return name; }
  std::wstring sampleId() const override { return id; }
  bool openedByEngine() const override { return engine; }
  int32_t startPeakPicking() override { return 0; }
  int32_t peakPickingStatus() const override {
    if (statuses.empty()) return -1;
    const int32_t status = statuses[std::min(next_, statuses.size() - 1)];
    ++next_;
    return status;
  }
  bool progressFinished() const override { return finished; }
  std::wstring progressMessage() const override { return L"Picking peaks"; }
  int32_t progressPercent() const override { return percent; }
  void stopProgress() override {}
  std::wstring lastErrorDescription() override { return L"boom"; }
  void cancelProcessing() override { cancelled = true; }
  void collectPeaks() override {
    if (failCollect) throw std::runtime_error("copy failed");
  }
  SearchPeakList& peaks() override { return list; }
  int32_t removeStopMasses() override {
    for (std::size_t i = 0; i < stopMasses && i < list.peaks().size(); ++i) list.peaks()[i].excluded = 1;
    return static_cast<int32_t>(std::min(stopMasses, list.peaks().size()));
  }
  void closeDataSource() override { closed = true; }

 private:
  mutable std::size_t next_ = 0;
};

// A search that reports as a server would and ends with the next scripted result.
class FakeSubmission : public ServerRequest {
 public:
  struct Script {
    std::vector<RequestResult> results;
    std::vector<std::wstring> errorLines;
    std::mutex mutex;
    std::condition_variable changed;
    bool hold = false;  // the run waits until released
    int runs = 0;
    bool finished = false;
  };

  FakeSubmission(std::shared_ptr<ServerMessageTarget> target, std::shared_ptr<Script> script)
      : ServerRequest(std::make_shared<ServerConnectionSettings>(), std::move(target)), script_(std::move(script)) {}

  RequestResult run() override {
    std::unique_lock<std::mutex> lock(script_->mutex);
    script_->changed.wait_for(lock, kLimit, [&] { return !script_->hold; });
    const std::size_t run = static_cast<std::size_t>(script_->runs++);
    const RequestResult result = script_->results[std::min(run, script_->results.size() - 1)];
    lock.unlock();
    for (const std::wstring& line : script_->errorLines) target().sendText(line, kTextError);
    resultText_ = result == kRequestOk ? L"cgi/result.pl?file=F1" : L"";
    target().postProgress(100, result == kRequestOk ? kStateFinished : kStateFailed);
    lock.lock();
    script_->finished = true;
    script_->changed.notify_all();
    return result;
  }

 private:
  std::shared_ptr<Script> script_;
};

class FakeServer : public ProcessingServer {
 public:
  bool permission = true;
  bool negativeIons = true;
  std::wstring title;
  std::size_t submittedPeaks = 0;
  std::shared_ptr<FakeSubmission::Script> script = std::make_shared<FakeSubmission::Script>();

  bool ensureSearchPermission(std::wstring& reason) override {
    reason = L"refused";
    return permission;
  }
  bool acceptsNegativeIons() override { return negativeIons; }
  std::wstring serverUrl() const override { return L"http://parvex.test/"; }
  std::shared_ptr<ServerRequest> makeSubmission(const std::wstring& searchTitle, const SearchPeakList& peaks,
                                                std::shared_ptr<ServerMessageTarget> target) override {
    title = searchTitle;
    submittedPeaks = peaks.peaks().size();
    submission = std::make_shared<FakeSubmission>(std::move(target), script);
    return submission;
  }
  std::shared_ptr<FakeSubmission> submission;  // the last one made
};

class ProcessingDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context.log = std::make_shared<ApplicationLog>();
    context.ui.messageBox = &box;
    job.list.appendPeak(1000.5, 10);
    job.list.appendPeak(1500.25, 20);
    job.list.appendPeak(2000.75, 30);
    server.script->results = {kRequestOk};
  }

  // Fires the dialog's timers and pumps its messages until it ends or `stop` holds.
  void drive(ProcessingDialog& dialog, const std::function<bool()>& stop = [] { return false; }) {
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (!dialog.ended() && !stop() && std::chrono::steady_clock::now() < deadline) {
      com::MessageQueue::pumpPending();
      for (const int timer : dialog.activeTimers()) dialog.tick(timer);
      std::this_thread::yield();
    }
  }
  bool logHas(const std::wstring& text) const { return context.log->text().find(text) != std::wstring::npos; }

  WizardContext context;
  wiztest::ScriptedMessageBox box;
  FakeEngineJob job;
  FakeServer server;
};

TEST_F(ProcessingDialogTest, TextPeakListGoesStraightToTheSearchAndEndsWithTheResultPage) {
  job.stopMasses = 1;
  ProcessingDialog dialog(context, job, server, L"/data/peaks.txt", 0);
  dialog.open();
  drive(dialog);
  ASSERT_EQ(dialog.result(), kResultOk);
  EXPECT_EQ(dialog.resultUrl(), L"cgi/result.pl?file=F1");
  EXPECT_EQ(dialog.caption(), L"sample A");
  EXPECT_EQ(server.title.rfind(L"sample A, /data/peaks.txt submitted from Parvex Wizard on ", 0), 0u);
  EXPECT_EQ(server.submittedPeaks, 3u);
  EXPECT_EQ(job.list.peaks()[0].excluded, 1);
  EXPECT_TRUE(job.closed);
  EXPECT_TRUE(logHas(L"Removed 1 masses from search (Stop masses)"));
  EXPECT_TRUE(logHas(L"Opening Datasource:/data/peaks.txt"));
}

TEST_F(ProcessingDialogTest, TitleTakesSampleIdWhenNameIsEmptyAndAllStopMassesStillSubmit) {
  job.name.clear();
  job.stopMasses = 3;
  ProcessingDialog dialog(context, job, server, L"/data/p.txt", 0);
  dialog.open();
  drive(dialog);
  ASSERT_EQ(dialog.result(), kResultOk);
  EXPECT_EQ(server.title.rfind(L"id-7, /data/p.txt submitted from Parvex Wizard on ", 0), 0u);
  EXPECT_EQ(dialog.caption(), L"/data/p.txt");
}

// The caption shows the sample's name (a data file's name) escaped as every shown name is: a
// line feed made two lines of it, and a right-to-left override turned round what followed.
TEST_F(ProcessingDialogTest, TheCaptionShowsTheNameEscaped) {
  job.name = PAL::fileNameToWide("run\n2\xE9\xE2\x80\xAE.txt");
  ProcessingDialog dialog(context, job, server, L"/data/p.txt", 0);
  dialog.open();
  drive(dialog);
  EXPECT_EQ(dialog.caption(), L"run\\x0A2\\xE9\\u202E.txt");
}

TEST_F(ProcessingDialogTest, SearchFailuresShowTheirTexts) {
  const struct {
    RequestResult result;
    const wchar_t* status;
  } cases[] = {
      {WIZ_E_SEARCH_ERROR, L"Error during Parvex Search (See details)"},
      {static_cast<RequestResult>(0x80001234u), L"Error: Unknown error '1234'"},
      {static_cast<RequestResult>(0x8000100Au), L"Error: Unknown error '100a'"},
  };
  for (const auto& c : cases) {
    server.script = std::make_shared<FakeSubmission::Script>();
    server.script->results = {c.result};
    server.script->errorLines = {L"line one", L"line two"};
    ProcessingDialog dialog(context, job, server, L"/data/p.txt", 0);
    dialog.open();
    drive(dialog, [&] { return dialog.text(ProcessingDialog::kStatus).find(L"rror") != std::wstring::npos; });
    EXPECT_FALSE(dialog.ended());
    EXPECT_EQ(dialog.text(ProcessingDialog::kStatus), c.status);
    EXPECT_EQ(dialog.text(plat::ui::kIdCancel), L"&OK");
    EXPECT_TRUE(dialog.isEnabled(plat::ui::kIdCancel));
    if (c.result == WIZ_E_SEARCH_ERROR) {
      EXPECT_TRUE(dialog.isShown(ProcessingDialog::kShowDetails));
      EXPECT_EQ(dialog.text(ProcessingDialog::kDetails), L"line one\r\nline two");
      const int collapsed = dialog.rect().height;
      dialog.click(ProcessingDialog::kShowDetails);
      EXPECT_GT(dialog.rect().height, collapsed);
      EXPECT_EQ(dialog.text(ProcessingDialog::kShowDetails), L"Hide Details");
    }
    dialog.click(plat::ui::kIdCancel);
    EXPECT_EQ(dialog.result(), kResultCancel);
  }
}

// A progress page of countless error lines: each line costs the same however many came before
// (the old details copied themselves whole for every line: 20,000 lines took seconds, and four
// times the lines cost sixteen times as much), the details keep the first 200 and say how many
// were left out, and the log stays small. The drive loop polls while the server's thread
// answers, so the larger size runs three times and its cheapest run counts.
TEST_F(ProcessingDialogTest, CountlessErrorLinesAreCappedInTheDetails) {
  constexpr int kLines = 20000;
  constexpr int kKept = 200;
  const double growth = costGrowth(kLines / 4, kLines, [&](std::size_t lines) {
    server.script->results = {WIZ_E_SEARCH_ERROR};
    server.script->errorLines.clear();
    for (std::size_t i = 0; i < lines; ++i)
      server.script->errorLines.push_back(L"Sorry, error line " + std::to_wstring(i) + L" of the search");
    const std::size_t logged = context.log->text().size();
    ProcessingDialog dialog(context, job, server, L"/data/p.txt", 0);
    dialog.open();
    drive(dialog, [&] { return dialog.text(ProcessingDialog::kStatus).find(L"rror") != std::wstring::npos; });
    ASSERT_EQ(dialog.text(ProcessingDialog::kStatus), L"Error during Parvex Search (See details)");
    const std::wstring details = dialog.text(ProcessingDialog::kDetails);
    std::size_t shown = 1;
    for (const wchar_t c : details) shown += c == L'\n' ? 1 : 0;
    EXPECT_EQ(shown, static_cast<std::size_t>(kKept + 1));
    EXPECT_EQ(details.rfind(L"Sorry, error line 0 of the search\r\n", 0), 0u);
    const std::wstring tail = L"Sorry, error line " + std::to_wstring(kKept - 1) + L" of the search\r\n(" +
                              std::to_wstring(lines - kKept) + L" more error lines left out)";
    EXPECT_EQ(details.size() - details.rfind(tail), tail.size()) << PAL::toUtf8(details.substr(details.size() - 200));
    EXPECT_LT(context.log->text().size() - logged, 100000u);
  }, 3);
  EXPECT_LT(growth, linearGrowthBound(kLines / 4, kLines));
}

TEST_F(ProcessingDialogTest, BusyServerAsksAndSendsAgainOrGivesUp) {
  server.script->results = {WIZ_E_SERVER_BUSY, kRequestOk};
  box.answers = {kAnswerYes};
  {
    ProcessingDialog dialog(context, job, server, L"/data/p.txt", 0);
    dialog.open();
    drive(dialog);
    EXPECT_EQ(dialog.result(), kResultOk);
    EXPECT_EQ(server.script->runs, 2);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, L"Parvex server is busy. Do you want to try again?");
  }
  server.script = std::make_shared<FakeSubmission::Script>();
  server.script->results = {WIZ_E_SERVER_BUSY};
  box = wiztest::ScriptedMessageBox();
  box.answers = {kAnswerNo};
  ProcessingDialog dialog(context, job, server, L"/data/p.txt", 0);
  dialog.open();
  drive(dialog, [&] { return dialog.text(plat::ui::kIdCancel) == L"&OK"; });
  EXPECT_EQ(dialog.text(ProcessingDialog::kStatus), L"Error: Parvex Server Busy");
}

TEST_F(ProcessingDialogTest, NothingToSubmitOrNoServerSupportEndsWithAMessage) {
  SearchPeakList none;
  job.list = none;
  {
    ProcessingDialog dialog(context, job, server, L"/data/p.txt", 0);
    dialog.open();
    drive(dialog);
    EXPECT_EQ(dialog.result(), kResultCancel);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, L"No peaks found. Processing stopped.");
  }
  job.list.appendPeak(1000, 1);
  job.list.setIonPolarity(1);
  server.negativeIons = false;
  ProcessingDialog dialog(context, job, server, L"/data/p.txt", 0);
  dialog.open();
  drive(dialog);
  EXPECT_EQ(dialog.result(), kResultCancel);
  ASSERT_EQ(box.shown.size(), 2u);
  EXPECT_EQ(box.shown[1].text,
            L"Parvex Server 'http://parvex.test/' doesn't support negative charge states. Please select another "
            L"Parvex server or upgrade to version 2.1");
  EXPECT_EQ(server.script->runs, 0);
}

TEST_F(ProcessingDialogTest, PeakPickingFailuresAreShownAndNegativePercentKeepsTheBar) {
  job.engine = true;
  job.percent = 40;
  job.statuses = {0, 0, 3};
  {
    ProcessingDialog dialog(context, job, server, L"/data/run.mzXML", 10);
    dialog.open();
    dialog.tick(ProcessingDialog::kOpenTimer);
    dialog.tick(ProcessingDialog::kPickingTimer);
    EXPECT_EQ(dialog.control(ProcessingDialog::kProgressBar).position, 40);
    EXPECT_EQ(dialog.text(ProcessingDialog::kStatus), L"Picking peaks");
    job.percent = -1;
    dialog.tick(ProcessingDialog::kPickingTimer);
    EXPECT_EQ(dialog.control(ProcessingDialog::kProgressBar).position, 40);
    dialog.tick(ProcessingDialog::kPickingTimer);
    EXPECT_EQ(dialog.text(ProcessingDialog::kStatus), L"Error: Peakpicking( boom )");
    EXPECT_FALSE(dialog.ended());
  }
  FakeEngineJob failing;
  failing.engine = true;
  failing.statuses = {1};
  failing.failCollect = true;
  ProcessingDialog dialog(context, failing, server, L"/data/run.mzXML", 10);
  dialog.open();
  dialog.tick(ProcessingDialog::kOpenTimer);
  dialog.tick(ProcessingDialog::kPickingTimer);
  EXPECT_EQ(dialog.text(ProcessingDialog::kStatus), L"Error: Peakpicking( copy failed )");
  EXPECT_FALSE(dialog.ended());
}

// The progress sink can report the end a moment before the collection's status leaves "in
// progress": the dialog goes on following the job and submits once the status says completed.
TEST_F(ProcessingDialogTest, FinishedProgressWaitsForTheStatusToSettle) {
  job.engine = true;
  job.finished = true;
  job.statuses = {0, 0, 1};
  ProcessingDialog dialog(context, job, server, L"/data/run.mzXML", 10);
  dialog.open();
  drive(dialog);
  ASSERT_EQ(dialog.result(), kResultOk);
  EXPECT_EQ(server.submittedPeaks, 3u);
}

TEST_F(ProcessingDialogTest, CancelWhilePickingWaitsForTheEngine) {
  job.engine = true;
  job.statuses = {0, 0, 2};  // Cancel's own look, then one tick each
  ProcessingDialog dialog(context, job, server, L"/data/run.mzXML", 10);
  dialog.open();
  dialog.tick(ProcessingDialog::kOpenTimer);
  dialog.pressEscape();
  EXPECT_TRUE(job.cancelled);
  EXPECT_FALSE(dialog.ended());
  EXPECT_EQ(dialog.text(ProcessingDialog::kStatus), L"Cancel peak detection");
  dialog.tick(ProcessingDialog::kPickingTimer);
  EXPECT_EQ(dialog.text(ProcessingDialog::kStatus), L"Cancel peak detection");
  dialog.tick(ProcessingDialog::kPickingTimer);
  EXPECT_EQ(dialog.result(), kResultCancel);
}

// An engine that does not answer Cancel (a long step that checks no cancel flag): Cancel stays
// usable, and the dialog ends within a few ticks of its timer all the same; a second Cancel
// (Escape, the close box, SIGTERM's close) ends it at once.
TEST_F(ProcessingDialogTest, CancelWhilePickingEndsSoonEvenWhenTheEngineDoesNotAnswer) {
  job.engine = true;
  job.statuses = {0};  // in progress for ever
  for (const bool pressAgain : {false, true}) {
    SCOPED_TRACE(pressAgain ? "Cancel pressed twice" : "Cancel pressed once");
    job.cancelled = false;
    ProcessingDialog dialog(context, job, server, L"/data/run.mzXML", 10);
    dialog.open();
    dialog.tick(ProcessingDialog::kOpenTimer);
    ASSERT_TRUE(dialog.timerActive(ProcessingDialog::kPickingTimer));
    EXPECT_TRUE(dialog.isEnabled(plat::ui::kIdCancel));
    dialog.click(plat::ui::kIdCancel);
    EXPECT_TRUE(job.cancelled);
    EXPECT_TRUE(dialog.isEnabled(plat::ui::kIdCancel));
    EXPECT_EQ(dialog.text(ProcessingDialog::kStatus), L"Cancel peak detection");
    if (pressAgain) {
      dialog.pressEscape();
      EXPECT_EQ(dialog.result(), kResultCancel);
      continue;
    }
    for (int tick = 0; tick < ProcessingDialog::kCancelWaitTicks && !dialog.ended(); ++tick)
      dialog.tick(ProcessingDialog::kPickingTimer);
    EXPECT_EQ(dialog.result(), kResultCancel);
    EXPECT_EQ(server.script->runs, 0);
  }
}

TEST_F(ProcessingDialogTest, CancelDuringTheSearchEndsAtOnceAndTheWorkerFinishesLater) {
  server.script->hold = true;
  server.script->errorLines = {L"late line"};
  auto script = server.script;
  {
    ProcessingDialog dialog(context, job, server, L"/data/p.txt", 0);
    dialog.open();
    drive(dialog, [&] { return dialog.timerActive(ProcessingDialog::kSearchTimer); });
    dialog.pressEscape();
    EXPECT_EQ(dialog.result(), kResultCancel);
  }
  std::unique_lock<std::mutex> lock(script->mutex);
  script->hold = false;
  script->changed.notify_all();
  EXPECT_TRUE(script->changed.wait_for(lock, kLimit, [&] { return script->finished; }));
}

// During the search the Cancel button stays usable; pressing it ends the dialog and asks the
// search to stop its transfer. Closing the dialog does the same.
TEST_F(ProcessingDialogTest, CancelButtonStopsTheSearchTransfer) {
  server.script->hold = true;
  auto script = server.script;
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "dialog destroyed" : "Cancel pressed");
    {
      ProcessingDialog dialog(context, job, server, L"/data/p.txt", 0);
      dialog.open();
      drive(dialog, [&] { return dialog.timerActive(ProcessingDialog::kSearchTimer); });
      ASSERT_TRUE(dialog.timerActive(ProcessingDialog::kSearchTimer));
      EXPECT_TRUE(dialog.isEnabled(plat::ui::kIdCancel));
      EXPECT_EQ(dialog.text(plat::ui::kIdCancel), L"Cancel");
      EXPECT_FALSE(server.submission->cancelled());
      if (!closeBox) {
        dialog.click(plat::ui::kIdCancel);
        EXPECT_EQ(dialog.result(), kResultCancel);
      }
    }
    EXPECT_TRUE(server.submission->cancelled());
  }
  std::unique_lock<std::mutex> lock(script->mutex);
  script->hold = false;
  script->changed.notify_all();
  EXPECT_TRUE(script->changed.wait_for(lock, kLimit, [&] { return script->finished; }));
}

TEST_F(ProcessingDialogTest, ReconnectFailureAndOpenFailureAreShown) {
  server.permission = false;
  {
    ProcessingDialog dialog(context, job, server, L"/data/p.txt", 0);
    dialog.open();
    dialog.tick(ProcessingDialog::kOpenTimer);
    EXPECT_EQ(dialog.text(ProcessingDialog::kStatus), L"Error: Failed to reconnect to Parvexserver( refused )");
  }
  job.openResult = static_cast<int32_t>(0x80002009u);
  ProcessingDialog dialog(context, job, server, L"/data/gone.txt", 0);
  dialog.open();
  dialog.tick(ProcessingDialog::kOpenTimer);
  EXPECT_EQ(dialog.text(ProcessingDialog::kStatus), L"Error: File not exist");
}

// A name shows one way in the title sent to the server and in the error line (the dialog's and
// the log's): a byte that is no UTF-8 as "\xHH", a line feed as "\x0A". The title showed bytes
// as U+FFFD ("caf\xE9" and "caf\xE8" alike) and a line feed raw; the log folded a name's line
// feed to ";" ("a<LF>b.raw" and "a;b.raw" alike).
TEST_F(ProcessingDialogTest, ANameShowsOneWayInTheSearchTitleAndTheErrorLine) {
  job.name = PAL::fileNameToWide("caf\xE9\n.txt");
  {
    ProcessingDialog dialog(context, job, server, PAL::fileNameToWide("/data/caf\xE8.txt"), 0);
    dialog.open();
    drive(dialog);
    ASSERT_EQ(dialog.result(), kResultOk);
    EXPECT_EQ(server.title.rfind(L"caf\\xE9\\x0A.txt, /data/caf\\xE8.txt submitted from Parvex Wizard on ", 0), 0u)
        << PAL::wideToUtf8Lenient(server.title);
  }
  for (const char* name : {"a\nb.raw", "a;b.raw"}) {
    context.log = std::make_shared<ApplicationLog>();
    job.openResult = static_cast<int32_t>(0x80002004u);
    job.failure = L"cannot open /data/" + PAL::fileNameToWide(name);
    ProcessingDialog dialog(context, job, server, L"/data/x.raw", 0);
    dialog.open();
    dialog.tick(ProcessingDialog::kOpenTimer);
    const std::wstring shown = std::string(name) == "a;b.raw" ? L"a;b.raw" : L"a\\x0Ab.raw";
    const std::wstring line = dialog.text(ProcessingDialog::kStatus);
    EXPECT_NE(line.find(L"/data/" + shown + L" )"), std::wstring::npos) << PAL::wideToUtf8Lenient(line);
    EXPECT_TRUE(logHas(L":ERR:" + line)) << PAL::wideToUtf8Lenient(context.log->text());
  }
}

TEST(JobErrorTextTest, CodesDetailsAndUnknownCodes) {
  EXPECT_EQ(jobErrorText(WIZ_E_PEAK_PICKING, L"boom"), L"Peakpicking( boom )");
  EXPECT_EQ(jobErrorText(static_cast<int32_t>(0x80002005u), L""),
            L"This file contains MS/MS data. Parvex Wizard only processes MS data");
  EXPECT_EQ(jobErrorText(WIZ_E_SERVER_BUSY, L""), L"Parvex Server Busy");
  EXPECT_EQ(jobErrorText(static_cast<int32_t>(0x80001234u), L"ignored"), L"Unknown error '1234'");
}

}  // namespace
