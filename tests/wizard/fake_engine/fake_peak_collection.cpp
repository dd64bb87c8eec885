/*
 * Builds a new peak object for each successful get_Item, so two reads of one index give separate
 * objects.
 */
#include "fake_peak_collection.h"

#include "fake_peak.h"

namespace fake_engine {

HRESULT FakePeakCollection::get_Item(LONG lIndex, IPeak** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  const HRESULT hr = call("get_Item", std::to_string(lIndex));
  if (FAILED(hr)) return hr;
  // With 3 peaks, 0 gives E_INVALIDARG, 4 gives E_FAIL and 3 reads element 2; the refused calls
  // are already logged.
  if (lIndex < 1) return E_INVALIDARG;
  if (lIndex > static_cast<LONG>(script_.peaks.size())) return E_FAIL;
  auto* peak = newFake<FakePeak>();
  if (peak == nullptr) return E_OUTOFMEMORY;
  peak->setValues(script_.peaks[lIndex - 1].first, script_.peaks[lIndex - 1].second);
  *pVal = peak;
  return S_OK;
}

HRESULT FakePeakCollection::get_Count(LONG* pVal) { return answer("get_Count", script_.peaks.size(), pVal); }

}  // namespace fake_engine
