/*
 * Presents an engine sample header to COM clients as numbered text properties and one
 * two-dimensional array of extra items. The static create function puts the engine header in after
 * the object is built, and the getters need it there. The text properties share one helper, while
 * the array is filled cell by cell and handed over when complete.
 */
#include "ds_header.h"

#include "platform/com/bstr.h"
#include "platform/com/safearray.h"

namespace raxoapi {

namespace {

// A VT_BSTR variant of `text`, or VT_ERROR holding E_OUTOFMEMORY when it cannot be allocated.
VARIANT textVariant(const std::wstring& text) {
  VARIANT v;
  VariantInit(&v);
  v.bstrVal = com::allocBstr(text);
  if (v.bstrVal != nullptr) {
    v.vt = VT_BSTR;
  } else {
    v.vt = VT_ERROR;
    v.scode = E_OUTOFMEMORY;
  }
  return v;
}

void putElement(SAFEARRAY* array, LONG row, LONG column, const std::wstring& text) {
  LONG index[2] = {row, column};
  VARIANT element = textVariant(text);
  // SafeArrayPutElement stores its own copy of the variant, so the local one is cleared whether or
  // not the call succeeded, and before the raise that would skip it.
  const HRESULT hr = SafeArrayPutElement(array, index, &element);
  VariantClear(&element);
  if (FAILED(hr)) _com_issue_error(hr);
}

}  // namespace

DataSourceHeader::DataSourceHeader() : ApiObject(CLSID_DataSourceHeader, {IID_IDataSourceHeader}) {}

void* DataSourceHeader::findInterface(REFIID iid) {
  // The cast picks the base whose method table the caller expects; a plain this turned into void*
  // could point at another base.
  if (iid == IID_IDataSourceHeader || iid == IID_IDispatch) return static_cast<IDataSourceHeader*>(this);
  return findFrameInterface(iid, false);
}

HRESULT DataSourceHeader::create(const PAL::SmartPtr<raxoeng::DataSourceHeader>& header, IDataSourceHeader** object) {
  DataSourceHeader* created = nullptr;
  const HRESULT hr = com::createObject(&created);
  if (FAILED(hr)) return hr;
  created->m_header = header;
  *object = created;  // the reference createObject took
  return S_OK;
}

// The key selects one of the engine header's texts, so the numbers 0 to 7 below must agree with
// the engine's numbering.
HRESULT DataSourceHeader::text(int32_t key, BSTR* pVal) const {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return errors().run(IID_IDataSourceHeader, [&] {
    *pVal = com::allocBstr(m_header->text(key));
    if (*pVal == nullptr) _com_issue_error(E_OUTOFMEMORY);
    return S_OK;
  });
}

HRESULT DataSourceHeader::get_SampleName(BSTR* pVal) { return text(0, pVal); }
HRESULT DataSourceHeader::get_SampleId(BSTR* pVal) { return text(1, pVal); }
HRESULT DataSourceHeader::get_Comment(BSTR* pVal) { return text(2, pVal); }
HRESULT DataSourceHeader::get_CreationDate(BSTR* pVal) { return text(3, pVal); }
HRESULT DataSourceHeader::get_Operator(BSTR* pVal) { return text(4, pVal); }
HRESULT DataSourceHeader::get_Version(BSTR* pVal) { return text(5, pVal); }
HRESULT DataSourceHeader::get_Instrument(BSTR* pVal) { return text(6, pVal); }
HRESULT DataSourceHeader::get_InstrumentMethod(BSTR* pVal) { return text(7, pVal); }

HRESULT DataSourceHeader::get_ExtendedInfo(VARIANT* pVal) {
  if (pVal == nullptr) return E_POINTER;
  VariantInit(pVal);
  return errors().run(IID_IDataSourceHeader, [&] {
    const std::vector<raxoeng::DataSourceHeader::NameValue> items = m_header->extendedInfo();
    // One row per item and two columns, both counted from 0: three items give rows 0 to 2, and no
    // items give an array without rows.
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(items.size()), 0}, {2, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    if (array == nullptr) _com_issue_error(E_OUTOFMEMORY);
    try {
      for (size_t i = 0; i < items.size(); ++i) {
        putElement(array, static_cast<LONG>(i), 0, items[i].first);
        putElement(array, static_cast<LONG>(i), 1, items[i].second);
      }
    } catch (...) {
      // Until it is stored in pVal the array belongs to this function; destroying it also frees
      // the texts already copied in.
      SafeArrayDestroy(array);
      throw;
    }
    pVal->vt = VT_ARRAY | VT_VARIANT;
    pVal->parray = array;
    return S_OK;
  });
}

}  // namespace raxoapi
