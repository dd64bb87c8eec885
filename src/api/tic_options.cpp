/*
 * Wraps an engine TicOptions value for COM, with a read-only flag that create sets along with the
 * value. The getters read m_value directly; the put methods pass a small setter to change, the
 * single place where the flag is checked. An object made by createObject alone, as in
 * Strovel::CreateTIC, is not attached and starts from the defaults of its members.
 */
#include "tic_options.h"

namespace raxoapi {

TICOptions::TICOptions() : ApiObject(CLSID_TICOptions, {IID_ITICOptions}) {}

void* TICOptions::findInterface(REFIID iid) {
  if (iid == IID_ITICOptions || iid == IID_IDispatch) return static_cast<ITICOptions*>(this);
  if (iid == IID_IPrivate) return static_cast<IPrivate*>(this);
  return findFrameInterface(iid, true);
}

// Does not touch *object on failure, so callers such as Copy set it to null first.
HRESULT TICOptions::create(const raxoeng::TicOptions& value, bool readOnly, ITICOptions** object) {
  TICOptions* created = nullptr;
  const HRESULT hr = com::createObject(&created);
  if (FAILED(hr)) return hr;
  created->attach(value, readOnly);
  *object = created;  // the reference createObject took
  return S_OK;
}

template <class Setter>
HRESULT TICOptions::change(Setter&& setter) {
  return errors().run(IID_ITICOptions, [&] {
    // Raised inside run so that the refusal is reported as an error of ITICOptions; the setter has
    // not run, so the value is unchanged.
    if (m_readOnly) _com_issue_error(E_ACCESSDENIED);
    setter(m_value);
    return S_OK;
  });
}

HRESULT TICOptions::get_Style(raxoTICStyle_e* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = static_cast<raxoTICStyle_e>(m_value.style());
  return S_OK;
}

HRESULT TICOptions::put_Style(raxoTICStyle_e newVal) {
  return change([&](raxoeng::TicOptions& v) { v.setStyle(newVal); });
}

HRESULT TICOptions::get_XUnits(raxoUnits_e* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = static_cast<raxoUnits_e>(m_value.xUnits());
  return S_OK;
}

HRESULT TICOptions::put_XUnits(raxoUnits_e newVal) {
  return change([&](raxoeng::TicOptions& v) { v.setXUnits(newVal); });
}

HRESULT TICOptions::get_AlwaysInterpolateCalibScans(VARIANT_BOOL* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = m_value.alwaysInterpolateCalibScans() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT TICOptions::put_AlwaysInterpolateCalibScans(VARIANT_BOOL newVal) {
  // Input other than VARIANT_FALSE counts as true, so 1 is passed on as true and not as a raw
  // number.
  return change([&](raxoeng::TicOptions& v) { v.setAlwaysInterpolateCalibScans(newVal != VARIANT_FALSE); });
}

HRESULT TICOptions::Copy(ITICOptions** ppiTO) {
  if (ppiTO == nullptr) return E_POINTER;
  *ppiTO = nullptr;
  return errors().run(IID_ITICOptions, [&] {
    // The false makes the copy writable even when this object is read-only, so a caller can get
    // editable options from those a TIC hands out.
    const HRESULT hr = create(m_value, false, ppiTO);
    if (FAILED(hr)) _com_issue_error(hr);
    return S_OK;
  });
}

HRESULT TICOptions::get__Self(void** pVal) { return selfAddress(pVal); }

void TICOptions::attach(const raxoeng::TicOptions& value, bool readOnly) {
  m_value = value;
  m_readOnly = readOnly;
}

}  // namespace raxoapi
