/*
 * Passes project calls on to the engine project that attach stored, and wraps what comes back in
 * COM objects. The bodies go through run, which reports failures under IID_IRAXOProject. attach
 * has to come first, because the methods use m_project without testing it. The stored monitor
 * supplies the log and progress sockets for the calls that report.
 */
#include "raxo_project.h"

#include "bstr_result.h"
#include "ds_spec_colln.h"
#include "engine_collection_argument.h"
#include "monitor_argument.h"
#include "raxo_project_io_stream.h"
#include "platform/com/variant_holder.h"

namespace raxoapi {

namespace {

// The segment number of an optional argument: 0 when left out, else the argument converted
// to a 32-bit integer (a failed conversion raises its HRESULT).
uint32_t segmentNumber(const VARIANT& vlSegNum) {
  // Automation marks an optional argument that was left out with exactly this pair of type and
  // code; any other VT_ERROR value goes on to the conversion.
  if (vlSegNum.vt == VT_ERROR && vlSegNum.scode == DISP_E_PARAMNOTFOUND) return 0;
  com::VariantHolder converted;
  // Converts into a separate holder, so the caller's variant stays unchanged. A string "3" gives 3
  // just as an integer 3 does.
  const HRESULT hr = VariantChangeType(converted.get(), &vlSegNum, 0, VT_I4);
  if (FAILED(hr)) _com_issue_error(hr);
  // The cast keeps the bits, so -1 reaches the engine as 4294967295.
  return static_cast<uint32_t>(converted->lVal);
}

}  // namespace

RAXOProject::RAXOProject() : ApiObject(CLSID_RAXOProject, {IID_IRAXOProject}) {}

void* RAXOProject::findInterface(REFIID iid) {
  if (iid == IID_IRAXOProject || iid == IID_IDispatch) return static_cast<IRAXOProject*>(this);
  return findFrameInterface(iid, false);
}

void RAXOProject::attach(const PAL::SmartPtr<raxoeng::Project>& project, const com::ComPtr<ICompositeMonitor>& monitor) {
  m_project = project;
  m_monitor = monitor;
}

HRESULT RAXOProject::Save() {
  return run([&] {
    m_project->save(logSocket(m_monitor.get()), progressSocket(m_monitor.get()));
    return S_OK;
  });
}

HRESULT RAXOProject::OpenStream(LONG lFlags, raxoProjectStm_e eStmType, VARIANT vlSegNum,
                                IRAXOProjectIOStream** ppiStm) {
  if (ppiStm == nullptr) return E_POINTER;
  *ppiStm = nullptr;
  return run([&] {
    // The flags pass unchanged: the engine refuses 0 like every value that is neither Read
    // nor Write, so nothing is written past its checks.
    const PAL::SmartPtr<raxoeng::ProjectStream> stream =
        m_project->openStream(static_cast<int32_t>(eStmType), segmentNumber(vlSegNum), lFlags);
    // create reports failure by return value, so it is raised here to let run attach error
    // information to it. The out pointer then still holds the null set above.
    const HRESULT hr = RAXOProjectIOStream::create(stream, ppiStm);
    if (FAILED(hr)) _com_issue_error(hr);
    return S_OK;
  });
}

HRESULT RAXOProject::DeleteStream(raxoProjectStm_e eStmType, VARIANT vlSegNum) {
  return run([&] {
    m_project->deleteStream(static_cast<int32_t>(eStmType), segmentNumber(vlSegNum));
    return S_OK;
  });
}

HRESULT RAXOProject::get_Path(BSTR* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return run([&] {
    *pVal = textResult(m_project->path().text());
    return S_OK;
  });
}

HRESULT RAXOProject::get_DataSourceSpecColln(IDataSourceSpecCollection** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return run([&] {
    // The engine is asked first, so if it throws, no collection object has been made yet.
    const PAL::SmartPtr<raxoeng::DataSourceSpecCollection> specs = m_project->dataSourceSpecs();
    DataSourceSpecCollection* collection = nullptr;
    const HRESULT hr = com::createObject(&collection);
    if (FAILED(hr)) _com_issue_error(hr);
    // Owns the new collection until detach, so an exception from attach releases it.
    auto held = com::ComPtr<IDataSourceSpecCollection>::attach(collection);
    collection->attach(specs, false);
    *pVal = held.detach();
    return S_OK;
  });
}

HRESULT RAXOProject::UpdateDataSourceSpecColln(IDataSourceCollection* piDSC) {
  return run([&] {
    // Only the log socket is passed, so this call reports no progress, unlike Save.
    m_project->updateDataSourceSpecs(engineCollectionOf(piDSC), logSocket(m_monitor.get()));
    return S_OK;
  });
}

HRESULT RAXOProject::get_ControllerId(raxoProjectCtlrId_e* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = static_cast<raxoProjectCtlrId_e>(0);
  return run([&] {
    *pVal = static_cast<raxoProjectCtlrId_e>(m_project->controllerId());
    return S_OK;
  });
}

HRESULT RAXOProject::AcquireControl() {
  return run([&] {
    // The body returns S_OK whatever happens, so a refusal by the engine can reach the client only
    // as an exception that run translates. ReleaseControl and Close work the same way.
    m_project->acquireControl();
    return S_OK;
  });
}

HRESULT RAXOProject::ReleaseControl() {
  return run([&] {
    m_project->releaseControl();
    return S_OK;
  });
}

HRESULT RAXOProject::Close() {
  return run([&] {
    // m_project keeps its pointer after closing, which is why get_IsOpen can still ask the engine
    // project afterwards.
    m_project->close();
    return S_OK;
  });
}

HRESULT RAXOProject::get_IsOpen(VARIANT_BOOL* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = m_project->isOpen() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

}  // namespace raxoapi
