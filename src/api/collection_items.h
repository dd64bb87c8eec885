#pragma once
// The three members every collection of the engine begins with, over a list of interface
// pointers that the collection holds a reference on each: Item (1-based: E_INVALIDARG below 1,
// E_FAIL above Count, no error information), Count and _NewEnum (an enumerator over copies of
// the items taken with references, so a later change of the collection never affects it).

#include "platform/com/com_error.h"
#include "platform/com/com_ptr.h"
#include "platform/com/variant_enumerator.h"
#include "private_access.h"

#include <exception>
#include <vector>

namespace raxoapi {

template <class T>
HRESULT collectionItem(const std::vector<T*>& items, LONG index, T** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  if (index < 1) return E_INVALIDARG;
  if (static_cast<size_t>(index) > items.size()) return E_FAIL;
  *pVal = items[static_cast<size_t>(index) - 1];
  (*pVal)->AddRef();
  return S_OK;
}

template <class T>
HRESULT collectionCount(const std::vector<T*>& items, LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = static_cast<LONG>(items.size());
  return S_OK;
}

// Raises the failure as _com_error; *pVal must be checked and cleared by the caller.
template <class T>
void collectionEnumerator(IUnknown* collection, const std::vector<T*>& items, IUnknown** pVal) {
  std::vector<VARIANT> copies(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    VariantInit(&copies[i]);
    copies[i].vt = VT_DISPATCH;
    copies[i].pdispVal = items[i];  // borrowed: the enumerator copies it
  }
  const HRESULT hr = com::VariantEnumerator::create(collection, copies, pVal);
  if (FAILED(hr)) _com_issue_error(hr);
}

// Empties a collection's list: clears every entry's member flag (Impl::unmarkMember) and
// releases it. The first failure is raised after all are released, unless `ignoreFailures`
// (a final release never throws).
template <class Impl, class T>
void releaseMembers(std::vector<T*>& list, bool ignoreFailures) {
  std::vector<T*> items;
  items.swap(list);
  std::exception_ptr failure;
  for (T* item : items) {
    try {
      com::ComPtr<T> held;
      reachImplementation<Impl>(item, held)->unmarkMember();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    item->Release();
  }
  if (failure && !ignoreFailures) std::rethrow_exception(failure);
}

}  // namespace raxoapi
