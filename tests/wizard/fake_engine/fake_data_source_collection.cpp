/*
 * Opens scripted data sources and lists the scans of what is open. Open records the call, takes
 * the format's next scripted result and, on success, stores a new source in the shared list;
 * get_Scans and the count depend on that list, and CloseAll empties it.
 */
#include "fake_data_source_collection.h"

#include "fake_data_source.h"
#include "fake_data_source_params.h"
#include "fake_scan_collection.h"
#include "pal/code_cvt.h"
#include "platform/com/bstr.h"
#include "platform/com/error_info.h"

namespace fake_engine {

namespace {

// The parameters of an Open for the call log: "-" when they are left out.
std::string describeParameters(const VARIANT& parameters) {
  if (parameters.vt != VT_UNKNOWN && parameters.vt != VT_DISPATCH) return "-";
  IUnknown* unknown = parameters.vt == VT_UNKNOWN ? parameters.punkVal : parameters.pdispVal;
  const auto params = com::ComPtr<IDataSourceParams>::queryFrom(unknown);
  // An object of another class gives null here and is logged as "other".
  const auto* fake = dynamic_cast<FakeDataSourceParams*>(params.get());
  return fake != nullptr ? fake->describe() : "other";
}

}  // namespace

HRESULT FakeDataSourceCollection::get_FormatsSupported(VARIANT* pVal) {
  if (pVal == nullptr) return E_POINTER;
  const HRESULT hr = call("get_FormatsSupported");
  if (FAILED(hr)) return hr;
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(script_.formats.size()));
  if (array == nullptr) return E_OUTOFMEMORY;
  for (LONG index = 0; index < static_cast<LONG>(script_.formats.size()); ++index) {
    VARIANT element{};
    element.vt = VT_I4;
    element.lVal = script_.formats[index];
    SafeArrayPutElement(array, &index, &element);
  }
  // Filled only now, so a failure leaves the caller's variant as it was; the array then belongs to
  // the caller.
  pVal->vt = VT_ARRAY | VT_VARIANT;
  pVal->parray = array;
  return S_OK;
}

HRESULT FakeDataSourceCollection::nextOpenResult(int32_t format) {
  const auto results = script_.openResults.find(format);
  if (results == script_.openResults.end() || results->second.empty()) return S_OK;
  // Counts per format and per collection object. With results E_FAIL, S_OK the turns 0, 1, 2 read
  // indexes 0, 1, 1, so the third Open also succeeds.
  const std::size_t turn = opens_[format]++;
  return results->second[std::min(turn, results->second.size() - 1)];
}

HRESULT FakeDataSourceCollection::Open(raxoDataSourceFormat_e eFormat, BSTR sPath, LONG lSample, VARIANT iParams,
                                       IDataSourceObj** pRV) {
  if (pRV == nullptr) return E_POINTER;
  *pRV = nullptr;
  const std::wstring path = com::bstrText(sPath);
  HRESULT hr = call("Open", std::to_string(eFormat) + " " + std::to_string(lSample) + " " +
                                describeParameters(iParams) + " " + PAL::toUtf8(path));
  // An Open that the script fails by name does not use up a turn of its format.
  if (SUCCEEDED(hr)) hr = nextOpenResult(eFormat);
  if (FAILED(hr)) {
    com::recordErrorInfo(IID_IDataSourceCollection, L"FakeEngine.DataSourceCollection", L"The data cannot be opened.");
    return hr;
  }
  auto* source = newFake<FakeDataSource>();
  if (source == nullptr) return E_OUTOFMEMORY;
  source->setOpened(eFormat, path);
  // The list takes over the one reference from newFake; the caller's is added below, so its
  // pointer outlives CloseAll.
  sources_.push_back(com::ComPtr<IDataSourceObj>::attach(source));
  *pRV = source;
  source->AddRef();
  return S_OK;
}

HRESULT FakeDataSourceCollection::CloseAll() {
  const HRESULT hr = call("CloseAll");
  if (SUCCEEDED(hr)) sources_.clear();
  return hr;
}

HRESULT FakeDataSourceCollection::get_Scans(IScanCollection** pVal) {
  return answerObject("get_Scans", {}, pVal, [this]() -> IScanCollection* {
    auto* scans = newFake<FakeScanCollection>();
    // With nothing open the range runs from 1 to 0, which is empty.
    if (scans != nullptr) scans->setRange(1, sources_.empty() ? 0 : script_.scanCount);
    return scans;
  });
}

}  // namespace fake_engine
