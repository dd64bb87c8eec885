/*
 * Exposes one engine parameter object to COM clients, with setters that respect a read-only flag.
 * The scan type exists in two forms: a value inside the parameters and, once asked for or
 * assigned, a ScanType object. Code that needs the complete parameters calls effectiveParams,
 * which copies the object's value into the parameters before it returns them.
 */
#include "datasource_params.h"

#include "private_access.h"
#include "scan_type.h"
#include "pal/exceptions.h"

namespace raxoapi {

DataSourceParams::DataSourceParams()
    : ApiObject(CLSID_DataSourceParams, {IID_IDataSourceParams2, IID_IDataSourceParams}),
      m_params(new raxoeng::DataSourceParams()) {}

void* DataSourceParams::findInterface(REFIID iid) {
  // The older interface and IDispatch are answered with the same pointer as the newer one, which
  // derives from them.
  if (iid == IID_IDataSourceParams2 || iid == IID_IDataSourceParams || iid == IID_IDispatch)
    return static_cast<IDataSourceParams2*>(this);
  if (iid == IID_IPrivate) return static_cast<IPrivate*>(this);
  return findFrameInterface(iid, true);
}

template <class Body>
HRESULT DataSourceParams::runSetter(Body&& body) {
  return errors().run(IID_IDataSourceParams, [&] {
    // Checked before the body runs, so a read-only object is left unchanged.
    if (m_readOnly) _com_issue_error(E_ACCESSDENIED);
    body();
    return S_OK;
  });
}

HRESULT DataSourceParams::get_ScanType(raxoScanType_e* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return errors().run(IID_IDataSourceParams, [&] {
    *pVal = static_cast<raxoScanType_e>(m_params->scanType().scanType());
    return S_OK;
  });
}

HRESULT DataSourceParams::put_ScanType(raxoScanType_e newVal) {
  return runSetter([&] {
    raxoeng::ScanType type;
    type.setScanType(newVal);
    m_params->setScanType(type);
  });
}

HRESULT DataSourceParams::get_PrecursorMZRatio(double* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return errors().run(IID_IDataSourceParams, [&] {
    *pVal = m_params->precursorMZ();
    return S_OK;
  });
}

HRESULT DataSourceParams::put_PrecursorMZRatio(double newVal) {
  return runSetter([&] { m_params->setPrecursorMz(newVal); });
}

HRESULT DataSourceParams::get_PrecursorCharge(SHORT* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return errors().run(IID_IDataSourceParams, [&] {
    *pVal = m_params->precursorCharge();
    return S_OK;
  });
}

HRESULT DataSourceParams::put_PrecursorCharge(SHORT newVal) {
  return runSetter([&] { m_params->setPrecursorCharge(newVal); });
}

HRESULT DataSourceParams::get_IsCentroided(VARIANT_BOOL* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return errors().run(IID_IDataSourceParams, [&] {
    *pVal = m_params->isCentroided() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT DataSourceParams::put_IsCentroided(VARIANT_BOOL newVal) {
  // Any nonzero value counts as true. A client that passes 1 reads back VARIANT_TRUE, which is -1.
  return runSetter([&] { m_params->setCentroided(newVal != VARIANT_FALSE); });
}

HRESULT DataSourceParams::get_ScanType2(IScanType** ppiST) {
  if (ppiST == nullptr) return E_POINTER;
  *ppiST = nullptr;
  return errors().run(IID_IDataSourceParams2, [&] {
    // The object is made on the first request and kept, so later calls return the same one and
    // edits made through it reach effectiveParams.
    if (!m_scanType) {
      const raxoeng::ScanType value = m_params->scanType();  // unset: AppError 0x8004041A
      IScanType* created = nullptr;
      // Passes on the read-only flag, so that the new scan type object is created with the same
      // restriction as its owner.
      const HRESULT hr = ScanType::create(value, m_readOnly, &created);
      if (FAILED(hr)) _com_issue_error(hr);
      // Takes over the reference that create returned, without adding another.
      m_scanType = com::ComPtr<IScanType>::attach(created);
    }
    *ppiST = m_scanType.get();
    (*ppiST)->AddRef();
    return S_OK;
  });
}

HRESULT DataSourceParams::putref_ScanType2(IScanType* piST) {
  if (piST == nullptr) return E_POINTER;
  return errors().run(IID_IDataSourceParams2, [&] {
    if (m_readOnly) _com_issue_error(E_ACCESSDENIED);
    com::ComPtr<IScanType> held;
    const ScanType* object = reachImplementation<ScanType>(piST, held);
    // The value is stored at once, and the object is kept as well so that its later changes are
    // picked up. An argument that reachImplementation rejects by throwing changes neither.
    m_params->setScanType(object->value());
    m_scanType = held;
    return S_OK;
  });
}

HRESULT DataSourceParams::Copy(IDataSourceParams2** ppiDSP) {
  if (ppiDSP == nullptr) return E_POINTER;
  *ppiDSP = nullptr;
  return errors().run(IID_IDataSourceParams2, [&] {
    DataSourceParams* copy = nullptr;
    const HRESULT hr = com::createObject(&copy);
    if (FAILED(hr)) _com_issue_error(hr);
    // Owned from here on, so an exception while the parameters are copied releases the new object.
    com::ComPtr<IDataSourceParams2> result = com::ComPtr<IDataSourceParams2>::attach(copy);
    // The copy gets its own parameter object with the scan type already folded in. It is writable
    // even when this object is read-only, and later changes to either do not reach the other's
    // parameters.
    copy->attach(PAL::SmartPtr<raxoeng::DataSourceParams>(new raxoeng::DataSourceParams(effectiveParams())), false);
    *ppiDSP = result.detach();
    return S_OK;
  });
}

HRESULT DataSourceParams::get__Self(void** pVal) { return selfAddress(pVal); }

void DataSourceParams::attach(const PAL::SmartPtr<raxoeng::DataSourceParams>& params, bool readOnly) {
  if (!params) throw PAL::AssertFailure(L"paramsp is NULL", __LINE__, "datasource_params");
  // Shares the object instead of copying it, so setters on a writable view change the parameters
  // of whoever else holds them.
  m_params = params;
  m_readOnly = readOnly;
}

raxoeng::DataSourceParams DataSourceParams::effectiveParams() {
  if (m_scanType) {
    com::ComPtr<IScanType> held;
    // Writes into m_params itself, so get_ScanType also returns the folded value afterwards.
    m_params->setScanType(reachImplementation<ScanType>(m_scanType.get(), held)->value());
  }
  return *m_params;
}

}  // namespace raxoapi
