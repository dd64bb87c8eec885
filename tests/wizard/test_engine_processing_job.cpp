// The job dialog over the real engine: the bundled one-scan mzXML sample is opened, peak
// picked with progress, and its peaks reach the search request; an XMASS spectrum whose ion
// polarity is not given is read as positive ions.

#include <gtest/gtest.h>

#include <string>

#include "../ds_zirido_zodi/zirido/xmass_fixture.h"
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

// The application's engine object and the default preferences of every data type.
class EngineProcessingJobTest : public apitest::ApiTest {
 protected:
  void SetUp() override {
    apitest::ApiTest::SetUp();
    preferences.setDefaults(kGroupAll);
    ASSERT_EQ(CoCreateInstance(CLSID_Strovel, nullptr, CLSCTX_ALL, com::InterfaceId<IStrovel>::value(),
                               engine.putVoid()),
              S_OK);
  }
  void TearDown() override {
    engine.reset();
    apitest::ApiTest::TearDown();
  }

  WizardPreferences preferences;
  com::ComPtr<IStrovel> engine;
};

TEST_F(EngineProcessingJobTest, MzXmlSampleIsPeakPickedAndItsPeaksSubmitted) {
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

// An XMASS spectrum whose acqus gives no polarity is read as positive ions: it is peak picked
// like the same spectrum with its polarity given (it used to stop with "The ion polarity must
// be given.", so such folders gave no list at all; the plug-in's warning is tested with it).
TEST_F(EngineProcessingJobTest, XmassSpectrumWithoutPolarityIsPickedAsPositive) {
  std::vector<int32_t> values(400);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int32_t>(10 + (i % 40 == 20 ? 5000 : 0));
  const struct {
    const char* polarity;  // the "POLARI" entry of "acqus", none when null
  } cases[] = {{nullptr}, {"1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.polarity == nullptr ? "no POLARI" : c.polarity);
    zirido_test::XmassSpectrumFiles files = zirido_test::TofSpectrum(values);
    if (c.polarity != nullptr) files.acqus.push_back(std::string("POLARI= ") + c.polarity);
    const std::string spectrum = m_folder + "/maldi/0_A1/1/" + (c.polarity == nullptr ? "unknown" : "given");
    zirido_test::WriteXmassSpectrum(spectrum, files);

    WizardContext context;
    context.log = std::make_shared<ApplicationLog>();
    RecordingServer server;
    EngineBackedProcessingJob job(context.log, engine.get(), &preferences, nullptr);
    ProcessingDialog dialog(context, job, server, PAL::fromUtf8(spectrum), -1);
    dialog.open();
    dialog.tick(ProcessingDialog::kOpenTimer);
    const std::wstring status = dialog.text(ProcessingDialog::kStatus);
    EXPECT_TRUE(dialog.timerActive(ProcessingDialog::kPickingTimer)) << PAL::toUtf8(status);
    EXPECT_TRUE(apitest::pumpUntil([&] {
      if (dialog.timerActive(ProcessingDialog::kPickingTimer)) dialog.tick(ProcessingDialog::kPickingTimer);
      return !dialog.timerActive(ProcessingDialog::kPickingTimer);
    }));
    EXPECT_EQ(dialog.text(ProcessingDialog::kStatus).find(L"The ion polarity must be given."), std::wstring::npos);
    dialog.pressEscape();
  }
}

}  // namespace
