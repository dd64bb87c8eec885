/*
 * Turns an optional monitor argument into a composite, then follows the composite's log and
 * progress properties to the Monitor objects behind them and takes their event sockets. Absence is
 * carried through as an empty pointer: no object, no composite or a null property each end in an
 * empty socket. A failing HRESULT on the way is raised instead.
 */
#include "monitor_argument.h"

#include "monitor.h"
#include "object_argument.h"
#include "private_access.h"
#include "platform/com/runtime.h"

namespace raxoapi {

namespace {

PAL::SmartPtr<PAL::EventSocket> socketOf(IMonitor* monitor) {
  if (monitor == nullptr) return PAL::SmartPtr<PAL::EventSocket>();
  com::ComPtr<IMonitor> held;
  // The socket is returned by value, so the caller's pointer does not depend on the local `held`.
  return reachImplementation<Monitor>(monitor, held)->socket();
}

// The socket of the monitor that `getter` reads from the composite.
PAL::SmartPtr<PAL::EventSocket> socketOf(ICompositeMonitor* monitors, HRESULT (ICompositeMonitor::*getter)(IMonitor**)) {
  // Taking the getter as a member pointer gives the log and the progress monitor the same null and
  // error handling.
  if (monitors == nullptr) return PAL::SmartPtr<PAL::EventSocket>();
  com::ComPtr<IMonitor> monitor;
  const HRESULT hr = (monitors->*getter)(monitor.put());
  if (FAILED(hr)) _com_issue_error(hr);
  return socketOf(monitor.get());
}

}  // namespace

com::ComPtr<ICompositeMonitor> monitorArgument(const VARIANT& viMon) {
  IUnknown* object = objectArgument(viMon, true, true);
  if (object == nullptr) return com::ComPtr<ICompositeMonitor>();
  // The composite interface is asked for first, so an object that answers both interfaces is not
  // wrapped again.
  auto composite = com::ComPtr<ICompositeMonitor>::queryFrom(object);
  if (composite) return composite;
  auto monitor = com::ComPtr<IMonitor>::queryFrom(object);
  if (!monitor) _com_issue_error(E_NOINTERFACE);
  HRESULT hr = CoCreateInstance(CLSID_CompositeMonitor, nullptr, CLSCTX_ALL, IID_ICompositeMonitor,
                                composite.putVoid());
  if (FAILED(hr)) _com_issue_error(hr);
  hr = composite->AssignToAll(monitor.get());
  if (FAILED(hr)) _com_issue_error(hr);
  return composite;
}

PAL::SmartPtr<PAL::EventSocket> logSocket(ICompositeMonitor* monitors) {
  return socketOf(monitors, &ICompositeMonitor::get_LogMonitor);
}

PAL::SmartPtr<PAL::EventSocket> progressSocket(ICompositeMonitor* monitors) {
  return socketOf(monitors, &ICompositeMonitor::get_ProgressMonitor);
}

MonitorSockets monitorSockets(const VARIANT* viMon) {
  // The local keeps the composite alive until both sockets are read, which matters for a wrapper
  // that was created just for this call.
  const com::ComPtr<ICompositeMonitor> monitors = viMon != nullptr ? monitorArgument(*viMon) : nullptr;
  return MonitorSockets{logSocket(monitors.get()), progressSocket(monitors.get())};
}

}  // namespace raxoapi
