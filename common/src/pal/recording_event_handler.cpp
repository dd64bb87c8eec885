/*
 * Stores delivered events in one deque and answers queries by scanning it. Deliveries and queries
 * may come from different threads, so each of them takes the same lock for its whole run. Queries
 * return copies, which later deliveries or a clear leave unchanged.
 */
#include "pal/recording_event_handler.h"

#include "pal/log_event.h"
#include "pal/progress_event.h"

namespace PAL {

RecordingEventHandler::RecordingEventHandler() = default;

RecordingEventHandler::~RecordingEventHandler() {
  // No delivery may reach this object once its members start to go.
  detachSocket();
}

bool RecordingEventHandler::handle(const SmartPtr<Event>& event) {
  Mutex::ScopedLock hold(m_lock);
  // Keeping a SmartPtr copy holds the event alive after the sender drops its own reference.
  m_events.push_back(event);
  return true;
}

std::vector<SmartPtr<Event>> RecordingEventHandler::events() const {
  Mutex::ScopedLock hold(m_lock);
  return std::vector<SmartPtr<Event>>(m_events.begin(), m_events.end());
}

std::size_t RecordingEventHandler::count() const {
  Mutex::ScopedLock hold(m_lock);
  return m_events.size();
}

std::vector<int16_t> RecordingEventHandler::progressPercents() const {
  Mutex::ScopedLock hold(m_lock);
  std::vector<int16_t> percents;
  for (const auto& event : m_events) {
    if (event->kind() != Event::kProgress) continue;
    // The kind test above is what makes this unchecked downcast valid; an event reporting
    // kProgress must be a ProgressEvent.
    percents.push_back(static_cast<const ProgressEvent&>(*event).percent());
  }
  return percents;
}

std::vector<uint32_t> RecordingEventHandler::logMessageIds() const {
  Mutex::ScopedLock hold(m_lock);
  std::vector<uint32_t> ids;
  for (const auto& event : m_events) {
    if (event->kind() != Event::kLog) continue;
    // As with progress, the cast relies on kLog being reported by LogEvent objects alone.
    ids.push_back(static_cast<const LogEvent&>(*event).message().id());
  }
  return ids;
}

std::vector<int32_t> RecordingEventHandler::logLevels() const {
  Mutex::ScopedLock hold(m_lock);
  std::vector<int32_t> levels;
  for (const auto& event : m_events) {
    if (event->kind() != Event::kLog) continue;
    levels.push_back(static_cast<const LogEvent&>(*event).level());
  }
  return levels;
}

void RecordingEventHandler::clear() {
  Mutex::ScopedLock hold(m_lock);
  m_events.clear();
}

}  // namespace PAL
