// The engine event sinks: the log sink's monitor and its log lines, the progress sink's state,
// and an advise that fails.

#include <gtest/gtest.h>

#include "api_test_support.h"
#include "fake_engine_script.h"
#include "pal/code_cvt.h"
#include "platform/com/bstr.h"
#include "job/raxo_monitor.h"
#include "test_folder.h"

using namespace wizard;

namespace {

// Delivers one event to the sink as a monitor does: four arguments, the last one first.
HRESULT deliver(RaxoMonitor* sink, DISPID id, int32_t first, int32_t second, const std::wstring& text, int32_t context) {
  VARIANT arguments[4];
  arguments[3].vt = id == RaxoMonitor::kOnLogMessage ? VT_I4 : VT_I2;
  if (id == RaxoMonitor::kOnLogMessage) arguments[3].lVal = first; else arguments[3].iVal = static_cast<SHORT>(first);
  arguments[2].vt = id == RaxoMonitor::kOnLogMessage ? VT_I4 : VT_BOOL;
  if (id == RaxoMonitor::kOnLogMessage) arguments[2].lVal = second; else arguments[2].boolVal = second != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  arguments[1].vt = VT_BSTR;
  arguments[1].bstrVal = com::allocBstr(text);
  arguments[0].vt = VT_I4;
  arguments[0].lVal = context;
  DISPPARAMS params{arguments, nullptr, 4, 0};
  const HRESULT hr = sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  SysFreeString(arguments[1].bstrVal);
  return hr;
}

com::ComPtr<RaxoMonitor> makeSink() {
  RaxoMonitor* sink = nullptr;
  EXPECT_EQ(com::createObject(&sink), S_OK);
  return com::ComPtr<RaxoMonitor>::attach(sink);
}

class RaxoMonitorWithEngine : public apitest::ApiTest {};

}  // namespace

TEST_F(RaxoMonitorWithEngine, LogSinkHasMaskSevenAndWritesLogLinesAtTheirLevel) {
  auto log = std::make_shared<ApplicationLog>();
  auto sink = makeSink();
  sink->createMonitor(7);
  ASSERT_NE(sink->monitor(), nullptr);
  LONG mask = 0;
  ASSERT_EQ(sink->monitor()->get_LogMask(&mask), S_OK);
  EXPECT_EQ(mask, 7);
  EXPECT_TRUE(sink->advise());
  sink->setLogTarget(log);
  EXPECT_EQ(deliver(sink.get(), RaxoMonitor::kOnLogMessage, kLogWarning, 0x1234, L"scan 3 skipped", 0), S_OK);
  EXPECT_EQ(deliver(sink.get(), RaxoMonitor::kOnLogMessage, kLogError, 0x1235, L"bad block", 0), S_OK);
  const std::wstring text = log->text();
  EXPECT_NE(text.find(L":WNG:scan 3 skipped"), std::wstring::npos) << PAL::toUtf8(text);
  EXPECT_NE(text.find(L":ERR:bad block"), std::wstring::npos) << PAL::toUtf8(text);
  sink->unadvise();
  EXPECT_FALSE(sink->advised());
}

TEST(RaxoMonitor, ProgressSinkKeepsTheLastProgressAndDropsLogEvents) {
  auto sink = makeSink();
  EXPECT_EQ(deliver(sink.get(), RaxoMonitor::kOnLogMessage, kLogError, 1, L"dropped", 0), S_OK);
  EXPECT_EQ(deliver(sink.get(), RaxoMonitor::kOnProgressUpdate, 40, 0, L"Picking", 9), S_OK);
  EXPECT_EQ(deliver(sink.get(), RaxoMonitor::kOnProgressUpdate, 100, 1, L"Done", 9), S_OK);
  EXPECT_EQ(sink->percent(), 100);
  EXPECT_EQ(sink->finished(), VARIANT_TRUE);
  EXPECT_EQ(sink->message(), L"Done");
  EXPECT_EQ(sink->contextId(), 9);
  EXPECT_EQ(deliver(sink.get(), 3, 0, 0, L"", 0), DISP_E_MEMBERNOTFOUND);
  sink->reset();
  EXPECT_EQ(sink->percent(), 0);
  EXPECT_TRUE(sink->message().empty());
}

TEST(RaxoMonitor, FailedAdviseKeepsThePreviousJobsProgress) {
  makeTestFolderWithRegistry("wizmonitor");  // no engine registered: no monitor
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  {
    auto sink = makeSink();
    sink->createMonitor();
    EXPECT_EQ(sink->monitor(), nullptr);
    EXPECT_EQ(deliver(sink.get(), RaxoMonitor::kOnProgressUpdate, 100, 1, L"previous job", 4), S_OK);
    EXPECT_FALSE(sink->advise());
    EXPECT_EQ(sink->percent(), 100);
    EXPECT_EQ(sink->message(), L"previous job");
  }
  CoUninitialize();
}

TEST(RaxoMonitorWithFakeEngine, EngineLogEventsWithinTheMaskBecomeLogLines) {
  const std::string registry = makeTestFolderWithRegistry("wizfakemonitor") + "/registry";
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  ASSERT_EQ(fake_engine::registerInto(registry), S_OK);
  fake_engine::writeScript(registry, "log 2 4660 scan 3 skipped\nlog 1 4661 bad block\nlog 4 4662 picking started\n"
                                     "log 8 4663 debug detail\n");
  {
    com::ComPtr<IStrovel> engine;
    ASSERT_EQ(CoCreateInstance(CLSID_Strovel, nullptr, CLSCTX_ALL, com::InterfaceId<IStrovel>::value(),
                               engine.putVoid()),
              S_OK);
    auto log = std::make_shared<ApplicationLog>();
    auto logSink = makeSink();
    logSink->setLogTarget(log);
    logSink->createMonitor(7);
    ASSERT_TRUE(logSink->advise());
    auto progressSink = makeSink();
    progressSink->createMonitor();
    ASSERT_TRUE(progressSink->advise());
    EXPECT_EQ(fake_engine::calls(registry, {"put_LogMask"}), std::vector<std::string>{"put_LogMask 7"});
    ASSERT_EQ(engine->put_LogMonitor(logSink->monitor()), S_OK);
    ASSERT_EQ(engine->put_ProgressMonitor(progressSink->monitor()), S_OK);

    com::ComPtr<IDataSourceCollection> sources;
    ASSERT_EQ(CoCreateInstance(CLSID_DataSourceCollection, nullptr, CLSCTX_ALL,
                               com::InterfaceId<IDataSourceCollection>::value(), sources.putVoid()),
              S_OK);
    com::ComPtr<IScanCollection> scans;
    ASSERT_EQ(sources->get_Scans(scans.put()), S_OK);
    com::ComPtr<IPeakListCollection> lists;
    ASSERT_EQ(engine->CreatePeakLists(scans.get(), lists.put()), S_OK);

    const std::wstring text = log->text();
    EXPECT_NE(text.find(L":WNG:scan 3 skipped"), std::wstring::npos) << PAL::toUtf8(text);
    EXPECT_NE(text.find(L":ERR:bad block"), std::wstring::npos) << PAL::toUtf8(text);
    EXPECT_NE(text.find(L"picking started"), std::wstring::npos) << PAL::toUtf8(text);
    EXPECT_EQ(text.find(L"debug detail"), std::wstring::npos) << PAL::toUtf8(text);
    EXPECT_EQ(progressSink->percent(), 100);
    EXPECT_NE(progressSink->finished(), 0);
    logSink->unadvise();
    progressSink->unadvise();
    engine->put_LogMonitor(nullptr);
    engine->put_ProgressMonitor(nullptr);
  }
  CoUninitialize();
}
