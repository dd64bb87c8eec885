#include "fake_peak_list.h"

#include "fake_peak_collection.h"

namespace fake_engine {

void* FakePeakList::findInterface(REFIID iid) {
  if (iid == IID_IPeakList2 || iid == IID_IPeakList || iid == IID_IDispatch) return static_cast<IPeakList2*>(this);
  if (iid == IID_IScanType) return static_cast<IScanType*>(this);
  return nullptr;
}

HRESULT FakePeakList::get_Peaks(IPeakCollection** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  const HRESULT hr = call("get_Peaks");
  if (FAILED(hr)) return hr;
  auto* peaks = newFake<FakePeakCollection>();
  if (peaks == nullptr) return E_OUTOFMEMORY;
  *pVal = peaks;
  return S_OK;
}

HRESULT FakePeakList::get_ScanType2(IScanType** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  const HRESULT hr = call("get_ScanType2");
  if (FAILED(hr)) return hr;
  *pVal = this;
  AddRef();
  return S_OK;
}

HRESULT FakePeakList::get_IonPolarity(raxoIonPolarity_e* pVal) {
  if (pVal == nullptr) return E_POINTER;
  const HRESULT hr = call("get_IonPolarity");
  if (SUCCEEDED(hr)) *pVal = static_cast<raxoIonPolarity_e>(script_.polarity);
  return hr;
}

}  // namespace fake_engine
