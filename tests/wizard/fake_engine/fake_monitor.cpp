/*
 * Delivers log and progress events to the sinks of one connection point, which is created with the
 * object and released with it. Both events pack their two leading values into variants and share
 * one routine that invokes the sinks in turn before returning.
 */
#include "fake_monitor.h"

#include "platform/com/bstr.h"

namespace fake_engine {

FakeMonitor::~FakeMonitor() {
  // The point stays null when construction did not get as far as making it.
  if (point_ != nullptr) point_->Release();
}

HRESULT FakeMonitor::finalConstruct() { return com::ConnectionPoint::create(this, IID__IMonitorEvents, &point_); }

void* FakeMonitor::findInterface(REFIID iid) {
  if (iid == IID_IMonitor || iid == IID_IDispatch) return static_cast<IMonitor*>(this);
  if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
  return nullptr;
}

HRESULT FakeMonitor::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  return com::findConnectionPoint({point_}, iid, point);
}

void FakeMonitor::fireLog(int32_t severity, int32_t messageId, const std::wstring& text, int32_t contextId) {
  // Severities are tested as bits: with mask 7, severity 4 passes and 8 is dropped.
  if ((mask_ & severity) == 0) return;
  VARIANT first{};
  first.vt = VT_I4;
  first.lVal = severity;
  VARIANT second{};
  second.vt = VT_I4;
  second.lVal = messageId;
  fire(kOnLogMessage, first, second, text, contextId);
}

void FakeMonitor::fireProgress(int16_t percent, bool finished, const std::wstring& text, int32_t contextId) {
  VARIANT first{};
  first.vt = VT_I2;
  first.iVal = percent;
  VARIANT second{};
  second.vt = VT_BOOL;
  second.boolVal = finished ? VARIANT_TRUE : VARIANT_FALSE;
  fire(kOnProgressUpdate, first, second, text, contextId);
}

void FakeMonitor::fire(DISPID id, VARIANT first, VARIANT second, const std::wstring& text, int32_t contextId) {
  VARIANT arguments[4]{};
  // IDispatch takes arguments in reverse, so the first one goes into the last slot.
  arguments[3] = first;
  arguments[2] = second;
  arguments[1].vt = VT_BSTR;
  arguments[1].bstrVal = com::allocBstr(text);
  arguments[0].vt = VT_I4;
  arguments[0].lVal = contextId;
  DISPPARAMS params{arguments, nullptr, 4, 0};
  for (IUnknown* sink : point_->sinks()) {
    static_cast<IDispatch*>(sink)->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    // Each sink in the list carries a reference that is given up here, after its call.
    sink->Release();
  }
  SysFreeString(arguments[1].bstrVal);
}

}  // namespace fake_engine
