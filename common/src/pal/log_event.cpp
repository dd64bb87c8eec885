/*
 * Wraps a level and a message in a heap-allocated event and hands it to the socket; with an empty
 * socket no event is built.
 */
#include "pal/log_event.h"

#include <utility>

namespace PAL {

LogEvent::LogEvent(int32_t level, const Message& message)
    : Event(kLog), m_level(level), m_message(message) {}

LogEvent::LogEvent(int32_t level, Message&& message)
    : Event(kLog), m_level(level), m_message(std::move(message)) {}

LogEvent::~LogEvent() = default;

uint32_t LogEvent::maskBit(int32_t level) {
  static const uint32_t kBits[8] = {kMaskError, kMaskError, kMaskWarning, kMaskInfo,
                                    kMaskInfo,  kMaskDebug1, kMaskDebug2, kMaskDebug3};
  // Keeps the index inside the eight-entry table; 0 shares no bit with a mask.
  if (level < 0 || level > 7) return 0;
  return kBits[level];
}

void sendLog(const SmartPtr<EventSocket>& socket, int32_t level, const Message& message) {
  if (!socket) return;
  socket->send(SmartPtr<Event>(new LogEvent(level, message)));
}

void sendLog(const SmartPtr<EventSocket>& socket, int32_t level, Message&& message) {
  if (!socket) return;
  // Without std::move the named parameter would select the copying constructor.
  socket->send(SmartPtr<Event>(new LogEvent(level, std::move(message))));
}

}  // namespace PAL
