/*
 * Opens data sources through the engine's collection and keeps one COM object for each in a
 * parallel list. Single opens go through openOne, which lets the engine open the source and then
 * appends its wrapper; OpenColln replaces the whole content. The two lists must keep the same
 * length and order, so a failure while wrapping is undone on the engine's side too. The monitors
 * held here supply the event sockets passed to engine calls.
 */
#include "ds_colln.h"

#include "collection_items.h"
#include "datasource_params.h"
#include "ds_header.h"
#include "ds_obj.h"
#include "ds_spec.h"
#include "ds_spec_colln.h"
#include "eng/dsi_factory_mgr.h"
#include "monitor_argument.h"
#include "object_argument.h"
#include "pal/file_path.h"
#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "private_access.h"
#include "scan_colln.h"
#include "variant_array.h"

namespace raxoapi {

namespace {
// Header lookup and Open share this conversion, so both parse a client's path by the same rules.
// GetSampleCount passes the plain text instead.
PAL::FilePath pathArgument(BSTR path) { return PAL::FilePath(com::bstrText(path), PAL::FilePath::kNameSpacePosix); }
}  // namespace

DataSourceCollection::DataSourceCollection()
    : ApiObject(CLSID_DataSourceCollection, {IID_IDataSourceCollection, IID_IDataSourceCollection2}),
      m_engine(new raxoeng::DataSourceCollection()) {}

void* DataSourceCollection::findInterface(REFIID iid) {
  if (iid == IID_IDataSourceCollection2 || iid == IID_IDataSourceCollection || iid == IID_IDispatch)
    return static_cast<IDataSourceCollection2*>(this);
  if (iid == IID_IPrivate) return static_cast<IPrivate*>(this);
  return findFrameInterface(iid, true);
}

void DataSourceCollection::finalRelease() {
  m_monitors.reset();
  std::vector<IDataSourceObj*> items;
  // The list is emptied before the items are released, so code run by a release finds no stale
  // pointers in it.
  items.swap(m_items);
  for (IDataSourceObj* item : items) item->Release();
}

PAL::SmartPtr<PAL::EventSocket> DataSourceCollection::logEvents() const { return m_monitors.logSocket(); }

PAL::SmartPtr<PAL::EventSocket> DataSourceCollection::progressEvents() const { return m_monitors.progressSocket(); }

HRESULT DataSourceCollection::get__NewEnum(IUnknown** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return run([&] {
    collectionEnumerator(static_cast<IDataSourceCollection2*>(this), m_items, pVal);
    return S_OK;
  });
}

HRESULT DataSourceCollection::get_Item(LONG lIndex, IDataSourceObj** pVal) {
  return collectionItem(m_items, lIndex, pVal);
}

HRESULT DataSourceCollection::get_Count(LONG* pVal) { return collectionCount(m_items, pVal); }

HRESULT DataSourceCollection::get_FormatsSupported(VARIANT* pVal) {
  if (pVal == nullptr) return E_POINTER;
  VariantInit(pVal);
  return run([&] {
    std::vector<int32_t> formats;
    raxoeng::formatsSupported(formats, logEvents());
    // Gives one VT_I4 element per format, in the engine's order: formats 3 and 7 become elements 0
    // and 1.
    putVariantVector(pVal, formats.size(), [&](size_t i, VARIANT& element) {
      element.vt = VT_I4;
      element.lVal = formats[i];
    });
    return S_OK;
  });
}

HRESULT DataSourceCollection::GetSampleCount(raxoDataSourceFormat_e eFormat, BSTR sPath, LONG* pRV) {
  if (pRV == nullptr) return E_POINTER;
  return run([&] {
    *pRV = m_engine->sampleCount(eFormat, com::bstrText(sPath), logEvents());
    return S_OK;
  });
}

HRESULT DataSourceCollection::GetSampleInfo(raxoDataSourceFormat_e eFormat, BSTR sPath, LONG lSample,
                                            IDataSourceHeader** pRV) {
  if (pRV == nullptr) return E_POINTER;
  *pRV = nullptr;
  return run([&] {
    // Reading a header needs no client parameters, so default ones fill the specification.
    raxoeng::DataSourceSpec spec(eFormat, pathArgument(sPath), lSample, raxoeng::DataSourceParams());
    const PAL::SmartPtr<raxoeng::DataSourceHeader> header = m_engine->header(spec, logEvents());
    // A null header without an exception is turned into an error here, before create would receive
    // it.
    if (!header) _com_issue_error(E_UNEXPECTED);
    return DataSourceHeader::create(header, pRV);
  });
}

IDataSourceObj* DataSourceCollection::append(const PAL::SmartPtr<raxoeng::DataSource>& source) {
  com::ComPtr<IDataSourceObj> entry = DataSourceObj::create(source);
  // If push_back throws, entry still owns the reference and releases it, so nothing leaks.
  m_items.push_back(entry.get());
  // Callers get a borrowed pointer and must add a reference before they hand it to a client.
  return entry.detach();  // the list's reference
}

// Opens one source and returns a pointer borrowed from the list; Open and Open2 add the client's
// reference.
IDataSourceObj* DataSourceCollection::openOne(raxoeng::DataSourceSpec& spec) {
  const PAL::SmartPtr<raxoeng::DataSource> source = m_engine->open(spec, logEvents(), progressEvents());
  if (!source) _com_issue_error(E_UNEXPECTED);
  try {
    return append(source);
  } catch (...) {
    // The engine has already added the source, so without this step it would hold one more than
    // m_items and the positions would no longer match.
    m_engine->closeLast();  // both lists stay equal
    throw;
  }
}

HRESULT DataSourceCollection::Open(raxoDataSourceFormat_e eFormat, BSTR sPath, LONG lSample, VARIANT iParams,
                                   IDataSourceObj** pRV) {
  if (pRV == nullptr) return E_POINTER;
  *pRV = nullptr;
  return run([&] {
    raxoeng::DataSourceParams params;
    // When no object is returned for the argument, the default parameters above are used.
    if (IUnknown* argument = objectArgument(iParams, true, false)) {
      com::ComPtr<IDataSourceParams> held;
      // effectiveParams returns by value, so later edits to the client's object do not affect this
      // open.
      params = reachImplementation<DataSourceParams>(argument, held)->effectiveParams();
    }
    raxoeng::DataSourceSpec spec(eFormat, pathArgument(sPath), lSample, params);
    *pRV = openOne(spec);
    (*pRV)->AddRef();
    return S_OK;
  });
}

HRESULT DataSourceCollection::Open2(IDataSourceSpec* piDSSpec, IDataSourceObj** ppiDS) {
  if (ppiDS == nullptr) return E_POINTER;
  *ppiDS = nullptr;
  return errors().run(IID_IDataSourceCollection2, [&] {
    com::ComPtr<IDataSourceSpec> held;
    // This is the engine specification behind the client's object, and openOne takes it by
    // non-const reference, whereas Open builds a temporary one.
    const PAL::SmartPtr<raxoeng::DataSourceSpec> spec =
        reachImplementation<DataSourceSpec>(piDSSpec, held)->engineSpec();
    *ppiDS = openOne(*spec);
    (*ppiDS)->AddRef();
    return S_OK;
  });
}

void DataSourceCollection::closeAll() {
  std::vector<IDataSourceObj*> items;
  // Swapped out first, so a call that comes back in during a release sees an empty collection.
  items.swap(m_items);
  for (IDataSourceObj* item : items) item->Release();
  // Runs after the list's references to the wrappers are gone. Clients may still hold references
  // of their own to them.
  m_engine->closeAll();
}

HRESULT DataSourceCollection::CloseAll() {
  return run([&] {
    closeAll();
    return S_OK;
  });
}

HRESULT DataSourceCollection::OpenColln(IDataSourceSpecCollection* piDSSpecColln) {
  return errors().run(IID_IDataSourceCollection2, [&] {
    com::ComPtr<IDataSourceSpecCollection> held;
    // The argument is resolved and the event sockets are fetched before closeAll, so an exception
    // from these steps leaves the open sources alone.
    DataSourceSpecCollection* specs = reachImplementation<DataSourceSpecCollection>(piDSSpecColln, held);
    const auto log = logEvents();
    const auto progress = progressEvents();
    closeAll();
    const PAL::SmartPtr<raxoeng::DataSourceSpecCollection> engineSpecs = specs->engineCollection();
    m_engine->openColln(*engineSpecs, log, progress);
    try {
      // The engine counts from 0 and the COM list from 1, so engine item 0 becomes Item(1).
      for (size_t i = 0; i < m_engine->count(); ++i) append(m_engine->item(i));
    } catch (...) {
      // All or nothing: if wrapping the third of five sources fails, the two finished wrappers are
      // released and the engine closes all five.
      closeAll();
      throw;
    }
    return S_OK;
  });
}

HRESULT DataSourceCollection::get_Scans(IScanCollection** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return run([&] {
    *pVal = ScanCollection::create(m_engine->scans()).detach();
    return S_OK;
  });
}

// The flag selects the monitor in this and the next three accessors: true for log, false for
// progress.
HRESULT DataSourceCollection::get_LogMonitor(IMonitor** pVal) { return m_monitors.get(true, pVal); }

HRESULT DataSourceCollection::get_ProgressMonitor(IMonitor** pVal) { return m_monitors.get(false, pVal); }

HRESULT DataSourceCollection::put_LogMonitor(IMonitor* newVal) { return m_monitors.put(true, newVal); }

HRESULT DataSourceCollection::put_ProgressMonitor(IMonitor* newVal) { return m_monitors.put(false, newVal); }

HRESULT DataSourceCollection::GetFormatLabel(raxoDataSourceFormat_e eFormat, BSTR* pRV) {
  if (pRV == nullptr) return E_POINTER;
  *pRV = nullptr;
  return run([&] {
    *pRV = com::allocBstr(raxoeng::formatDisplayName(eFormat));
    // allocBstr signals failure by null, which must not reach the client together with S_OK.
    if (*pRV == nullptr) _com_issue_error(E_OUTOFMEMORY);
    return S_OK;
  });
}

HRESULT DataSourceCollection::get__Self(void** pVal) { return selfAddress(pVal); }

}  // namespace raxoapi
