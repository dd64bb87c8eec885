#pragma once

#include "pal/event.h"
#include "pal/mutex.h"
#include "pal/smart_ptr.h"

namespace PAL {

class EventHandler;

// Where engine objects and plug-ins send their events. A socket hands each event to the one
// PAL::EventHandler attached to it, if any. It is attached from construction until detach()
// and never re-attached; after that every send drops its event and returns false, however
// many senders still hold the socket (it is shared through PAL::SmartPtr<EventSocket>).
//
// Any thread may send. Delivery runs on the sender's thread under the socket's lock, so
// deliveries are serialised, other senders wait while the handler runs, and the handler is
// never called after detach() has returned. An exception from the handler reaches the sender
// after the lock is released. Lock order: a progress node's lock (if any) before this one.
class EventSocket {
public:
  // `handler` must not be null, else AssertFailure "handlerp is NULL" (event, line 25).
  explicit EventSocket(EventHandler* handler);
  EventSocket(const EventSocket&) = delete;
  EventSocket& operator=(const EventSocket&) = delete;
  virtual ~EventSocket();

  // False for a null event (without taking the lock); otherwise the handler's result, or
  // false when no handler is attached.
  bool send(const SmartPtr<Event>& event);

  // Sets the handler to none; waits for a delivery in progress on another thread.
  void detach();

private:
  Mutex m_lock;
  EventHandler* m_handler;  // not owned; null once detached
};

}  // namespace PAL
