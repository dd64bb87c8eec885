/*
 * Passes each event to the attached handler while holding the lock that detach() also takes, so a
 * detach cannot slip in between the null check and the call.
 */
#include "pal/event_socket.h"

#include "pal/assert_failure.h"
#include "pal/event_handler.h"

namespace PAL {

EventSocket::EventSocket(EventHandler* handler) : m_handler(handler) {
  if (handler == nullptr) throw AssertFailure(L"handlerp is NULL", 25, "event");
}

EventSocket::~EventSocket() = default;

bool EventSocket::send(const SmartPtr<Event>& event) {
  if (!event) return false;
  Mutex::ScopedLock hold(m_lock);
  if (m_handler == nullptr) return false;
  return m_handler->handle(event);
}

void EventSocket::detach() {
  Mutex::ScopedLock hold(m_lock);
  m_handler = nullptr;
}

}  // namespace PAL
