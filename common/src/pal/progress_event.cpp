/*
 * Stores the values of one progress report unchanged and tags the event as kProgress.
 */
#include "pal/progress_event.h"

namespace PAL {

ProgressEvent::ProgressEvent(int32_t nodeId, int16_t percent, int16_t done, const Message& message)
    : Event(kProgress), m_nodeId(nodeId), m_percent(percent), m_done(done), m_message(message) {}

ProgressEvent::~ProgressEvent() = default;

}  // namespace PAL
