/*
 * Keeps two independent monitor references and exposes each through a getter and a setter. The
 * public accessors just pick the member; the shared helpers get and put do the reference counting
 * and the interface check.
 */
#include "composite_monitor.h"

namespace raxoapi {

CompositeMonitor::CompositeMonitor() : ApiObject(CLSID_CompositeMonitor, {IID_ICompositeMonitor}) {}

void* CompositeMonitor::findInterface(REFIID iid) {
  if (iid == IID_ICompositeMonitor || iid == IID_IDispatch) return static_cast<ICompositeMonitor*>(this);
  return findFrameInterface(iid, true);
}

// An unset monitor is no error: the caller receives null with S_OK. Otherwise the caller gets its
// own reference and must release it.
HRESULT CompositeMonitor::get(const com::ComPtr<IMonitor>& held, IMonitor** pVal) const {
  if (pVal == nullptr) return E_POINTER;
  *pVal = held.get();
  if (*pVal != nullptr) (*pVal)->AddRef();
  return S_OK;
}

// Null releases the monitor; any other object must answer IMonitor.
HRESULT CompositeMonitor::put(com::ComPtr<IMonitor>& held, IMonitor* newVal) const {
  return errors().run(IID_ICompositeMonitor, [&] {
    if (newVal == nullptr) {
      held.reset();
      return S_OK;
    }
    auto monitor = com::ComPtr<IMonitor>::queryFrom(newVal);
    if (!monitor) _com_issue_error(E_NOINTERFACE);
    // Assigned after the check, so a refused object leaves the former monitor in place.
    held = monitor;
    return S_OK;
  });
}

HRESULT CompositeMonitor::get_LogMonitor(IMonitor** pVal) { return get(m_log, pVal); }
HRESULT CompositeMonitor::putref_LogMonitor(IMonitor* newVal) { return put(m_log, newVal); }
HRESULT CompositeMonitor::get_ProgressMonitor(IMonitor** pVal) { return get(m_progress, pVal); }
HRESULT CompositeMonitor::putref_ProgressMonitor(IMonitor* newVal) { return put(m_progress, newVal); }

HRESULT CompositeMonitor::AssignToAll(IMonitor* piMonitor) {
  const HRESULT hr = put(m_log, piMonitor);
  // If the log monitor is refused, the progress monitor stays as it was.
  if (FAILED(hr)) return hr;
  return put(m_progress, piMonitor);
}

}  // namespace raxoapi
