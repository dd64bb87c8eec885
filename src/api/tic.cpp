/*
 * Computes a chromatogram in attach and serves it from stored results: the x/y points in m_values
 * and the scan ids in m_ids, filled with the same index. GetXYId joins the two by that index. The
 * id array belongs to the object and is freed in the destructor or before attach replaces it.
 */
#include "tic.h"

#include "tic_options.h"
#include "eng/tic.h"

namespace raxoapi {

namespace {

constexpr int32_t kUnitsIntensity = raxoUnitsIntensity;

void raiseIfFailed(HRESULT hr) {
  if (FAILED(hr)) _com_issue_error(hr);
}

}  // namespace

TIC::TIC() : ApiObject(CLSID_TIC, {IID_ITIC2, IID_ITIC}) {}

TIC::~TIC() { destroyLockedArray(m_ids); }

void* TIC::findInterface(REFIID iid) {
  if (iid == IID_ITIC2 || iid == IID_ITIC || iid == IID_IDispatch) return static_cast<ITIC2*>(this);
  return findFrameInterface(iid, false);
}

HRESULT TIC::GetXYId(LONG lIndex, VARIANT* pXVal, VARIANT* pYVal, VARIANT* pIdVal) {
  if (pIdVal == nullptr) return E_POINTER;
  VariantInit(pIdVal);
  // The point is read first, so if readPoint fails, pIdVal stays empty.
  const HRESULT hr = readPoint(lIndex, pXVal, pYVal);
  if (FAILED(hr)) return hr;
  return errors().run(IID_ITIC, [&] {
    int32_t id = 0;
    raiseIfFailed(SafeArrayGetElement(m_ids, &lIndex, &id));
    pIdVal->vt = VT_I4;
    pIdVal->lVal = id;
    return S_OK;
  });
}

HRESULT TIC::get__ScanIdValues(VARIANT* pVal) {
  if (pVal == nullptr) return E_POINTER;
  VariantInit(pVal);
  return errors().run(IID_ITIC, [&] {
    SAFEARRAY* copy = nullptr;
    if (m_ids == nullptr) {
      // Before attach there are no ids; the caller then gets an empty array and not a null parray.
      copy = SafeArrayCreateVector(VT_I4, 0, 0);
      if (copy == nullptr) _com_issue_error(E_OUTOFMEMORY);
    } else {
      // The caller owns this copy and can destroy it without affecting m_ids.
      raiseIfFailed(SafeArrayCopy(m_ids, &copy));
    }
    pVal->vt = VT_ARRAY | VT_I4;
    pVal->parray = copy;
    return S_OK;
  });
}

HRESULT TIC::get_Options(ITICOptions** ppiTO) {
  if (ppiTO == nullptr) return E_POINTER;
  *ppiTO = nullptr;
  return errors().run(IID_ITIC2, [&] {
    raiseIfFailed(TICOptions::create(m_options, true, ppiTO));
    return S_OK;
  });
}

void TIC::attach(const PAL::SmartPtr<raxoeng::ScanCollection>& scans, const raxoeng::TicOptions& options) {
  const raxoeng::TIC chromatogram(scans, options);
  const std::vector<raxoeng::TicPoint>& points = chromatogram.points();
  m_values.init(points.size(), options.xUnits(), kUnitsIntensity);
  destroyLockedArray(m_ids);
  const SAFEARRAYBOUND bound{static_cast<ULONG>(points.size()), 0};
  m_ids = createLockedArray(VT_I4, 1, &bound);
  // Writing through pvData relies on the array being locked; ids are converted to 32 bits to fit
  // VT_I4.
  auto* idData = static_cast<int32_t*>(m_ids->pvData);
  for (size_t i = 0; i < points.size(); ++i) {
    m_values.set(i, points[i].x, points[i].y);
    idData[i] = static_cast<int32_t>(points[i].scanId);
  }
  m_options = options;
}

}  // namespace raxoapi
