/*
 * Presents an engine peak collection to COM clients as a vector of Peak objects, each bound to the
 * shared engine collection and a position in it. create makes the object and hands over to attach,
 * which fills m_items; enumeration, indexing and counting then read only that vector, and Add
 * extends it together with the engine collection. Each raw pointer in m_items owns one reference,
 * given back in finalRelease.
 */
#include "peak_colln.h"

#include "collection_items.h"
#include "peak.h"
#include "private_access.h"

namespace raxoapi {

namespace {

// Empties the vector before the first Release, so code run by a release finds no item that is
// already gone.
void releaseItems(std::vector<IPeak*>& items) {
  std::vector<IPeak*> released;
  released.swap(items);
  for (IPeak* item : released) item->Release();
}

}  // namespace

PeakCollection::PeakCollection() : ApiObject(CLSID_PeakCollection, {IID_IPeakCollection}) {}

void* PeakCollection::findInterface(REFIID iid) {
  if (iid == IID_IPeakCollection || iid == IID_IDispatch) return static_cast<IPeakCollection*>(this);
  return findFrameInterface(iid, false);
}

void PeakCollection::finalRelease() { releaseItems(m_items); }

com::ComPtr<IPeakCollection> PeakCollection::create(const PAL::SmartPtr<raxoeng::PeakColln>& engine) {
  PeakCollection* created = nullptr;
  const HRESULT hr = com::createObject(&created);
  if (FAILED(hr)) _com_issue_error(hr);
  auto object = com::ComPtr<IPeakCollection>::attach(created);
  created->attach(engine);
  return object;
}

void PeakCollection::attach(const PAL::SmartPtr<raxoeng::PeakColln>& engine) {
  m_engine = engine;
  // With the room reserved, the push_back below cannot throw after held has given up its
  // reference.
  m_items.reserve(engine->size());
  for (size_t i = 0; i < engine->size(); ++i) {
    Peak* peak = nullptr;
    const HRESULT hr = com::createObject(&peak);
    if (FAILED(hr)) _com_issue_error(hr);
    auto held = com::ComPtr<IPeak>::attach(peak);
    peak->attach(engine, i);
    m_items.push_back(held.detach());
  }
}

HRESULT PeakCollection::get__NewEnum(IUnknown** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return errors().run(IID_IPeakCollection, [&] {
    collectionEnumerator(static_cast<IPeakCollection*>(this), m_items, pVal);
    return S_OK;
  });
}

HRESULT PeakCollection::get_Item(LONG lIndex, IPeak** pVal) { return collectionItem(m_items, lIndex, pVal); }

HRESULT PeakCollection::get_Count(LONG* pVal) { return collectionCount(m_items, pVal); }

HRESULT PeakCollection::Add(IPeak* pIPeak) {
  if (pIPeak == nullptr) return E_POINTER;
  return errors().run(IID_IPeakCollection, [&] {
    com::ComPtr<IPeak> held;
    Peak* peak = reachImplementation<Peak>(pIPeak, held);
    m_items.reserve(m_items.size() + 1);  // the append below then cannot fail
    // A refused peak throws here, before m_items changes; held then drops its reference.
    peak->appendTo(m_engine);
    m_items.push_back(held.detach());
    return S_OK;
  });
}

}  // namespace raxoapi
