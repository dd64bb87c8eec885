#pragma once

#include <cstdint>

#include "pal/event.h"
#include "pal/message.h"

namespace PAL {

// The progress of a root progress node (kind Event::kProgress): the node's id, its
// percentage (-1 unknown, else 0 to 100), whether this is the node's last event, and its
// current message (id 0 for none).
class ProgressEvent : public Event {
public:
  ProgressEvent(int32_t nodeId, int16_t percent, int16_t done, const Message& message);
  ~ProgressEvent() override;

  int32_t nodeId() const { return m_nodeId; }
  int16_t percent() const { return m_percent; }
  // Non-zero in the last event of a finished node.
  int16_t done() const { return m_done; }
  const Message& message() const { return m_message; }

private:
  int32_t m_nodeId;
  int16_t m_percent;
  int16_t m_done;
  Message m_message;
};

}  // namespace PAL
