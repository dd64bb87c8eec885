/*
 * Lets a COM client read the properties of one opened engine data source. The create function
 * refuses a null source and stores it in a new object, and the getters then forward to that source
 * or to its specification. Getters check the output pointer first and do the engine work inside
 * run.
 */
#include "ds_obj.h"

#include "ds_header.h"
#include "pal/file_path.h"
#include "platform/com/bstr.h"

namespace raxoapi {

DataSourceObj::DataSourceObj() : ApiObject(CLSID_DataSourceObj, {IID_IDataSourceObj}) {}

void* DataSourceObj::findInterface(REFIID iid) {
  if (iid == IID_IDataSourceObj || iid == IID_IDispatch) return static_cast<IDataSourceObj*>(this);
  return findFrameInterface(iid, false);
}

com::ComPtr<IDataSourceObj> DataSourceObj::create(const PAL::SmartPtr<raxoeng::DataSource>& source) {
  // The getters use m_source without a null check, so an object made here must have one.
  if (!source) _com_issue_error(E_UNEXPECTED);
  DataSourceObj* created = nullptr;
  const HRESULT hr = com::createObject(&created);
  if (FAILED(hr)) _com_issue_error(hr);
  created->m_source = source;
  // Attaching takes over the existing reference without adding another; if the caller drops the
  // result, the object is released.
  return com::ComPtr<IDataSourceObj>::attach(created);  // the reference createObject took
}

HRESULT DataSourceObj::get_Format(raxoDataSourceFormat_e* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return run([&] {
    *pVal = static_cast<raxoDataSourceFormat_e>(m_source->spec().format());
    return S_OK;
  });
}

HRESULT DataSourceObj::get_Path(BSTR* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return run([&] {
    // The engine fills in the path object passed to it, and the text is then taken from that in
    // the Posix name space.
    PAL::FilePath path(PAL::FilePath::kNameSpacePosix);
    m_source->spec().activePath(path);
    *pVal = com::allocBstr(path.text());
    if (*pVal == nullptr) _com_issue_error(E_OUTOFMEMORY);
    return S_OK;
  });
}

HRESULT DataSourceObj::get_Sample(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return run([&] {
    *pVal = m_source->spec().sample();
    return S_OK;
  });
}

HRESULT DataSourceObj::get_DataAcquisitionComplete(VARIANT_BOOL* pVal) {
  if (pVal == nullptr) return E_POINTER;
  // VARIANT_TRUE is -1, so the bool is mapped explicitly; a plain conversion would store 1.
  return run([&] {
    *pVal = m_source->isDataAcquisitionComplete() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT DataSourceObj::get_Header(IDataSourceHeader** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return run([&] {
    const PAL::SmartPtr<raxoeng::DataSourceHeader> header = m_source->header();
    if (!header) _com_issue_error(E_UNEXPECTED);
    // The new object's reference goes straight to the client, and a failure to create it is
    // returned as an HRESULT, not raised.
    return DataSourceHeader::create(header, pVal);
  });
}

HRESULT DataSourceObj::get_ExperimentType(raxoExperimentType_e* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return run([&] {
    *pVal = static_cast<raxoExperimentType_e>(m_source->experimentType());
    return S_OK;
  });
}

HRESULT DataSourceObj::get_IsCentroided(VARIANT_BOOL* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return run([&] {
    *pVal = m_source->isCentroided() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

}  // namespace raxoapi
