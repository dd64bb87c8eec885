#pragma once

#include <cstdint>

namespace PAL {

// Base of the events that engine objects and plug-ins send through a PAL::EventSocket.
// Events are shared through PAL::SmartPtr<Event>: a handler may keep its pointer (queue the
// event) after the send has returned. `kind` tells the concrete class.
class Event {
public:
  enum : int32_t {
    kLog = 1,      // PAL::LogEvent
    kProgress = 2  // PAL::ProgressEvent
  };

  virtual ~Event();

  int32_t kind() const { return m_kind; }

protected:
  explicit Event(int32_t kind);
  Event(const Event&) = default;
  Event& operator=(const Event&) = default;

private:
  int32_t m_kind;
};

}  // namespace PAL
