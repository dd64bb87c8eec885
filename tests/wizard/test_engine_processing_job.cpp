// The job dialog over the real engine: the bundled one-scan mzXML sample is opened, peak
// picked with progress, and its peaks reach the search request.

#include <gtest/gtest.h>

#include <string>

#include "api_test_support.h"
#include "app/application_log.h"
#include "job/engine_backed_processing_job.h"
#include "pal/code_cvt.h"
#include "platform/com/message_queue.h"
#include "job/processing_dialog.h"

namespace {

using namespace wizard;

// A search that sends nothing and fails at once.
class SilentSearch : public ServerRequest {
 public:
  using ServerRequest::ServerRequest;
  RequestResult run() override { return WIZ_E_CANNOT_CONNECT; }
};

// Records the search instead of sending it.
class RecordingServer : public ProcessingServer {
 public:
  std::size_t peaks = 0;
  bool asked = false;
  bool ensureSearchPermission(std::wstring&) override { return true; }
  bool acceptsNegativeIons() override { return true; }
  std::wstring serverUrl() const override { return L"http://parvex.test/"; }
  std::shared_ptr<ServerRequest> makeSubmission(const std::wstring&, const SearchPeakList& list,
                                                std::shared_ptr<ServerMessageTarget> target) override {
    asked = true;
    peaks = list.peaks().size();
    return std::make_shared<SilentSearch>(std::make_shared<ServerConnectionSettings>(), std::move(target));
  }
};

class EngineProcessingJobTest : public apitest::ApiTest {};

TEST_F(EngineProcessingJobTest, MzXmlSampleIsPeakPickedAndItsPeaksSubmitted) {
  WizardPreferences preferences;
  preferences.setDefaults(kGroupAll);
  com::ComPtr<IStrovel> engine;
  ASSERT_EQ(CoCreateInstance(CLSID_Strovel, nullptr, CLSCTX_ALL, com::InterfaceId<IStrovel>::value(),
                             engine.putVoid()),
            S_OK);
  RaxoMonitor* created = nullptr;
  ASSERT_EQ(com::createObject(&created), S_OK);
  const auto progress = com::ComPtr<RaxoMonitor>::attach(created);
  progress->createMonitor();
  ASSERT_EQ(engine->put_ProgressMonitor(progress->monitor()), S_OK);

  WizardContext context;
  context.log = std::make_shared<ApplicationLog>();
  RecordingServer server;
  {
    EngineBackedProcessingJob job(context.log, engine.get(), &preferences, progress.get());
    const std::string sample = std::string(HALVORN_TEST_DATA_DIR) + "/mzxml/run-ms1.mzXML";
    ProcessingDialog dialog(context, job, server, PAL::fromUtf8(sample), -1);
    dialog.open();
    dialog.tick(ProcessingDialog::kOpenTimer);
    ASSERT_TRUE(dialog.timerActive(ProcessingDialog::kPickingTimer)) << PAL::toUtf8(dialog.text(ProcessingDialog::kStatus));
    EXPECT_TRUE(apitest::pumpUntil([&] {
      if (dialog.timerActive(ProcessingDialog::kPickingTimer)) dialog.tick(ProcessingDialog::kPickingTimer);
      return !dialog.timerActive(ProcessingDialog::kPickingTimer);
    }));
    EXPECT_TRUE(server.asked) << PAL::toUtf8(dialog.text(ProcessingDialog::kStatus));
    EXPECT_GT(server.peaks, 0u);
    EXPECT_EQ(dialog.control(ProcessingDialog::kProgressBar).position, 100);
    dialog.pressEscape();
  }
  engine->put_ProgressMonitor(nullptr);
}

}  // namespace
