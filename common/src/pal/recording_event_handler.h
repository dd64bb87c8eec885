#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "pal/event.h"
#include "pal/event_handler.h"
#include "pal/mutex.h"
#include "pal/smart_ptr.h"

namespace PAL {

// An event handler that keeps every event it receives, in order, for tests of code that
// reports through an event socket:
//     PAL::RecordingEventHandler recorder;
//     openSomething(recorder.socket());
//     EXPECT_EQ(recorder.progressPercents(), (std::vector<int16_t>{0, 50, 100}));
// The accessors may be called from any thread while events arrive.
class RecordingEventHandler : public EventHandler {
public:
  RecordingEventHandler();
  ~RecordingEventHandler() override;

  // Records the event and returns true.
  bool handle(const SmartPtr<Event>& event) override;

  // Every event received so far, in order.
  std::vector<SmartPtr<Event>> events() const;
  // The number of events received so far.
  std::size_t count() const;
  // The percent of every PAL::ProgressEvent, in order.
  std::vector<int16_t> progressPercents() const;
  // The message id of every PAL::LogEvent, in order.
  std::vector<uint32_t> logMessageIds() const;
  // The level of every PAL::LogEvent, in order.
  std::vector<int32_t> logLevels() const;
  // Forgets the events received so far.
  void clear();

private:
  mutable Mutex m_lock;
  // A deque: recording never moves the events already kept (a vector's growth copies every
  // pointer, each copy taking its count's lock).
  std::deque<SmartPtr<Event>> m_events;
};

}  // namespace PAL
