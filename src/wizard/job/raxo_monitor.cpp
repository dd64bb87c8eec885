/*
 * Receives an engine monitor's events through IDispatch and turns them into log lines and a
 * remembered progress state. Creating the monitor comes first, then advise(), which stores the
 * cookie that unadvise() later hands back. From then on the monitor calls Invoke, which unpacks
 * the arguments and passes them to OnLogMessage or OnProgressUpdate.
 */
#include "job/raxo_monitor.h"

#include "platform/com/bstr.h"
#include "platform/com/com_error.h"
#include "platform/com/runtime.h"

namespace wizard {

namespace {

// An integer argument of a dispatch call, whatever integer or boolean type it came as.
int32_t integerArgument(const VARIANT& value) {
  // A type not listed reads as 0 instead of failing the call. VT_BOOL keeps its COM value, so a
  // true flag arrives as -1, not 1.
  switch (value.vt) {
    case VT_I2: return value.iVal;
    case VT_BOOL: return value.boolVal;
    case VT_I4: return value.lVal;
    default: return 0;
  }
}

std::wstring textArgument(const VARIANT& value) {
  return value.vt == VT_BSTR ? com::bstrText(value.bstrVal) : std::wstring();
}

// Gives a null pointer when the monitor has no connection point container or does not offer this
// event interface; both callers test for it.
com::ComPtr<IConnectionPoint> eventsPoint(IMonitor* monitor) {
  com::ComPtr<IConnectionPoint> point;
  auto container = com::ComPtr<IConnectionPointContainer>::queryFrom(monitor);
  if (container) container->FindConnectionPoint(IID__IMonitorEvents, point.put());
  return point;
}

}  // namespace

RaxoMonitor::~RaxoMonitor() { unadvise(); }

void* RaxoMonitor::findInterface(REFIID iid) {
  return iid == IID__IMonitorEvents || iid == IID_IDispatch ? static_cast<IDispatch*>(this) : nullptr;
}

bool RaxoMonitor::makeMonitor() {
  // The connection has to go while monitor_ still points at the old monitor, because unadvise()
  // finds the connection point through it.
  unadvise();
  monitor_.reset();
  com::ComPtr<IMonitor> created;
  if (FAILED(CoCreateInstance(CLSID_Monitor, nullptr, CLSCTX_ALL, com::InterfaceId<IMonitor>::value(),
                              created.putVoid())) ||
      !created) {
    return false;
  }
  monitor_ = created;
  return true;
}

void RaxoMonitor::createMonitor(LONG mask) {
  if (!makeMonitor()) return;
  // Reached only with a monitor in place. When the mask is refused, the exception leaves that
  // monitor in monitor_.
  const HRESULT hr = monitor_->put_LogMask(mask);
  if (FAILED(hr)) throw _com_error(hr);
}

void RaxoMonitor::createMonitor() {
  reset();
  makeMonitor();
}

void RaxoMonitor::reset() {
  percent_ = 0;
  finished_ = 0;
  message_.clear();
  contextId_ = 0;
}

bool RaxoMonitor::advise() {
  advised_ = false;
  if (!monitor_) return false;
  const auto point = eventsPoint(monitor_.get());
  advised_ = point && SUCCEEDED(point->Advise(innerUnknown(), &cookie_));
  return advised_;
}

void RaxoMonitor::unadvise() {
  if (!advised_) return;
  // Cleared before the call out, so a nested or repeated unadvise() returns at once and the cookie
  // is used only once.
  advised_ = false;
  if (const auto point = eventsPoint(monitor_.get())) point->Unadvise(cookie_);
}

void RaxoMonitor::OnLogMessage(int32_t severity, int32_t, const std::wstring& text, int32_t) {
  if (log_) log_->add(severity, text);
}

void RaxoMonitor::OnProgressUpdate(int16_t percent, int16_t finished, const std::wstring& text, int32_t contextId) {
  percent_ = percent;
  finished_ = finished;
  message_ = text;
  contextId_ = contextId;
}

HRESULT RaxoMonitor::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT RaxoMonitor::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  if (id != kOnLogMessage && id != kOnProgressUpdate) return DISP_E_MEMBERNOTFOUND;
  if (params == nullptr || params->cArgs != 4 || params->rgvarg == nullptr) return DISP_E_BADPARAMCOUNT;
  // For a progress event, arguments[3] is the percent, [2] the finished flag, [1] the text and [0]
  // the context id.
  const VARIANT* arguments = params->rgvarg;  // last argument first
  if (id == kOnLogMessage) {
    OnLogMessage(integerArgument(arguments[3]), integerArgument(arguments[2]), textArgument(arguments[1]),
                 integerArgument(arguments[0]));
  } else {
    OnProgressUpdate(static_cast<int16_t>(integerArgument(arguments[3])),
                     static_cast<int16_t>(integerArgument(arguments[2])), textArgument(arguments[1]),
                     integerArgument(arguments[0]));
  }
  return S_OK;
}

}  // namespace wizard
