/*
 * Gives COM clients access to the format, path, sample and parameters of an engine data source
 * specification. A new object starts with its own empty specification, and attach can replace it
 * with a shared one and set the read-only state. Getters read through run, while setters go
 * through runSetter, which adds the read-only check. The parameters object is made on first
 * request and then kept.
 */
#include "ds_spec.h"

#include "datasource_params.h"
#include "platform/com/bstr.h"
#include "pal/file_path.h"

#include <utility>

namespace raxoapi {

namespace {
constexpr const char* kSource = "ds_spec";

// The caller owns the returned text. Failure is raised, so this must be called inside a run body.
BSTR pathText(const PAL::FilePath& path) {
  BSTR text = com::allocBstr(path.text());
  if (text == nullptr) _com_issue_error(E_OUTOFMEMORY);
  return text;
}
}  // namespace

DataSourceSpec::DataSourceSpec()
    : ApiObject(CLSID_DataSourceSpec, {IID_IDataSourceSpec}), m_spec(new raxoeng::DataSourceSpec()) {}

void* DataSourceSpec::findInterface(REFIID iid) {
  if (iid == IID_IDataSourceSpec || iid == IID_IDispatch) return static_cast<IDataSourceSpec*>(this);
  if (iid == IID_IPrivate) return static_cast<IPrivate*>(this);
  return findFrameInterface(iid, true);
}

HRESULT DataSourceSpec::create(const PAL::SmartPtr<raxoeng::DataSourceSpec>& spec, bool readOnly,
                               IDataSourceSpec** object) {
  DataSourceSpec* created = nullptr;
  const HRESULT hr = com::createObject(&created);
  if (FAILED(hr)) return hr;
  // Replaces the default specification made by the constructor, so the object shares the given
  // one.
  created->attach(spec, readOnly);
  *object = created;  // the reference createObject took
  return S_OK;
}

template <class Body>
HRESULT DataSourceSpec::runSetter(Body&& body) {
  // The check sits inside run so that the refusal is reported in the same way as other errors, and
  // it comes before body so that a refused call changes nothing.
  return run([&] {
    if (m_readOnly) _com_issue_error(E_ACCESSDENIED);
    body();
    return S_OK;
  });
}

HRESULT DataSourceSpec::get_Format(raxoDataSourceFormat_e* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return run([&] {
    *pVal = static_cast<raxoDataSourceFormat_e>(m_spec->format());
    return S_OK;
  });
}

HRESULT DataSourceSpec::put_Format(raxoDataSourceFormat_e newVal) {
  return runSetter([&] { m_spec->setFormat(newVal); });
}

HRESULT DataSourceSpec::get_Path(BSTR* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return run([&] {
    PAL::FilePath path(PAL::FilePath::kNameSpacePosix);
    m_spec->path(path);
    *pVal = pathText(path);
    return S_OK;
  });
}

HRESULT DataSourceSpec::put_Path(BSTR newVal) {
  return runSetter([&] { m_spec->setPath(PAL::FilePath(com::bstrText(newVal), PAL::FilePath::kNameSpacePosix)); });
}

HRESULT DataSourceSpec::get_Sample(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return run([&] {
    *pVal = m_spec->sample();
    return S_OK;
  });
}

HRESULT DataSourceSpec::put_Sample(LONG newVal) {
  return runSetter([&] { m_spec->setSample(newVal); });
}

HRESULT DataSourceSpec::get_Params(IDataSourceParams2** ppiDSParams) {
  if (ppiDSParams == nullptr) return E_POINTER;
  *ppiDSParams = nullptr;
  return run([&] {
    if (!m_params) {
      DataSourceParams* params = nullptr;
      const HRESULT hr = com::createObject(&params);
      if (FAILED(hr)) _com_issue_error(hr);
      // Owns the creation reference from here on, so the new object is released if attaching it
      // raises.
      auto held = com::ComPtr<IDataSourceParams2>::attach(params);
      // The parameters object shares the engine specification it is part of.
      params->attach(PAL::SmartPtr<raxoeng::DataSourceParams>(m_spec, &m_spec->params()), m_readOnly);
      // Kept only after attach succeeded; a failed call leaves m_params empty and the next call
      // tries again. Later calls return this same object.
      m_params = held;
    }
    *ppiDSParams = m_params.get();
    (*ppiDSParams)->AddRef();
    return S_OK;
  });
}

HRESULT DataSourceSpec::GetOpenError() {
  return run([&] {
    // A stored open error leaves checkOpenError as an exception, which run turns into the returned
    // HRESULT.
    m_spec->checkOpenError();
    return S_OK;
  });
}

HRESULT DataSourceSpec::ResetVerifyHash() {
  return runSetter([&] { m_spec->resetVerifyHash(); });
}

HRESULT DataSourceSpec::get_ActivePath(BSTR* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return run([&] {
    PAL::FilePath path(PAL::FilePath::kNameSpacePosix);
    m_spec->activePath(path);
    *pVal = pathText(path);
    return S_OK;
  });
}

HRESULT DataSourceSpec::Copy(IDataSourceSpec** ppiDSS) {
  if (ppiDSS == nullptr) return E_POINTER;
  *ppiDSS = nullptr;
  return run([&] {
    // Copies the engine specification itself, so later changes to the copy do not go through the
    // original's pointer. The copy is writable even when this object is read-only, and starts with
    // a fresh member flag.
    const PAL::SmartPtr<raxoeng::DataSourceSpec> copy(new raxoeng::DataSourceSpec(*m_spec));
    const HRESULT hr = create(copy, false, ppiDSS);
    if (FAILED(hr)) _com_issue_error(hr);
    return S_OK;
  });
}

HRESULT DataSourceSpec::get__Self(void** pVal) { return selfAddress(pVal); }

void DataSourceSpec::attach(const PAL::SmartPtr<raxoeng::DataSourceSpec>& spec, bool readOnly) {
  m_spec = spec;
  m_readOnly = readOnly;
  // The kept parameters object refers to the former specification and read-only state, so it is
  // dropped and get_Params makes a new one.
  m_params.reset();
}

// The flag belongs to this COM object, not to the engine specification, so two objects sharing one
// specification are marked separately.
void DataSourceSpec::markMember() { m_member.mark(__LINE__, kSource); }

void DataSourceSpec::unmarkMember() { m_member.unmark(__LINE__, kSource); }

}  // namespace raxoapi
