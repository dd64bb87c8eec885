#include "fake_data_source.h"

#include "platform/com/bstr.h"

namespace fake_engine {

void* FakeDataSource::findInterface(REFIID iid) {
  if (iid == IID_IDataSourceObj || iid == IID_IDispatch) return static_cast<IDataSourceObj*>(this);
  if (iid == IID_IDataSourceHeader) return static_cast<IDataSourceHeader*>(this);
  return nullptr;
}

HRESULT FakeDataSource::get_Format(raxoDataSourceFormat_e* pVal) {
  if (pVal == nullptr) return E_POINTER;
  const HRESULT hr = call("get_Format");
  if (SUCCEEDED(hr)) *pVal = format_;
  return hr;
}

HRESULT FakeDataSource::get_Header(IDataSourceHeader** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  const HRESULT hr = call("get_Header");
  if (FAILED(hr)) return hr;
  *pVal = this;
  AddRef();
  return S_OK;
}

HRESULT FakeDataSource::get_ExperimentType(raxoExperimentType_e* pVal) {
  if (pVal == nullptr) return E_POINTER;
  const HRESULT hr = call("get_ExperimentType");
  if (SUCCEEDED(hr)) *pVal = static_cast<raxoExperimentType_e>(script_.experimentType);
  return hr;
}

HRESULT FakeDataSource::get_SampleName(BSTR* pVal) { return text("get_SampleName", script_.sampleName, pVal); }

HRESULT FakeDataSource::get_SampleId(BSTR* pVal) { return text("get_SampleId", script_.sampleId, pVal); }

HRESULT FakeDataSource::text(const char* name, const std::wstring& value, BSTR* pVal) const {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  const HRESULT hr = call(name);
  if (SUCCEEDED(hr)) *pVal = com::allocBstr(value);
  return hr;
}

}  // namespace fake_engine
