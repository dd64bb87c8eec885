#pragma once

#include "pal/event.h"
#include "pal/event_socket.h"
#include "pal/smart_ptr.h"

namespace PAL {

// Receiver of the events sent through its PAL::EventSocket.
//
// Implementations override handle(), which runs on the sender's thread under the socket's
// lock, one delivery at a time; it may keep the event's pointer after returning. The base
// destructor detaches the socket only after a derived class's own members are gone, so a
// derived handler calls detachSocket() first in its own destructor; after that no delivery
// reaches it.
class EventHandler {
public:
  // Creates a new socket attached to this handler and holds it.
  EventHandler();
  // Binds to an existing socket, which must not be null, else AssertFailure "sockp is NULL"
  // (event, line 58).
  explicit EventHandler(const SmartPtr<EventSocket>& socket);
  EventHandler(const EventHandler&) = delete;
  EventHandler& operator=(const EventHandler&) = delete;
  // Detaches the socket and releases this handler's reference to it.
  virtual ~EventHandler();

  // A copy of the socket pointer, to hand to senders; empty after detachSocket().
  SmartPtr<EventSocket> socket() const { return m_socket; }

  // Receives one event; the result goes back to the sender.
  virtual bool handle(const SmartPtr<Event>& event) = 0;

  // Detaches the socket (waiting for a delivery in progress on another thread) and empties
  // this handler's socket pointer; later sends on the socket return false.
  void detachSocket();

private:
  SmartPtr<EventSocket> m_socket;
};

}  // namespace PAL
