/*
 * Holds one boolean, the fit-data switch, and offers it to COM callers and, through retainFitData,
 * to Strovel. The constructor seeds it from the stored setting; later puts change this object and
 * not the setting.
 */
#include "strovel_features.h"

#include "eng/proc_opts.h"

namespace raxoapi {

StrovelFeatures::StrovelFeatures()
    : ApiObject(CLSID_StrovelFeatures, {IID_IStrovelFeatures}), m_retainFitData(raxoeng::readRetainFitDataSetting()) {}

void* StrovelFeatures::findInterface(REFIID iid) {
  if (iid == IID_IStrovelFeatures || iid == IID_IDispatch) return static_cast<IStrovelFeatures*>(this);
  if (iid == IID_IPrivate) return static_cast<IPrivate*>(this);
  return findFrameInterface(iid, true);
}

HRESULT StrovelFeatures::Copy(IStrovelFeatures** ppiSF) {
  if (ppiSF == nullptr) return E_POINTER;
  *ppiSF = nullptr;
  return errors().run(IID_IStrovelFeatures, [&] {
    StrovelFeatures* copy = nullptr;
    const HRESULT hr = com::createObject(&copy);
    if (FAILED(hr)) _com_issue_error(hr);
    // The constructor has just seeded the copy from the setting, so the flag is overwritten with
    // this object's.
    copy->m_retainFitData = m_retainFitData;
    *ppiSF = copy;
    return S_OK;
  });
}

HRESULT StrovelFeatures::get_RetainFitData(BOOL* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = m_retainFitData ? -1 : 0;
  return S_OK;
}

HRESULT StrovelFeatures::put_RetainFitData(BOOL newVal) {
  // Non-zero input is folded to true: putting 5 reads back as -1.
  m_retainFitData = newVal != 0;
  return S_OK;
}

HRESULT StrovelFeatures::get__Self(void** pVal) { return selfAddress(pVal); }

}  // namespace raxoapi
