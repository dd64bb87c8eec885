// The engine event sinks: the log sink's monitor and its log lines, the progress sink's state,
// and an advise that fails.

#include <gtest/gtest.h>

#include "api_test_support.h"
#include "pal/code_cvt.h"
#include "platform/com/bstr.h"
#include "raxo_monitor.h"
#include "test_folder.h"

using namespace wizard;

namespace {

// Delivers one event to the sink as a monitor does: four arguments, the last one first.
HRESULT deliver(CRAXOMonitor* sink, DISPID id, int32_t first, int32_t second, const std::wstring& text, int32_t context) {
  VARIANT arguments[4];
  arguments[3].vt = id == CRAXOMonitor::kOnLogMessage ? VT_I4 : VT_I2;
  if (id == CRAXOMonitor::kOnLogMessage) arguments[3].lVal = first; else arguments[3].iVal = static_cast<SHORT>(first);
  arguments[2].vt = id == CRAXOMonitor::kOnLogMessage ? VT_I4 : VT_BOOL;
  if (id == CRAXOMonitor::kOnLogMessage) arguments[2].lVal = second; else arguments[2].boolVal = second != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  arguments[1].vt = VT_BSTR;
  arguments[1].bstrVal = com::allocBstr(text);
  arguments[0].vt = VT_I4;
  arguments[0].lVal = context;
  DISPPARAMS params{arguments, nullptr, 4, 0};
  const HRESULT hr = sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  SysFreeString(arguments[1].bstrVal);
  return hr;
}

com::ComPtr<CRAXOMonitor> makeSink() {
  CRAXOMonitor* sink = nullptr;
  EXPECT_EQ(com::createObject(&sink), S_OK);
  return com::ComPtr<CRAXOMonitor>::attach(sink);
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
  EXPECT_EQ(deliver(sink.get(), CRAXOMonitor::kOnLogMessage, kLogWarning, 0x1234, L"scan 3 skipped", 0), S_OK);
  EXPECT_EQ(deliver(sink.get(), CRAXOMonitor::kOnLogMessage, kLogError, 0x1235, L"bad block", 0), S_OK);
  const std::wstring text = log->text();
  EXPECT_NE(text.find(L":WNG:scan 3 skipped"), std::wstring::npos) << PAL::toUtf8(text);
  EXPECT_NE(text.find(L":ERR:bad block"), std::wstring::npos) << PAL::toUtf8(text);
  sink->unadvise();
  EXPECT_FALSE(sink->advised());
}

TEST(RaxoMonitor, ProgressSinkKeepsTheLastProgressAndDropsLogEvents) {
  auto sink = makeSink();
  EXPECT_EQ(deliver(sink.get(), CRAXOMonitor::kOnLogMessage, kLogError, 1, L"dropped", 0), S_OK);
  EXPECT_EQ(deliver(sink.get(), CRAXOMonitor::kOnProgressUpdate, 40, 0, L"Picking", 9), S_OK);
  EXPECT_EQ(deliver(sink.get(), CRAXOMonitor::kOnProgressUpdate, 100, 1, L"Done", 9), S_OK);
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
    EXPECT_EQ(deliver(sink.get(), CRAXOMonitor::kOnProgressUpdate, 100, 1, L"previous job", 4), S_OK);
    EXPECT_FALSE(sink->advise());
    EXPECT_EQ(sink->percent(), 100);
    EXPECT_EQ(sink->message(), L"previous job");
  }
  CoUninitialize();
}
