/*
 * Walks its own copy of a VARIANT list through IEnumVARIANT. create fills the list and takes the
 * owner reference; Next and Skip move one position forward and Reset returns it to the start.
 * Clone goes through create again, so both enumerators advance independently.
 */
#include "platform/com/variant_enumerator.h"

namespace com {

VariantEnumerator::~VariantEnumerator() {
  for (VARIANT& item : m_items) VariantClear(&item);
  if (m_owner != nullptr) m_owner->Release();
}

HRESULT VariantEnumerator::create(IUnknown* owner, const std::vector<VARIANT>& items, IUnknown** enumerator) {
  if (enumerator == nullptr) return E_POINTER;
  *enumerator = nullptr;
  VariantEnumerator* object = nullptr;
  HRESULT hr = createObject(&object);
  if (FAILED(hr)) return hr;
  object->m_items.reserve(items.size());
  for (const VARIANT& item : items) {
    VARIANT copy;
    VariantInit(&copy);
    hr = VariantCopy(&copy, &item);
    if (FAILED(hr)) {
      object->Release();
      return hr;
    }
    object->m_items.push_back(copy);
  }
  // Stored only once every copy has succeeded: on the failure path above it is still null, so the
  // destructor releases no reference that was never taken.
  object->m_owner = owner;
  if (owner != nullptr) owner->AddRef();
  *enumerator = object->innerUnknown();
  return S_OK;
}

HRESULT VariantEnumerator::Next(ULONG count, VARIANT* items, ULONG* fetched) {
  if (fetched != nullptr) *fetched = 0;
  if (items == nullptr) return E_POINTER;
  if (count > 1 && fetched == nullptr) return E_INVALIDARG;
  ULONG done = 0;
  while (done < count && m_position < m_items.size()) {
    VariantInit(&items[done]);
    const HRESULT hr = VariantCopy(&items[done], &m_items[m_position]);
    if (FAILED(hr)) {
      for (ULONG i = 0; i < done; ++i) VariantClear(&items[i]);
      return hr;
    }
    ++done;
    ++m_position;
  }
  if (fetched != nullptr) *fetched = done;
  return done == count ? S_OK : S_FALSE;
}

HRESULT VariantEnumerator::Skip(ULONG count) {
  // Comparing with what is left avoids overflowing the position: with 5 items at position 3,
  // Skip(4) finds 2 left, stops at 5 and gives S_FALSE.
  const size_t left = m_items.size() - m_position;
  if (count > left) {
    m_position = m_items.size();
    return S_FALSE;
  }
  m_position += count;
  return S_OK;
}

HRESULT VariantEnumerator::Reset() {
  m_position = 0;
  return S_OK;
}

HRESULT VariantEnumerator::Clone(IEnumVARIANT** copy) {
  if (copy == nullptr) return E_POINTER;
  *copy = nullptr;
  IUnknown* unknown = nullptr;
  HRESULT hr = create(m_owner, m_items, &unknown);
  if (FAILED(hr)) return hr;
  static_cast<VariantEnumerator*>(ObjectBase::fromInner(unknown))->m_position = m_position;
  hr = unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(copy));
  // Drops the reference from create; on success *copy holds its own from QueryInterface.
  unknown->Release();
  return hr;
}

}  // namespace com
