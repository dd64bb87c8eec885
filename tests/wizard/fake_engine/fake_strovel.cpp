/*
 * Runs the fake's peak picking within the CreatePeakLists call itself: it logs the call, makes the
 * result, fires the events at the monitors set before, and only then hands the result out. The
 * options and the two monitors are kept between calls. get_ProcessingOptions relies on options
 * being there, so finalConstruct makes them and put_ProcessingOptions refuses null.
 */
#include "fake_strovel.h"

#include "fake_monitor.h"
#include "fake_peak_list_collection.h"
#include "fake_scan_collection.h"
#include "scripted_options.h"

namespace fake_engine {

namespace {

constexpr int32_t kContextId = 1;

}  // namespace

HRESULT FakeStrovel::finalConstruct() {
  options_ = makeScriptedOptions(script_);
  return options_ ? S_OK : E_OUTOFMEMORY;
}

HRESULT FakeStrovel::CreatePeakLists(IScanCollection* iScanColln, IPeakListCollection** pRV) {
  if (pRV == nullptr) return E_POINTER;
  *pRV = nullptr;
  const auto* scans = dynamic_cast<FakeScanCollection*>(iScanColln);
  // A null or foreign collection is logged as "-"; null is refused only after that, so the call
  // still shows in the log.
  HRESULT hr = call("CreatePeakLists", scans != nullptr ? std::to_string(scans->count()) : "-");
  if (FAILED(hr)) return hr;
  if (iScanColln == nullptr) return E_POINTER;
  auto* lists = newFake<FakePeakListCollection>();
  if (lists == nullptr) return E_OUTOFMEMORY;
  sendEvents();
  *pRV = lists;
  return S_OK;
}

void FakeStrovel::sendEvents() {
  // No monitor, or one of another class, makes the cast null, and its events are left out.
  if (auto* log = dynamic_cast<FakeMonitor*>(logMonitor_.get())) {
    for (const FakeLogEvent& event : script_.logEvents) {
      log->fireLog(event.severity, event.messageId, event.text, kContextId);
    }
  }
  if (auto* progress = dynamic_cast<FakeMonitor*>(progressMonitor_.get())) {
    progress->fireProgress(100, true, L"Peak picking", kContextId);
  }
}

HRESULT FakeStrovel::get_ProcessingOptions(IProcessingOptions** pVal) {
  return answerObject("get_ProcessingOptions", {}, pVal, [this] {
    options_->AddRef();
    return options_.get();
  });
}

HRESULT FakeStrovel::put_ProcessingOptions(IProcessingOptions* newVal) {
  const HRESULT hr = call("put_ProcessingOptions", newVal == options_.get() ? "same" : "other");
  if (FAILED(hr)) return hr;
  if (newVal == nullptr) return E_POINTER;
  options_ = newVal;
  return S_OK;
}

HRESULT FakeStrovel::getMonitor(const char* name, const com::ComPtr<IMonitor>& monitor, IMonitor** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  const HRESULT hr = call(name);
  if (FAILED(hr)) return hr;
  *pVal = monitor.get();
  // Without a monitor the answer is S_OK with a null pointer.
  if (*pVal != nullptr) (*pVal)->AddRef();
  return S_OK;
}

HRESULT FakeStrovel::putMonitor(const char* name, com::ComPtr<IMonitor>& monitor, IMonitor* newVal) {
  const HRESULT hr = call(name, newVal != nullptr ? "monitor" : "none");
  // A null newVal takes the monitor away; a scripted failure leaves the old one in place.
  if (SUCCEEDED(hr)) monitor = newVal;
  return hr;
}

}  // namespace fake_engine
