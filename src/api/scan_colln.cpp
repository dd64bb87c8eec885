/*
 * Presents an engine scan collection as a COM collection and derives new collections from it.
 * attach makes one Scan object per engine scan, in the engine's order, and keeps them in m_items,
 * from which indexing, counting and enumeration are served. Lookup by scan number asks the engine
 * for the position and takes the item at that place. The subset and remove methods narrow a copy
 * of the engine collection and bind a new object to it, so the source stays as it was.
 */
#include "scan_colln.h"

#include "collection_items.h"
#include "pal/exceptions.h"
#include "private_access.h"
#include "scan.h"
#include "scan_type_colln.h"

namespace raxoapi {

namespace {
constexpr const char* kSource = "scan_colln";

// The lower bound is tested before the cast because a negative id would turn into a large unsigned
// number: -1 would become 4294967295.
bool isScanId(LONG id) { return id >= 1 && static_cast<uint32_t>(id) <= raxoeng::kMaxScanId; }

// Bounds of Subset and Remove: a bound that is no scan id is reported as outside 1 to the
// largest id, a minimum above the maximum as such; both with the range error's HRESULT.
raxoeng::ScanIdRange idRange(LONG minimum, LONG maximum) {
  // Both bounds are checked as ids before they are compared. Bounds 0 and 3 fail here, with the
  // message naming the permitted range; 7 and 3 pass here and fail the order check below; 5 and 5
  // pass both and select a single id.
  if (!isScanId(minimum) || !isScanId(maximum))
    throw PAL::AppError(static_cast<int32_t>(0x80040419u),
                        PAL::Message(0xC801001Bu).arg(1).arg(static_cast<unsigned int>(raxoeng::kMaxScanId)),
                        __LINE__, kSource);
  if (minimum > maximum)
    throw PAL::AppError(static_cast<int32_t>(0x80040419u), PAL::Message(0xC8010019u), __LINE__, kSource);
  return raxoeng::ScanIdRange{static_cast<uint32_t>(minimum), static_cast<uint32_t>(maximum)};
}

// Gives back the one reference held per item. The list is emptied by the swap before the first
// Release, so code that runs during a release finds no pointers to items already let go.
void releaseItems(std::vector<IScan*>& items) {
  std::vector<IScan*> released;
  released.swap(items);
  for (IScan* item : released) item->Release();
}
}  // namespace

ScanCollection::ScanCollection() : ApiObject(CLSID_ScanCollection, {IID_IScanCollection, IID_IScanCollection2}) {}

// IScanCollection2 and IPrivate are separate bases with different addresses inside the object, so
// each id must return the pointer of its own base. The scan interfaces and IDispatch share the
// first.
void* ScanCollection::findInterface(REFIID iid) {
  if (iid == IID_IScanCollection2 || iid == IID_IScanCollection || iid == IID_IDispatch)
    return static_cast<IScanCollection2*>(this);
  if (iid == IID_IPrivate) return static_cast<IPrivate*>(this);
  return findFrameInterface(iid, false);
}

// m_items holds raw pointers that the vector's destructor would not release, so their references
// are given back here.
void ScanCollection::finalRelease() { releaseItems(m_items); }

com::ComPtr<IScanCollection2> ScanCollection::create(const PAL::SmartPtr<raxoeng::ScanCollection>& engine) {
  if (!engine) throw PAL::AssertFailure(L"scp is NULL", __LINE__, kSource);
  ScanCollection* created = nullptr;
  const HRESULT hr = com::createObject(&created);
  if (FAILED(hr)) _com_issue_error(hr);
  // Ownership is taken before attach runs: if attach throws halfway, the object is released and
  // finalRelease drops the items made so far.
  auto object = com::ComPtr<IScanCollection2>::attach(created);  // the reference createObject took
  created->attach(engine);
  return object;
}

void ScanCollection::attach(const PAL::SmartPtr<raxoeng::ScanCollection>& engine) {
  releaseItems(m_items);
  m_engine = engine;
  if (engine->ranges().empty()) return;
  // Reserving for the full count first keeps push_back from having to allocate while the new item
  // is held only by a raw pointer.
  m_items.reserve(engine->count());
  for (auto it = engine->begin(); it != engine->end(); ++it) {
    IScan* item = nullptr;
    const HRESULT hr = Scan::create(*it, &item);
    if (FAILED(hr)) _com_issue_error(hr);
    m_items.push_back(item);
  }
}

HRESULT ScanCollection::get__NewEnum(IUnknown** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return errors().run(IID_IScanCollection, [&] {
    collectionEnumerator(static_cast<IScanCollection2*>(this), m_items, pVal);
    return S_OK;
  });
}

HRESULT ScanCollection::get_Item(LONG lIndex, IScan** pVal) { return collectionItem(m_items, lIndex, pVal); }

HRESULT ScanCollection::get_Count(LONG* pVal) { return collectionCount(m_items, pVal); }

// Finds a scan by its number, not by its place in the collection as get_Item does. The number is
// range-checked first, so the cast to unsigned below cannot change its value.
HRESULT ScanCollection::get_Scan(LONG lScanNum, IScan** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return errors().run(IID_IScanCollection, [&] {
    // An id outside the range of scan ids is in no collection; its text keeps its sign.
    if (!isScanId(lScanNum))
      throw PAL::AppError(static_cast<int32_t>(0x80040808u), PAL::Message(0xC8020008u).arg(static_cast<int>(lScanNum)),
                          __LINE__, kSource);
    // m_items was filled in the engine's iteration order, so the engine's index is used on it
    // directly. The size check and the id comparison after it catch the two getting out of step
    // before a wrong scan is handed out.
    const uint32_t index = m_engine->indexOf(static_cast<uint32_t>(lScanNum));
    if (index >= m_items.size()) throw PAL::AssertFailure(L"Scan id mismatch", __LINE__, kSource);
    IScan* item = m_items[index];
    LONG id = 0;
    item->get_Id(&id);
    if (id != lScanNum) throw PAL::AssertFailure(L"Scan id mismatch", __LINE__, kSource);
    // The collection keeps its own reference, so the caller needs one more to release.
    item->AddRef();
    *pVal = item;
    return S_OK;
  });
}

template <class Narrow>
com::ComPtr<IScanCollection2> ScanCollection::narrowed(Narrow&& narrow) const {
  // The copy is narrowed before create binds it, because attach makes its Scan objects from the
  // scans present at that moment.
  PAL::SmartPtr<raxoeng::ScanCollection> copy(new raxoeng::ScanCollection(*m_engine));
  narrow(*copy);
  return create(copy);
}

HRESULT ScanCollection::Subset(LONG lMinScanNum, LONG lMaxScanNum, IScanCollection** pRV) {
  if (pRV == nullptr) return E_POINTER;
  *pRV = nullptr;
  return errors().run(IID_IScanCollection, [&] {
    const raxoeng::ScanIdRange range = idRange(lMinScanNum, lMaxScanNum);
    *pRV = narrowed([&](raxoeng::ScanCollection& c) { c.subset(range); }).detach();
    return S_OK;
  });
}

HRESULT ScanCollection::Remove(LONG lMinScanNum, LONG lMaxScanNum, IScanCollection** pRV) {
  if (pRV == nullptr) return E_POINTER;
  *pRV = nullptr;
  return errors().run(IID_IScanCollection, [&] {
    const raxoeng::ScanIdRange range = idRange(lMinScanNum, lMaxScanNum);
    *pRV = narrowed([&](raxoeng::ScanCollection& c) { c.remove(range); }).detach();
    return S_OK;
  });
}

HRESULT ScanCollection::GetUniqueScanTypes(IScanTypeCollection** pRV) {
  if (pRV == nullptr) return E_POINTER;
  *pRV = nullptr;
  return errors().run(IID_IScanCollection2, [&] {
    raxoeng::ScanTypeSet types;
    m_engine->uniqueScanTypes(types);
    ScanTypeCollection* created = nullptr;
    const HRESULT hr = com::createObject(&created);
    if (FAILED(hr)) _com_issue_error(hr);
    // The new collection is owned before it is filled, so a throw from fillFromSet releases it and
    // the caller's pointer stays null.
    auto object = com::ComPtr<IScanTypeCollection>::attach(created);
    created->fillFromSet(types, false);
    *pRV = object.detach();
    return S_OK;
  });
}

// Common body of SubsetByScanType and RemoveByScanType; keep chooses whether scans of the listed
// types stay or go. The types are copied into an engine set first, and the narrowing works from
// that set.
HRESULT ScanCollection::byScanType(IScanTypeCollection* piSTColln, IScanCollection2** pRV, bool keep) {
  if (piSTColln == nullptr || pRV == nullptr) return E_POINTER;
  *pRV = nullptr;
  return errors().run(IID_IScanCollection2, [&] {
    com::ComPtr<IScanTypeCollection> held;
    raxoeng::ScanTypeSet types;
    reachImplementation<ScanTypeCollection>(piSTColln, held)->toSet(types);
    auto result = narrowed([&](raxoeng::ScanCollection& c) {
      if (keep) {
        c.subsetByScanType(types);
      } else {
        c.removeByScanType(types);
      }
    });
    *pRV = result.detach();
    return S_OK;
  });
}

HRESULT ScanCollection::SubsetByScanType(IScanTypeCollection* piSTColln, IScanCollection2** pRV) {
  return byScanType(piSTColln, pRV, true);
}

HRESULT ScanCollection::RemoveByScanType(IScanTypeCollection* piSTColln, IScanCollection2** pRV) {
  return byScanType(piSTColln, pRV, false);
}

HRESULT ScanCollection::get__Self(void** pVal) { return selfAddress(pVal); }

}  // namespace raxoapi
