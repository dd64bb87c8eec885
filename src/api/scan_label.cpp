/*
 * Serves the parts of a scan label to COM clients from the copy that create stores in the object.
 * The numeric getters share one helper, which calls the engine getter it is given inside the error
 * runner. The text getter allocates a new string on each call.
 */
#include "scan_label.h"

#include "platform/com/bstr.h"

namespace raxoapi {

ScanLabel::ScanLabel() : ApiObject(CLSID_ScanLabel, {IID_IScanLabel, IID_IScanLabel2}) {}

void* ScanLabel::findInterface(REFIID iid) {
  if (iid == IID_IScanLabel2 || iid == IID_IScanLabel || iid == IID_IDispatch) return static_cast<IScanLabel2*>(this);
  return findFrameInterface(iid, false);
}

// The label is copied in after the object exists; a failed creation is returned as its HRESULT and
// leaves the out pointer unset.
HRESULT ScanLabel::create(const raxoeng::ScanLabel& label, IScanLabel** object) {
  ScanLabel* created = nullptr;
  const HRESULT hr = com::createObject(&created);
  if (FAILED(hr)) return hr;
  created->m_label = label;
  *object = created;  // the reference createObject took
  return S_OK;
}

// Takes the engine getter as a member function pointer, so the null check and error handling stand
// in one place. When the getter throws, the assignment does not happen and the caller's variable
// is unchanged.
HRESULT ScanLabel::value(int32_t (raxoeng::ScanLabel::*getter)() const, LONG* pVal) const {
  if (pVal == nullptr) return E_POINTER;
  return errors().run(IID_IScanLabel, [&] {
    *pVal = (m_label.*getter)();
    return S_OK;
  });
}

HRESULT ScanLabel::get_Period(LONG* pVal) { return value(&raxoeng::ScanLabel::period, pVal); }
HRESULT ScanLabel::get_Cycle(LONG* pVal) { return value(&raxoeng::ScanLabel::cycle, pVal); }
HRESULT ScanLabel::get_Experiment(LONG* pVal) { return value(&raxoeng::ScanLabel::experiment, pVal); }
HRESULT ScanLabel::get_Function(LONG* pVal) { return value(&raxoeng::ScanLabel::function, pVal); }
HRESULT ScanLabel::get_Index(LONG* pVal) { return value(&raxoeng::ScanLabel::index, pVal); }
HRESULT ScanLabel::get_Event(LONG* pVal) { return value(&raxoeng::ScanLabel::event, pVal); }
HRESULT ScanLabel::get_Segment(LONG* pVal) { return value(&raxoeng::ScanLabel::segment, pVal); }

HRESULT ScanLabel::get_Well(BSTR* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return errors().run(IID_IScanLabel2, [&] {
    *pVal = com::allocBstr(m_label.text());
    // A null result here means the allocation failed, so it is raised as out of memory and not
    // returned as success.
    if (*pVal == nullptr) _com_issue_error(E_OUTOFMEMORY);
    return S_OK;
  });
}

}  // namespace raxoapi
