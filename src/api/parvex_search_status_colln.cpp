/*
 * Keeps a list of COM items in step with an engine collection of their records and saves or loads
 * the records through a client's stream. The list serves enumeration, indexing and lookup, while
 * saving goes through the engine collection alone, so a change to one side must be matched on the
 * other. Add and Remove reach the object behind the interface pointer to get its record. Each list
 * entry owns one reference, given back by Remove or releaseItems. Loading empties both sides,
 * reads into a new engine collection and then builds one item per record.
 */
#include "parvex_search_status_colln.h"

#include "client_stream.h"
#include "collection_items.h"
#include "monitor_argument.h"
#include "parvex_search_status.h"
#include "private_access.h"
#include "schema_folder.h"
#include "pal/exceptions.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"

namespace raxoapi {

namespace {

constexpr const char* kSource = "search_status_colln";

// Being noreturn lets the lambdas of Remove and get_ItemByTaskId end in a call to it without a
// return value.
[[noreturn]] void raise(uint32_t hresult, uint32_t messageId, int32_t line) {
  throw PAL::AppError(static_cast<int32_t>(hresult), PAL::Message(messageId), line, kSource);
}

// The text is copied into the result before the string, which this caller owns, is freed.
std::wstring taskIdOf(IParvexSearchStatus* item) {
  BSTR text = nullptr;
  const HRESULT hr = item->get_TaskId(&text);
  if (FAILED(hr)) _com_issue_error(hr);
  std::wstring result = com::bstrText(text);
  SysFreeString(text);
  return result;
}

}  // namespace

ParvexSearchStatusCollection::ParvexSearchStatusCollection()
    : ApiObject(CLSID_ParvexSearchStatusCollection, {IID_IParvexSearchStatusCollection}),
      m_engine(new raxoeng::ParvexSearchStatusColln()) {}

void* ParvexSearchStatusCollection::findInterface(REFIID iid) {
  if (iid == IID_IParvexSearchStatusCollection || iid == IID_IDispatch)
    return static_cast<IParvexSearchStatusCollection*>(this);
  return findFrameInterface(iid, true);
}

void ParvexSearchStatusCollection::finalRelease() { releaseItems(); }

void ParvexSearchStatusCollection::releaseItems() {
  std::vector<IParvexSearchStatus*> items;
  // The list is emptied before the first Release, so code that a release sets off cannot find
  // pointers that are about to become invalid.
  items.swap(m_items);
  for (IParvexSearchStatus* item : items) item->Release();
}

HRESULT ParvexSearchStatusCollection::get__NewEnum(IUnknown** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return run([&] {
    collectionEnumerator(static_cast<IParvexSearchStatusCollection*>(this), m_items, pVal);
    return S_OK;
  });
}

HRESULT ParvexSearchStatusCollection::get_Item(LONG lIndex, IParvexSearchStatus** pVal) {
  return collectionItem(m_items, lIndex, pVal);
}

HRESULT ParvexSearchStatusCollection::get_Count(LONG* pVal) { return collectionCount(m_items, pVal); }

HRESULT ParvexSearchStatusCollection::Add(IParvexSearchStatus* piSchStat) {
  if (piSchStat == nullptr) return E_POINTER;
  return run([&] {
    com::ComPtr<IParvexSearchStatus> held;
    ParvexSearchStatus* item = reachImplementation<ParvexSearchStatus>(piSchStat, held);
    // The engine goes first: if it refuses the record by throwing, the list is unchanged and held
    // gives its reference back.
    m_engine->add(item->engineRecord());
    // The reference in held passes to the list, so no further AddRef is needed.
    m_items.push_back(held.detach());
    return S_OK;
  });
}

HRESULT ParvexSearchStatusCollection::Remove(IParvexSearchStatus* piSchStat) {
  if (piSchStat == nullptr) return E_POINTER;
  return run([&] {
    // Entries are compared by address, so the argument is first brought to the same interface the
    // list stores.
    auto held = com::ComPtr<IParvexSearchStatus>::queryFrom(piSchStat);
    if (!held) _com_issue_error(E_NOINTERFACE);
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
      if (*it != held.get()) continue;
      com::ComPtr<IParvexSearchStatus> reached;
      // Taken before the entry is released, since that may destroy the item; the shared record
      // must outlive it for the engine's remove below.
      const auto record = reachImplementation<ParvexSearchStatus>(*it, reached)->engineRecord();
      IParvexSearchStatus* entry = *it;
      m_items.erase(it);
      entry->Release();
      m_engine->remove(record);
      return S_OK;
    }
    raise(0x8004043Bu, 0xC801003Bu, __LINE__);
  });
}

HRESULT ParvexSearchStatusCollection::Clear() {
  return run([&] {
    releaseItems();
    m_engine->clear();
    return S_OK;
  });
}

// Searches the list in order, so with duplicate task ids the first item wins. An empty id is
// refused, which keeps it from matching items that have no task id yet.
HRESULT ParvexSearchStatusCollection::get_ItemByTaskId(BSTR sTaskId, IParvexSearchStatus** pVal) {
  return run([&] {
    if (sTaskId == nullptr || pVal == nullptr) _com_issue_error(E_POINTER);
    *pVal = nullptr;
    const std::wstring key = com::bstrText(sTaskId);
    if (key.empty()) _com_issue_error(E_INVALIDARG);
    for (IParvexSearchStatus* item : m_items) {
      if (taskIdOf(item) != key) continue;
      // The list keeps its own reference; this one belongs to the caller.
      item->AddRef();
      *pVal = item;
      return S_OK;
    }
    raise(0x8004043Eu, 0xC801003Eu, __LINE__);
  });
}

HRESULT ParvexSearchStatusCollection::SaveToStream(IUnknown* piStm, VARIANT viMon) {
  return run([&] {
    // Checked inside the frame, so a null stream is reported with error information, unlike the
    // plain E_POINTER of Add and Remove.
    if (piStm == nullptr) _com_issue_error(E_POINTER);
    const MonitorSockets sockets = monitorSockets(&viMon);
    writeClientStream(piStm, kSource,
                      [&](std::ostream& out) { m_engine->saveToStream(out, sockets.log, sockets.progress); });
    return S_OK;
  });
}

HRESULT ParvexSearchStatusCollection::LoadFromStream(IUnknown* piStm, VARIANT viMon) {
  return run([&] {
    if (piStm == nullptr) _com_issue_error(E_POINTER);
    load(piStm, viMon);
    return S_OK;
  });
}

void ParvexSearchStatusCollection::load(IUnknown* stream, const VARIANT& viMon) {
  // The schema folder and the monitor are resolved before anything is emptied, so a failure in
  // either leaves the present content as it was.
  const PAL::FilePath schemas = schemaFolder();
  const MonitorSockets sockets = monitorSockets(&viMon);
  releaseItems();
  m_engine->clear();
  // The new collection is in place before reading: a failed read leaves it empty.
  m_engine = PAL::SmartPtr<raxoeng::ParvexSearchStatusColln>(new raxoeng::ParvexSearchStatusColln());
  readClientStream(stream, kSource,
                   [&](std::istream& in) { m_engine->loadFromStream(in, schemas, sockets.log, sockets.progress); });
  try {
    listEngineRecords();
  } catch (...) {
    // Records without objects would be saved and numbered around unseen: give them all up.
    releaseItems();
    m_engine->clear();
    throw;
  }
}

// One new object per record of the engine collection, in number order, sharing the record.
void ParvexSearchStatusCollection::listEngineRecords() {
  for (const auto& entry : *m_engine) {
    IParvexSearchStatus* item = nullptr;
    const HRESULT hr = ParvexSearchStatus::create(entry.second, &item);
    // Items listed so far stay in m_items; the handler in load releases them.
    if (FAILED(hr)) _com_issue_error(hr);
    m_items.push_back(item);
  }
}

}  // namespace raxoapi
