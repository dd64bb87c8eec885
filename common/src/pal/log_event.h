#pragma once

#include <cstdint>

#include "pal/event.h"
#include "pal/event_socket.h"
#include "pal/message.h"
#include "pal/smart_ptr.h"

namespace PAL {

// A log entry: a severity level and a catalogue message (kind Event::kLog).
//
// Levels run from 0 to 7, smaller is more severe: 0 and 1 error, 2 warning, 3 and 4
// information, 5, 6 and 7 the debug details 1 to 3. The engine and the plug-ins send the
// levels named below. A log monitor filters by a mask with one bit per severity class.
class LogEvent : public Event {
public:
  enum : int32_t {
    kError = 1,
    kWarning = 2,
    kInfo = 4,
    kDebug1 = 5,
    kDebug2 = 6,
    kDebug3 = 7
  };

  // Bits of a log monitor's mask.
  enum : uint32_t {
    kMaskError = 1,
    kMaskWarning = 2,
    kMaskInfo = 4,
    kMaskDebug1 = 8,
    kMaskDebug2 = 16,
    kMaskDebug3 = 32
  };

  LogEvent(int32_t level, const Message& message);
  LogEvent(int32_t level, Message&& message);
  ~LogEvent() override;

  int32_t level() const { return m_level; }
  const Message& message() const { return m_message; }

  // The mask bit of a level: 0 and 1 kMaskError, 2 kMaskWarning, 3 and 4 kMaskInfo,
  // 5 to 7 kMaskDebug1 to kMaskDebug3; 0 for a level outside 0 to 7.
  static uint32_t maskBit(int32_t level);

private:
  int32_t m_level;
  Message m_message;
};

// Sends a LogEvent of `level` with `message` through `socket` when the socket is not empty,
// and ignores the handler's result.
void sendLog(const SmartPtr<EventSocket>& socket, int32_t level, const Message& message);
// The same, taking over a message built for the call (its argument texts are moved, not
// copied).
void sendLog(const SmartPtr<EventSocket>& socket, int32_t level, Message&& message);

}  // namespace PAL
