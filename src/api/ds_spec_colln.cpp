/*
 * Keeps a list of COM specification objects in step with an engine collection of their
 * specifications. Add, Remove and Clear change both lists and refuse to do so on a read-only
 * collection, while counting, indexing and enumeration use the COM list alone. Each listed object
 * carries a member mark, and the list owns one reference to it. The attach function rebuilds the
 * COM list from an existing engine collection.
 */
#include "ds_spec_colln.h"

#include "collection_items.h"
#include "ds_spec.h"
#include "pal/exceptions.h"
#include "platform/com/com_ptr.h"
#include "private_access.h"

namespace raxoapi {

namespace {
constexpr const char* kSource = "ds_spec_colln";

// An entry's object; the list's reference keeps it alive.
DataSourceSpec* implementationOf(IDataSourceSpec* item) {
  // This reference ends on return, so the raw pointer is valid only while the list, or another
  // holder, keeps the entry.
  com::ComPtr<IDataSourceSpec> held;
  return reachImplementation<DataSourceSpec>(item, held);
}
}  // namespace

DataSourceSpecCollection::DataSourceSpecCollection()
    : ApiObject(CLSID_DataSourceSpecCollection, {IID_IDataSourceSpecCollection}),
      m_engine(new raxoeng::DataSourceSpecCollection(false)) {}

void* DataSourceSpecCollection::findInterface(REFIID iid) {
  if (iid == IID_IDataSourceSpecCollection || iid == IID_IDispatch) return static_cast<IDataSourceSpecCollection*>(this);
  if (iid == IID_IPrivate) return static_cast<IPrivate*>(this);
  return findFrameInterface(iid, true);
}

// The final release never throws: its specifications become free for another collection.
void DataSourceSpecCollection::finalRelease() {
  releaseMembers<DataSourceSpec>(m_items, true);
  m_engine->clear();
}

HRESULT DataSourceSpecCollection::get__NewEnum(IUnknown** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return errors().run(IID_IDataSourceSpecCollection, [&] {
    collectionEnumerator(static_cast<IDataSourceSpecCollection*>(this), m_items, pVal);
    return S_OK;
  });
}

HRESULT DataSourceSpecCollection::get_Item(LONG lIndex, IDataSourceSpec** pVal) {
  return collectionItem(m_items, lIndex, pVal);
}

HRESULT DataSourceSpecCollection::get_Count(LONG* pVal) { return collectionCount(m_items, pVal); }

HRESULT DataSourceSpecCollection::Add(IDataSourceSpec* piDSSpec) {
  if (piDSSpec == nullptr) return E_POINTER;
  return errors().run(IID_IDataSourceSpecCollection, [&] {
    if (m_readOnly) _com_issue_error(E_ACCESSDENIED);
    com::ComPtr<IDataSourceSpec> held;
    DataSourceSpec* item = reachImplementation<DataSourceSpec>(piDSSpec, held);
    // Marking comes before both lists are touched, so a refusal here leaves them as they were.
    item->markMember();
    m_engine->add(item->engineSpec());  // the mark stays when this fails
    // The reference in held passes to the list, which must release it later.
    m_items.push_back(held.detach());
    return S_OK;
  });
}

HRESULT DataSourceSpecCollection::Remove(IDataSourceSpec* piDSSpec) {
  return errors().run(IID_IDataSourceSpecCollection, [&] {
    if (m_readOnly) _com_issue_error(E_ACCESSDENIED);
    // Entries are compared by address, so the argument is first queried for the same interface the
    // list stores. The reference also keeps the object alive after the list's own is released
    // below.
    auto held = com::ComPtr<IDataSourceSpec>::queryFrom(piDSSpec);
    if (!held) _com_issue_error(E_NOINTERFACE);
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
      if (*it != held.get()) continue;
      // Copied out because erase invalidates the iterator; the loop is then left at once. Removing
      // B from A, B, C leaves A, C.
      IDataSourceSpec* entry = *it;
      DataSourceSpec* item = implementationOf(entry);
      item->unmarkMember();
      m_items.erase(it);
      const auto spec = item->engineSpec();
      entry->Release();
      m_engine->remove(spec);
      return S_OK;
    }
    // Reached when no entry matched; neither list has changed.
    throw PAL::AppError(static_cast<int32_t>(0x8004043Bu), PAL::Message(0xC801003Bu), __LINE__, kSource);
  });
}

HRESULT DataSourceSpecCollection::Clear() {
  return errors().run(IID_IDataSourceSpecCollection, [&] {
    if (m_readOnly) _com_issue_error(E_ACCESSDENIED);
    // The engine list goes first, so if clearing it raises, the COM entries are still listed and
    // marked.
    m_engine->clear();
    releaseMembers<DataSourceSpec>(m_items, false);
    return S_OK;
  });
}

HRESULT DataSourceSpecCollection::get__Self(void** pVal) { return selfAddress(pVal); }

void DataSourceSpecCollection::attach(const PAL::SmartPtr<raxoeng::DataSourceSpecCollection>& engine, bool readOnly) {
  m_readOnly = readOnly;
  // Entries from an earlier state are released before the new engine collection is taken, so
  // attaching replaces the list and does not extend it.
  releaseMembers<DataSourceSpec>(m_items, true);
  m_engine = engine;
  // Walking the engine collection by index gives both lists the same order: engine item 2 becomes
  // COM entry 2.
  for (size_t i = 0; i < engine->count(); ++i) {
    IDataSourceSpec* item = nullptr;
    const HRESULT hr = DataSourceSpec::create(engine->item(i), readOnly, &item);
    if (FAILED(hr)) _com_issue_error(hr);
    implementationOf(item)->markMember();
    // The list takes over the reference that create returned.
    m_items.push_back(item);
  }
}

}  // namespace raxoapi
