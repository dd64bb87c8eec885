/*
 * Presents a shared engine record of a submitted search through COM properties, and opens or
 * deletes its summary stream in a project. The text properties funnel through getText and putText,
 * which take the engine accessor as a member pointer and run it in the error frame. The stream
 * methods first let summaryTarget check the record's number and the project, then hand the project
 * that number as the segment. An object starts with a record of its own; create swaps in a given
 * one, so changes made through the object show in whatever else shares that record.
 */
#include "parvex_search_status.h"

#include "bstr_result.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"

namespace raxoapi {

namespace {

constexpr const char* kSource = "search_status";

// Holds a plain integer by value, so callers have nothing to clear afterwards.
VARIANT segmentArgument(uint32_t segment) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UI4;
  v.ulVal = segment;
  return v;
}

}  // namespace

ParvexSearchStatus::ParvexSearchStatus()
    : ApiObject(CLSID_ParvexSearchStatus, {IID_IParvexSearchStatus}), m_record(new raxoeng::ParvexSearchStatus()) {}

void* ParvexSearchStatus::findInterface(REFIID iid) {
  // The cast matters because the result is a void pointer: it has to point at the base subobject
  // whose table the client will call, and IPrivate below is a different base.
  if (iid == IID_IParvexSearchStatus || iid == IID_IDispatch) return static_cast<IParvexSearchStatus*>(this);
  if (iid == IID_IPrivate) return static_cast<IPrivate*>(this);
  return findFrameInterface(iid, true);
}

// Builds a normal object and then replaces its fresh record with the given one. On failure the out
// pointer is left untouched; on success the caller owns one reference.
HRESULT ParvexSearchStatus::create(const PAL::SmartPtr<raxoeng::ParvexSearchStatus>& record,
                                   IParvexSearchStatus** object) {
  ParvexSearchStatus* created = nullptr;
  const HRESULT hr = com::createObject(&created);
  if (FAILED(hr)) return hr;
  created->m_record = record;
  *object = created;  // the reference createObject took
  return S_OK;
}

HRESULT ParvexSearchStatus::get_StatusId(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = 0;
  return errors().run(IID_IParvexSearchStatus, [&] {
    const uint32_t id = m_record->statusId();
    // Zero marks a record that has no number, so it is reported as an error, not returned as an
    // id.
    if (id == 0) throw PAL::AppError(static_cast<int32_t>(0x8004041Au), PAL::Message(0xC801001Au), __LINE__, kSource);
    *pVal = static_cast<LONG>(id);
    return S_OK;
  });
}

// The out pointer is emptied before the engine is asked, so a failing getter leaves null there and
// not a stale string the client might free.
HRESULT ParvexSearchStatus::getText(Getter getter, BSTR* pVal) const {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return errors().run(IID_IParvexSearchStatus, [&] {
    *pVal = textResult(((*m_record).*getter)());
    return S_OK;
  });
}

HRESULT ParvexSearchStatus::putText(Setter setter, BSTR newVal) {
  return errors().run(IID_IParvexSearchStatus, [&] {
    ((*m_record).*setter)(com::bstrText(newVal));
    return S_OK;
  });
}

HRESULT ParvexSearchStatus::get_TaskId(BSTR* pVal) { return getText(&raxoeng::ParvexSearchStatus::taskId, pVal); }
HRESULT ParvexSearchStatus::put_TaskId(BSTR newVal) { return putText(&raxoeng::ParvexSearchStatus::setTaskId, newVal); }
HRESULT ParvexSearchStatus::get_Title(BSTR* pVal) { return getText(&raxoeng::ParvexSearchStatus::title, pVal); }
HRESULT ParvexSearchStatus::put_Title(BSTR newVal) { return putText(&raxoeng::ParvexSearchStatus::setTitle, newVal); }
HRESULT ParvexSearchStatus::get_Server(BSTR* pVal) { return getText(&raxoeng::ParvexSearchStatus::server, pVal); }
HRESULT ParvexSearchStatus::put_Server(BSTR newVal) { return putText(&raxoeng::ParvexSearchStatus::setServer, newVal); }

HRESULT ParvexSearchStatus::get_ResultsFile(BSTR* pVal) {
  return getText(&raxoeng::ParvexSearchStatus::resultsFile, pVal);
}

HRESULT ParvexSearchStatus::put_ResultsFile(BSTR newVal) {
  return putText(&raxoeng::ParvexSearchStatus::setResultsFile, newVal);
}

HRESULT ParvexSearchStatus::get_SubmittedAt(BSTR* pVal) {
  return getText(&raxoeng::ParvexSearchStatus::submitTime, pVal);
}

HRESULT ParvexSearchStatus::put_SubmittedAt(BSTR newVal) {
  return putText(&raxoeng::ParvexSearchStatus::setSubmitTime, newVal);
}

HRESULT ParvexSearchStatus::get_StatusMsg(BSTR* pVal) { return getText(&raxoeng::ParvexSearchStatus::statusMsg, pVal); }

HRESULT ParvexSearchStatus::put_StatusMsg(BSTR newVal) {
  return putText(&raxoeng::ParvexSearchStatus::setStatusMsg, newVal);
}

HRESULT ParvexSearchStatus::get_ErrorCode(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = m_record->errorCode();
  return S_OK;
}

HRESULT ParvexSearchStatus::put_ErrorCode(LONG newVal) {
  m_record->setErrorCode(newVal);
  return S_OK;
}

// Both outputs are meaningful only on success. The number is checked before the project, so an
// unnumbered record gives E_INVALIDARG whatever project is passed.
HRESULT ParvexSearchStatus::summaryTarget(IRAXOProject* piPrj, com::ComPtr<IRAXOProject>& project,
                                          uint32_t& segment) const {
  return errors().run(IID_IParvexSearchStatus, [&] {
    segment = m_record->statusId();
    if (segment == 0) _com_issue_error(E_INVALIDARG);
    // The queried pointer holds its own reference, which keeps the project alive until the calling
    // method returns.
    project = com::ComPtr<IRAXOProject>::queryFrom(piPrj);
    if (!project) _com_issue_error(E_NOINTERFACE);
    return S_OK;
  });
}

HRESULT ParvexSearchStatus::OpenSummaryStream(LONG lFlags, IRAXOProject* piPrj, IRAXOProjectIOStream** ppiStm) {
  if (piPrj == nullptr || ppiStm == nullptr) return E_POINTER;
  *ppiStm = nullptr;
  com::ComPtr<IRAXOProject> project;
  uint32_t segment = 0;
  const HRESULT checked = summaryTarget(piPrj, project, segment);
  // Returned as it is: summaryTarget ran in the error frame, so the error information is already
  // set.
  if (FAILED(checked)) return checked;
  const HRESULT hr = project->OpenStream(lFlags, raxoProjectStmSearchStatus, segmentArgument(segment), ppiStm);
  // The project's call ran outside the error frame, so its failure code has to be given error
  // information here under this interface.
  if (FAILED(hr)) return errors().setError(IID_IParvexSearchStatus, hr);
  return hr;
}

HRESULT ParvexSearchStatus::DeleteSummaryStream(IRAXOProject* piPrj) {
  if (piPrj == nullptr) return E_POINTER;
  com::ComPtr<IRAXOProject> project;
  uint32_t segment = 0;
  const HRESULT checked = summaryTarget(piPrj, project, segment);
  if (FAILED(checked)) return checked;
  // The same stream type and segment as in OpenSummaryStream; the two must agree, or the stream
  // opened and the stream deleted would differ.
  const HRESULT hr = project->DeleteStream(raxoProjectStmSearchStatus, segmentArgument(segment));
  if (FAILED(hr)) return errors().setError(IID_IParvexSearchStatus, hr);
  return hr;
}

HRESULT ParvexSearchStatus::get__Self(void** pVal) { return selfAddress(pVal); }

}  // namespace raxoapi
