#include "fake_data_source_params.h"

namespace fake_engine {

HRESULT FakeDataSourceParams::get_ScanType(raxoScanType_e* pVal) {
  if (pVal == nullptr) return E_POINTER;
  const HRESULT hr = call("get_ScanType");
  if (SUCCEEDED(hr)) *pVal = scanType_;
  return hr;
}

HRESULT FakeDataSourceParams::put_ScanType(raxoScanType_e newVal) {
  const HRESULT hr = call("put_ScanType", std::to_string(newVal));
  if (SUCCEEDED(hr)) scanType_ = newVal;
  return hr;
}

HRESULT FakeDataSourceParams::get_IsCentroided(VARIANT_BOOL* pVal) {
  if (pVal == nullptr) return E_POINTER;
  const HRESULT hr = call("get_IsCentroided");
  if (SUCCEEDED(hr)) *pVal = isCentroided_;
  return hr;
}

HRESULT FakeDataSourceParams::put_IsCentroided(VARIANT_BOOL newVal) {
  const HRESULT hr = call("put_IsCentroided", std::to_string(newVal));
  if (SUCCEEDED(hr)) isCentroided_ = newVal;
  return hr;
}

std::string FakeDataSourceParams::describe() const {
  return "IsCentroided=" + std::to_string(isCentroided_) + ",ScanType=" + std::to_string(scanType_);
}

}  // namespace fake_engine
