#pragma once
// Monitor: the COM end of an engine event socket. Engine objects send log and progress events
// to the socket on any thread; the monitor filters log events by its mask, queues them (at most
// 200; a producer on another thread waits for the owner thread to drain the queue) and fires
// them to the sinks of _IMonitorEvents on the thread that created it, from the window
// procedure of a message window owned by that thread. Events reach sinks only while that
// thread processes its messages.
//
// One producer at a time: the socket runs its handler under the socket's lock. A producer
// that finds the queue full flags itself under the queue lock and waits; the drain releases it
// at the exchange that empties the queue, so it queues the next batch while the owner delivers
// this one.
//
// Two cases a bounded queue cannot settle by waiting are built to go on:
// - a producer on the owner thread that finds the queue full while a delivery runs further up
//   its own stack queues its event past the limit (only that thread could drain the queue);
// - releasing the monitor wakes a producer that waits for a drain; it drops its event, so the
//   release (which detaches the socket under the socket's lock) never waits for it.

#include "api_object.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/connection_point.h"
#include "platform/com/message_queue.h"
#include "pal/event.h"
#include "pal/event_handler.h"
#include "pal/event_socket.h"
#include "pal/smart_ptr.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace raxoapi {

class Monitor final : public ApiObject,
                      public IMonitor,
                      public IPrivate,
                      public IProvideClassInfo2,
                      public IConnectionPointContainer {
 public:
  static constexpr size_t kQueueLimit = 200;

  Monitor();
  ~Monitor() override;
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IMonitor, raxoapiTypeLib)

  HRESULT finalConstruct() override;
  void finalRelease() override;
  void* findInterface(REFIID iid) override;

  HRESULT get_LogMask(LONG* pVal) override;
  HRESULT put_LogMask(LONG newVal) override;
  HRESULT get__Self(void** pVal) override;
  HRESULT GetClassInfo(ITypeInfo** info) override { return ApiObject::GetClassInfo(info); }
  HRESULT GetGUID(DWORD kind, GUID* guid) override;
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

  // The socket that engine objects send to (shared; empty after the final release began).
  PAL::SmartPtr<PAL::EventSocket> socket() const;

  // The number of events waiting for delivery.
  size_t queued();

  // The raxoLogLevel_e severity of an engine log level; AssertFailure "Unknown log level" for a
  // level outside 0 to 7.
  static int32_t severityOf(int32_t level);

 private:
  class Handler;
  class SinkList;

  bool enqueue(const PAL::SmartPtr<PAL::Event>& event);
  bool append(const PAL::SmartPtr<PAL::Event>& event, bool ownerDelivering, bool waited);
  void waitForDrain();
  void drain();
  void deliver(const PAL::Event& event);
  com::BstrHolder formatted(const PAL::Message& message);
  void fire(const SinkList& sinks, DISPID id, VARIANT* args);
  static LRESULT windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  std::atomic<int32_t> m_logMask{7};
  HWND m_window = nullptr;
  DWORD m_ownerThread = 0;
  std::unique_ptr<Handler> m_handler;
  std::mutex m_queueLock;
  std::vector<PAL::SmartPtr<PAL::Event>> m_incoming;
  std::vector<PAL::SmartPtr<PAL::Event>> m_delivering;  // non-empty while a delivery runs
  std::atomic<bool> m_producerWaiting{false};  // set and cleared under m_queueLock
  std::atomic<bool> m_closing{false};
  com::WaitableEvent m_drained{false};  // auto-reset
  com::ConnectionPoint* m_events = nullptr;
  com::ConnectionPoint* m_propertyNotify = nullptr;
  std::wstring m_text;  // the text of the event being delivered
};

}  // namespace raxoapi
