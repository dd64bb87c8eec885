/*
 * Holds a scan type value behind COM, together with a read-only flag and a mark for membership of
 * a collection. create makes the object and attach fills it; after that Set is the client's way to
 * change the value, and it obeys the flag. Comparison and copying work on the value alone, while
 * markMember and unmarkMember must be called in turn.
 */
#include "scan_type.h"

#include "platform/com/com_ptr.h"
#include "private_access.h"
#include "pal/exceptions.h"

namespace raxoapi {

namespace {
constexpr const char* kSource = "scan_type";
}

ScanType::ScanType() : ApiObject(CLSID_ScanType, {IID_IScanType}) {}

void* ScanType::findInterface(REFIID iid) {
  if (iid == IID_IScanType || iid == IID_IDispatch) return static_cast<IScanType*>(this);
  if (iid == IID_IPrivate) return static_cast<IPrivate*>(this);
  return findFrameInterface(iid, true);
}

HRESULT ScanType::create(const raxoeng::ScanType& value, bool readOnly, IScanType** object) {
  ScanType* created = nullptr;
  const HRESULT hr = com::createObject(&created);
  if (FAILED(hr)) return hr;
  created->attach(value, readOnly);
  *object = created;  // the reference createObject took
  return S_OK;
}

HRESULT ScanType::get_Class(raxoScanClass_e* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = static_cast<raxoScanClass_e>(m_value.scanClass);
  return S_OK;
}

HRESULT ScanType::get_MSLevel(SHORT* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return errors().run(IID_IScanType, [&] {
    // A level of -1 marks one that was not assigned; it is reported as an error and the caller's
    // variable is left alone.
    if (m_value.msLevel == -1)
      throw PAL::AppError(static_cast<int32_t>(0x8004041Au), PAL::Message(0xC801001Au), __LINE__, kSource);
    *pVal = m_value.msLevel;
    return S_OK;
  });
}

HRESULT ScanType::get_IonPolarity(raxoIonPolarity_e* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = static_cast<raxoIonPolarity_e>(m_value.ionPolarity);
  return S_OK;
}

HRESULT ScanType::Set(raxoScanClass_e eClass, SHORT sMSLevel, raxoIonPolarity_e ePolarity) {
  return errors().run(IID_IScanType, [&] {
    if (m_readOnly) _com_issue_error(E_ACCESSDENIED);
    // The new values are applied to a copy and assigned back only afterwards, so if set throws,
    // the object keeps its former value whole.
    raxoeng::ScanType checked = m_value;
    checked.set(eClass, sMSLevel, ePolarity);
    m_value = checked;
    return S_OK;
  });
}

HRESULT ScanType::EqualTo(IScanType* piST, VARIANT_BOOL* pRV) {
  if (piST == nullptr || pRV == nullptr) return E_POINTER;
  *pRV = VARIANT_FALSE;
  return errors().run(IID_IScanType, [&] {
    // held stays in scope until the comparison is done, so a reference placed in it outlasts the
    // use of the raw pointer. The read-only flag and membership play no part in equality.
    com::ComPtr<IScanType> held;
    const ScanType* other = reachImplementation<ScanType>(piST, held);
    *pRV = m_value == other->m_value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT ScanType::Copy(IScanType** ppiST) {
  if (ppiST == nullptr) return E_POINTER;
  *ppiST = nullptr;
  return errors().run(IID_IScanType, [&] {
    // The flag passed is false, so a copy of a read-only object can be changed with Set. The copy
    // starts outside any collection, whatever the state of its source.
    const HRESULT hr = create(m_value, false, ppiST);
    if (FAILED(hr)) _com_issue_error(hr);
    return S_OK;
  });
}

HRESULT ScanType::get__Self(void** pVal) { return selfAddress(pVal); }

void ScanType::attach(const raxoeng::ScanType& value, bool readOnly) {
  m_value = value;
  m_readOnly = readOnly;
}

void ScanType::markMember() {
  // A second mark without an unmark between them fails here and leaves the first mark in place,
  // which keeps an object from being claimed by two collections.
  if (m_member) throw PAL::AppError(static_cast<int32_t>(0x80040438u), PAL::Message(0xC8010038u), __LINE__, kSource);
  m_member = true;
}

void ScanType::unmarkMember() {
  if (!m_member) throw PAL::AssertFailure(L"Not a member of a collection", __LINE__, kSource);
  m_member = false;
}

}  // namespace raxoapi
