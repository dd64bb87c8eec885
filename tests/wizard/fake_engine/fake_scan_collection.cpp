#include "fake_scan_collection.h"

#include <algorithm>

namespace fake_engine {

HRESULT FakeScanCollection::get_Count(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  const HRESULT hr = call("get_Count");
  if (SUCCEEDED(hr)) *pVal = count();
  return hr;
}

HRESULT FakeScanCollection::Subset(LONG lMinScanNum, LONG lMaxScanNum, IScanCollection** pRV) {
  if (pRV == nullptr) return E_POINTER;
  *pRV = nullptr;
  const HRESULT hr = call("Subset", std::to_string(lMinScanNum) + " " + std::to_string(lMaxScanNum));
  if (FAILED(hr)) return hr;
  auto* subset = newFake<FakeScanCollection>();
  if (subset == nullptr) return E_OUTOFMEMORY;
  subset->setRange(std::max(first_, lMinScanNum), std::min(last_, lMaxScanNum));
  *pRV = subset;
  return S_OK;
}

}  // namespace fake_engine
