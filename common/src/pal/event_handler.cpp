/*
 * Ties a handler to a socket, new or given, and clears the socket's pointer back to the handler
 * when either destruction or detachSocket() ends the tie.
 */
#include "pal/event_handler.h"

#include "pal/assert_failure.h"

namespace PAL {

EventHandler::EventHandler() : m_socket(new EventSocket(this)) {}

EventHandler::EventHandler(const SmartPtr<EventSocket>& socket) : m_socket(socket) {
  if (!m_socket) throw AssertFailure(L"sockp is NULL", 58, "event");
}

EventHandler::~EventHandler() {
  // Empty when detachSocket() has already run.
  if (m_socket) m_socket->detach();
}

void EventHandler::detachSocket() {
  if (!m_socket) return;
  m_socket->detach();
  m_socket.reset();
}

}  // namespace PAL
