/*
 * Answers COM property calls on one scan by reading the engine scan that create stores in the
 * object. Getters whose engine call or check can raise do their work inside the error runner,
 * under the interface that declares them; the id and the intensity are read directly. Sentinel
 * values in the engine scan, such as a zero precursor m/z, become errors here and are not handed
 * to the client as data.
 */
#include "scan.h"

#include "pal/exceptions.h"
#include "scan_label.h"
#include "scan_type.h"

namespace raxoapi {

namespace {
constexpr const char* kSource = "scan";

// Raises the common failure for a value the scan does not carry. The caller passes its own line,
// so the error names the getter and not this helper.
[[noreturn]] void raiseUnassigned(int32_t line) {
  throw PAL::AppError(static_cast<int32_t>(0x8004041Au), PAL::Message(0xC801001Au), line, kSource);
}
}  // namespace

Scan::Scan() : ApiObject(CLSID_Scan, {IID_IScan, IID_IScan2}) {}

// The result is a void pointer, so the cast to the exact interface base must happen here. One
// IScan2 pointer serves IScan and IDispatch too, as IScan2 extends them.
void* Scan::findInterface(REFIID iid) {
  if (iid == IID_IScan2 || iid == IID_IScan || iid == IID_IDispatch) return static_cast<IScan2*>(this);
  return findFrameInterface(iid, false);
}

HRESULT Scan::create(const PAL::SmartPtr<raxoeng::Scan>& scan, IScan** object) {
  // Failure takes two forms: a null scan is thrown, a failed object creation is returned as its
  // HRESULT. The getters rely on this check, since they use m_scan without testing it.
  if (!scan) throw PAL::AssertFailure(L"scanp is NULL", __LINE__, kSource);
  Scan* created = nullptr;
  const HRESULT hr = com::createObject(&created);
  if (FAILED(hr)) return hr;
  created->m_scan = scan;
  *object = created;  // the reference createObject took
  return S_OK;
}

HRESULT Scan::get_Id(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = static_cast<LONG>(m_scan->id());
  return S_OK;
}

HRESULT Scan::get_Type(raxoScanType_e* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return run([&] {
    *pVal = static_cast<::raxoScanType_e>(m_scan->scanType().scanType());
    return S_OK;
  });
}

HRESULT Scan::get_Time(raxoUnits_e eUnits, double* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return run([&] {
    *pVal = m_scan->time(eUnits);
    return S_OK;
  });
}

HRESULT Scan::get_Intensity(double* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = m_scan->intensity();
  return S_OK;
}

HRESULT Scan::get_PrecursorMZRatio(double* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return run([&] {
    // Zero stands for no precursor m/z. The raise comes before the assignment, so the caller's
    // variable keeps its old value.
    if (m_scan->precursorMz() == 0.0) raiseUnassigned(__LINE__);
    *pVal = m_scan->precursorMz();
    return S_OK;
  });
}

HRESULT Scan::get_PrecursorCharge(SHORT* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return run([&] {
    if (m_scan->precursorCharge() == raxoeng::kUnknownCharge) raiseUnassigned(__LINE__);
    *pVal = m_scan->precursorCharge();
    return S_OK;
  });
}

HRESULT Scan::get_Label(IScanLabel** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return run([&] { return ScanLabel::create(m_scan->label(), pVal); });
}

HRESULT Scan::get_PrecursorId(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return run([&] {
    // Unlike the m/z and charge getters, this failure has its own code, and its message carries
    // the id of this scan, not of the precursor.
    if (m_scan->precursorId() == raxoeng::kUnknownScanId) {
      throw PAL::AppError(static_cast<int32_t>(0x8004081Du), PAL::Message(0xC802001Du).arg(m_scan->id()), __LINE__,
                          kSource);
    }
    *pVal = static_cast<LONG>(m_scan->precursorId());
    return S_OK;
  });
}

HRESULT Scan::get_Type2(IScanType** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return errors().run(IID_IScan2, [&] { return ScanType::create(m_scan->scanType(), true, pVal); });
}

HRESULT Scan::get_IsProcessable(VARIANT_BOOL* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return errors().run(IID_IScan2, [&] {
    *pVal = m_scan->isValid() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

}  // namespace raxoapi
