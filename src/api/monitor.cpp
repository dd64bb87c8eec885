#include "monitor.h"

#include "api_module.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/error_info.h"
#include "pal/exceptions.h"
#include "pal/log_event.h"
#include "pal/progress_event.h"

namespace raxoapi {

namespace {

constexpr const char* kSource = "monitor";
constexpr UINT kDrainMessage = WM_USER + 1;
constexpr UINT kProducerWaitsMessage = WM_USER + 2;
constexpr LCID kUserDefaultLocale = 0x400;
constexpr DISPID kOnLogMessage = 1;
constexpr DISPID kOnProgressUpdate = 2;
// IPropertyNotifySink: advisable, never fired.
constexpr IID kIidPropertyNotifySink = {0x9BFBBC02, 0xEFF1, 0x101A, {0x84, 0xED, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
constexpr uint32_t kInvalidWindowHandle = 1400;

void notify(HWND window, UINT message) {
  if (!SendNotifyMessage(window, message, 0, 0)) throw PAL::WindowsError(kInvalidWindowHandle, __LINE__, kSource);
}

VARIANT scalar(VARTYPE vt, int32_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  if (vt == VT_I2) v.iVal = static_cast<int16_t>(value);
  else if (vt == VT_BOOL) v.boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  else v.lVal = value;
  return v;
}

VARIANT text(BSTR value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = value;
  return v;
}

// The exception information a failing sink returned becomes the thread's error information.
void keepSinkError(EXCEPINFO& excep) {
  if (excep.bstrDescription != nullptr || excep.bstrSource != nullptr)
    com::recordErrorInfo(GUID_NULL, com::bstrText(excep.bstrSource), com::bstrText(excep.bstrDescription));
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrHelpFile);
}

}  // namespace

// The monitor's end of its socket: runs on the sender's thread under the socket's lock.
class Monitor::Handler final : public PAL::EventHandler {
 public:
  explicit Handler(Monitor* monitor) : m_monitor(monitor) {}
  ~Handler() override { detachSocket(); }
  bool handle(const PAL::SmartPtr<PAL::Event>& event) override { return m_monitor->enqueue(event); }

 private:
  Monitor* m_monitor;
};

// The sinks of one firing, each holding the reference that sinks() took until the firing ends.
class Monitor::SinkList {
 public:
  explicit SinkList(std::vector<IUnknown*> sinks) : m_sinks(std::move(sinks)) {}
  ~SinkList() {
    for (IUnknown* sink : m_sinks) sink->Release();
  }
  SinkList(const SinkList&) = delete;
  SinkList& operator=(const SinkList&) = delete;
  bool empty() const { return m_sinks.empty(); }
  const std::vector<IUnknown*>& items() const { return m_sinks; }

 private:
  std::vector<IUnknown*> m_sinks;
};

Monitor::Monitor() : ApiObject(CLSID_Monitor, {IID_IMonitor}) {}

Monitor::~Monitor() {
  if (m_events != nullptr) m_events->Release();
  if (m_propertyNotify != nullptr) m_propertyNotify->Release();
}

HRESULT Monitor::finalConstruct() {
  m_ownerThread = GetCurrentThreadId();
  m_window = CreateMessageWindow(&Monitor::windowProcedure, this);
  if (!IsWindow(m_window)) return HRESULT_FROM_WIN32(kInvalidWindowHandle);
  m_incoming.reserve(kQueueLimit);
  m_delivering.reserve(kQueueLimit);
  HRESULT hr = com::ConnectionPoint::create(this, IID__IMonitorEvents, &m_events);
  if (SUCCEEDED(hr)) hr = com::ConnectionPoint::create(this, kIidPropertyNotifySink, &m_propertyNotify);
  if (FAILED(hr)) return hr;
  m_handler = std::make_unique<Handler>(this);
  return S_OK;
}

void Monitor::finalRelease() {
  m_closing = true;
  m_drained.set();  // a producer waiting for a drain gives up its event
  m_handler.reset();  // detaches the socket once a send in progress has returned
  DestroyMessageWindow(m_window);
  if (m_events != nullptr) m_events->unadviseAll();
  if (m_propertyNotify != nullptr) m_propertyNotify->unadviseAll();
  std::lock_guard<std::mutex> guard(m_queueLock);
  m_incoming.clear();  // released undelivered
}

void* Monitor::findInterface(REFIID iid) {
  if (iid == IID_IMonitor || iid == IID_IDispatch) return static_cast<IMonitor*>(this);
  if (iid == IID_IPrivate) return static_cast<IPrivate*>(this);
  if (iid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2*>(this);
  if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
  return findFrameInterface(iid, true);
}

HRESULT Monitor::get_LogMask(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = m_logMask.load();
  return S_OK;
}

HRESULT Monitor::put_LogMask(LONG newVal) {
  return errors().run(IID_IMonitor, [&] {
    if (newVal < 0 || newVal > 63) _com_issue_error(E_INVALIDARG);
    m_logMask.store(newVal);
    return S_OK;
  });
}

HRESULT Monitor::get__Self(void** pVal) { return selfAddress(pVal); }

HRESULT Monitor::GetGUID(DWORD kind, GUID* guid) {
  if (guid == nullptr) return E_POINTER;
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
    *guid = GUID_NULL;
    return E_FAIL;
  }
  *guid = IID__IMonitorEvents;
  return S_OK;
}

HRESULT Monitor::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (points != nullptr) *points = nullptr;
  return E_NOTIMPL;
}

HRESULT Monitor::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  return com::findConnectionPoint({m_events, m_propertyNotify}, iid, point);
}

PAL::SmartPtr<PAL::EventSocket> Monitor::socket() const {
  return m_handler ? m_handler->socket() : PAL::SmartPtr<PAL::EventSocket>();
}

size_t Monitor::queued() {
  std::lock_guard<std::mutex> guard(m_queueLock);
  return m_incoming.size();
}

int32_t Monitor::severityOf(int32_t level) {
  switch (level) {
    case 0: case 1: return raxoLogLevelError;
    case 2: return raxoLogLevelWarning;
    case 3: case 4: return raxoLogLevelInfo;
    case 5: return raxoLogLevelDebug1;
    case 6: return raxoLogLevelDebug2;
    case 7: return raxoLogLevelDebug3;
    default: throw PAL::AssertFailure(L"Unknown log level", __LINE__, kSource);
  }
}

bool Monitor::enqueue(const PAL::SmartPtr<PAL::Event>& event) {
  if (m_closing) return false;
  if (event->kind() == PAL::Event::kLog) {
    const auto& log = static_cast<const PAL::LogEvent&>(*event);
    if ((severityOf(log.level()) & m_logMask.load()) == 0) return true;
  }
  // Only the owner thread touches the delivery buffer.
  const bool ownerDelivering = GetCurrentThreadId() == m_ownerThread && !m_delivering.empty();
  // One pass through the lock while the queue has room; a full queue is waited for first.
  if (append(event, ownerDelivering, false)) return true;
  waitForDrain();
  if (m_closing) return false;
  append(event, ownerDelivering, true);
  return true;
}

// Appends `event` under the queue lock and posts the drain message when the queue was empty.
// False, with nothing appended, when the queue is full and the caller may wait for a drain;
// after that wait (`waited`) a full queue is an assertion failure.
bool Monitor::append(const PAL::SmartPtr<PAL::Event>& event, bool ownerDelivering, bool waited) {
  bool wasEmpty = false;
  {
    std::lock_guard<std::mutex> guard(m_queueLock);
    if (m_incoming.size() >= kQueueLimit && !ownerDelivering) {
      if (waited) throw PAL::AssertFailure(L"Queue unexpectedly full", __LINE__, kSource);
      // Under the lock: the exchange that empties this full queue releases the producer.
      m_producerWaiting = true;
      return false;
    }
    wasEmpty = m_incoming.empty();
    m_incoming.push_back(event);
  }
  if (wasEmpty) notify(m_window, kDrainMessage);
  return true;
}

void Monitor::waitForDrain() {
  notify(m_window, kProducerWaitsMessage);
  com::waitWithMessageLoop(m_drained);  // also set when the monitor is released
}

// Delivers until the queue is empty. A producer waiting for room is released at the exchange
// that empties the full queue, so it queues the next batch while this one is delivered; the
// queue still never holds more than the limit.
void Monitor::drain() {
  if (!m_delivering.empty()) return;  // a delivery runs further up this thread's stack
  for (;;) {
    bool releaseProducer = false;
    {
      std::lock_guard<std::mutex> guard(m_queueLock);
      if (m_incoming.empty()) break;
      m_incoming.swap(m_delivering);
      releaseProducer = m_producerWaiting.exchange(false);
    }
    if (releaseProducer) m_drained.set();
    for (const auto& event : m_delivering) {
      try {
        deliver(*event);
      } catch (...) {
        // A failed delivery loses this event only; the next one is delivered.
      }
    }
    m_delivering.clear();
  }
}

void Monitor::deliver(const PAL::Event& event) {
  if (event.kind() != PAL::Event::kLog && event.kind() != PAL::Event::kProgress) _com_issue_error(E_NOTIMPL);
  // The sinks advised when the firing begins; with none there is nobody to format the text for.
  const SinkList sinks(m_events->sinks());
  if (sinks.empty()) return;
  if (event.kind() == PAL::Event::kLog) {
    const auto& log = static_cast<const PAL::LogEvent&>(event);
    com::BstrHolder message = formatted(log.message());
    VARIANT args[4] = {scalar(VT_I4, 0), text(message.get()), scalar(VT_I4, static_cast<int32_t>(log.message().id())),
                       scalar(VT_I4, severityOf(log.level()))};
    fire(sinks, kOnLogMessage, args);
    return;
  }
  const auto& progress = static_cast<const PAL::ProgressEvent&>(event);
  com::BstrHolder message = formatted(progress.message());
  VARIANT args[4] = {scalar(VT_I4, progress.nodeId()), text(message.get()), scalar(VT_BOOL, progress.done()),
                     scalar(VT_I2, progress.percent())};
  fire(sinks, kOnProgressUpdate, args);
}

// The message's text in a new BSTR, formatted through a buffer the monitor keeps (deliveries
// of one monitor never nest).
com::BstrHolder Monitor::formatted(const PAL::Message& message) {
  message.formatInto(errorSource(), m_text);
  com::BstrHolder text(m_text);
  if (text.get() == nullptr) _com_issue_error(E_OUTOFMEMORY);
  return text;
}

// Calls every sink in list order; a failing sink ends this event's firing.
void Monitor::fire(const SinkList& sinks, DISPID id, VARIANT* args) {
  for (IUnknown* sink : sinks.items()) {
    DISPPARAMS params{args, nullptr, 4, 0};
    EXCEPINFO excep{};
    const HRESULT hr = static_cast<IDispatch*>(sink)->Invoke(id, IID_NULL, kUserDefaultLocale, DISPATCH_METHOD,
                                                             &params, nullptr, &excep, nullptr);
    if (FAILED(hr)) {
      keepSinkError(excep);
      _com_issue_error(hr);
    }
  }
}

LRESULT Monitor::windowProcedure(HWND window, UINT message, WPARAM, LPARAM) {
  auto* monitor = static_cast<Monitor*>(GetMessageWindowData(window));
  if (monitor == nullptr) return 0;
  if (message == kProducerWaitsMessage) {
    // The producer flagged itself under the queue lock; a drain releases it.
    SendNotifyMessage(window, kDrainMessage, 0, 0);
  } else if (message == kDrainMessage) {
    monitor->drain();
  }
  return 0;
}

}  // namespace raxoapi
