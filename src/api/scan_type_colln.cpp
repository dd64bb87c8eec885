/*
 * Keeps an ordered list of ScanType objects behind a COM collection, with one reference and one
 * member mark per entry. Add and fillFromSet mark an entry before storing it; Remove and
 * releaseAll clear the mark before giving the reference back, so the two stay paired. Add, Remove
 * and Clear do their work inside errors().run, while fillFromSet and toSet let exceptions reach
 * their C++ caller.
 */
#include "scan_type_colln.h"

#include "platform/com/com_ptr.h"
#include "platform/com/variant_enumerator.h"
#include "private_access.h"
#include "scan_type.h"
#include "pal/exceptions.h"

#include <exception>

namespace raxoapi {

namespace {
constexpr const char* kSource = "scan_type_colln";

// An entry's object; the list's reference keeps it alive.
ScanType* implementationOf(IScanType* item) {
  com::ComPtr<IScanType> held;
  return reachImplementation<ScanType>(item, held);
}
}  // namespace

ScanTypeCollection::ScanTypeCollection() : ApiObject(CLSID_ScanTypeCollection, {IID_IScanTypeCollection}) {}

void* ScanTypeCollection::findInterface(REFIID iid) {
  if (iid == IID_IScanTypeCollection || iid == IID_IDispatch) return static_cast<IScanTypeCollection*>(this);
  if (iid == IID_IPrivate) return static_cast<IPrivate*>(this);
  return findFrameInterface(iid, true);
}

// The final release never throws: a member flag that cannot be cleared is ignored.
void ScanTypeCollection::finalRelease() { releaseAll(true); }

void ScanTypeCollection::releaseAll(bool ignoreFailures) {
  // The entries move to a local vector first, so the member list is already empty while Release
  // runs and stays empty if a failure is rethrown at the end.
  std::vector<IScanType*> items;
  items.swap(m_items);
  std::exception_ptr failure;
  for (IScanType* item : items) {
    try {
      implementationOf(item)->unmarkMember();
    } catch (...) {
      // Only the first failure is kept; the loop goes on so that the later entries still lose
      // their mark and reference.
      if (!failure) failure = std::current_exception();
    }
    item->Release();
  }
  if (failure && !ignoreFailures) std::rethrow_exception(failure);
}

HRESULT ScanTypeCollection::get__NewEnum(IUnknown** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return errors().run(IID_IScanTypeCollection, [&] {
    // No VariantClear follows for these: they own no reference, so clearing them would release
    // entries the list still needs.
    std::vector<VARIANT> items(m_items.size());
    for (size_t i = 0; i < m_items.size(); ++i) {
      VariantInit(&items[i]);
      items[i].vt = VT_DISPATCH;
      items[i].pdispVal = m_items[i];  // borrowed: the enumerator copies it
    }
    const HRESULT hr = com::VariantEnumerator::create(static_cast<IScanTypeCollection*>(this), items, pVal);
    if (FAILED(hr)) _com_issue_error(hr);
    return S_OK;
  });
}

HRESULT ScanTypeCollection::get_Item(LONG lIndex, IScanType** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  if (lIndex < 1) return E_INVALIDARG;
  // With three entries, 1 to 3 are valid, 0 gives E_INVALIDARG and 4 gives E_FAIL.
  if (static_cast<size_t>(lIndex) > m_items.size()) return E_FAIL;
  *pVal = m_items[static_cast<size_t>(lIndex) - 1];
  (*pVal)->AddRef();
  return S_OK;
}

HRESULT ScanTypeCollection::get_Count(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = static_cast<LONG>(m_items.size());
  return S_OK;
}

HRESULT ScanTypeCollection::Add(IScanType* piST) {
  if (piST == nullptr) return E_POINTER;
  return errors().run(IID_IScanTypeCollection, [&] {
    if (m_readOnly) _com_issue_error(E_ACCESSDENIED);
    com::ComPtr<IScanType> held;
    ScanType* item = reachImplementation<ScanType>(piST, held);
    // Marking precedes storing, so if the mark raises, the list is unchanged and held drops its
    // reference.
    item->markMember();
    m_items.push_back(held.detach());
    return S_OK;
  });
}

HRESULT ScanTypeCollection::Remove(IScanType* piST) {
  return errors().run(IID_IScanTypeCollection, [&] {
    if (m_readOnly) _com_issue_error(E_ACCESSDENIED);
    auto held = com::ComPtr<IScanType>::queryFrom(piST);
    if (!held) _com_issue_error(E_NOINTERFACE);
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
      // Matching is by interface pointer, so a different object with an equal value is not found.
      if (*it != held.get()) continue;
      IScanType* item = *it;
      // If this raises, the entry stays listed with its reference intact. Release comes last
      // because it may destroy the object.
      implementationOf(item)->unmarkMember();
      m_items.erase(it);
      item->Release();
      return S_OK;
    }
    throw PAL::AppError(static_cast<int32_t>(0x8004043Bu), PAL::Message(0xC801003Bu), __LINE__, kSource);
  });
}

HRESULT ScanTypeCollection::Clear() {
  return errors().run(IID_IScanTypeCollection, [&] {
    if (m_readOnly) _com_issue_error(E_ACCESSDENIED);
    releaseAll();
    return S_OK;
  });
}

HRESULT ScanTypeCollection::get__Self(void** pVal) { return selfAddress(pVal); }

void ScanTypeCollection::fillFromSet(const raxoeng::ScanTypeSet& set, bool readOnly) {
  m_readOnly = readOnly;
  releaseAll();
  // Room is reserved up front so that push_back need not reallocate, which could throw, once an
  // entry has been created and marked.
  m_items.reserve(set.size());
  for (const raxoeng::ScanType& value : set) {
    IScanType* item = nullptr;
    const HRESULT hr = ScanType::create(value, readOnly, &item);
    if (FAILED(hr)) _com_issue_error(hr);
    implementationOf(item)->markMember();
    m_items.push_back(item);
  }
}

void ScanTypeCollection::toSet(raxoeng::ScanTypeSet& set) const {
  set.clear();
  for (IScanType* item : m_items) set.insert(implementationOf(item)->value());
}

}  // namespace raxoapi
