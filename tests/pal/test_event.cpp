// Events, the event socket and its handler.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "gate.h"
#include "pal/assert_failure.h"
#include "pal/event_handler.h"
#include "pal/event_socket.h"
#include "pal/log_event.h"
#include "pal/progress_event.h"
#include "pal/recording_event_handler.h"

namespace {

using PAL::Event;
using PAL::LogEvent;
using PAL::SmartPtr;

// The returned pointer is the only owner, so the use count starts at 1. Later tests read that
// count to see whether a handler kept the event or the socket let it go.
SmartPtr<Event> logEvent(int32_t level = LogEvent::kInfo, uint32_t id = 0x4C020001) {
  return SmartPtr<Event>(new LogEvent(level, PAL::Message(id)));
}

// A handler that signals when a delivery has begun and finishes it only when released.
class BlockingHandler : public PAL::EventHandler {
public:
  // Detaching must happen here, while the gates still exist. Members are destroyed before the base
  // class destructor runs, so a delivery still inside handle() would otherwise use destroyed
  // gates.
  ~BlockingHandler() override { detachSocket(); }
  bool handle(const SmartPtr<Event>&) override {
    // Opening entered tells the test that a delivery is under way. finished is set only after
    // release opens, so it separates a completed delivery from one that was merely started.
    entered.open();
    release.wait();
    finished = true;
    return true;
  }
  Gate entered;
  Gate release;
  std::atomic<bool> finished{false};
};

TEST(Event, KindsAndFields) {
  PAL::Message message(0x4C020005);
  message.arg(L"scan");
  const LogEvent log(LogEvent::kWarning, message);
  EXPECT_EQ(log.kind(), Event::kLog);
  // The plain numbers are checked beside the named constants, so renumbering a constant fails
  // here.
  EXPECT_EQ(log.kind(), 1);
  EXPECT_EQ(log.level(), 2);
  EXPECT_EQ(log.message().id(), 0x4C020005u);
  EXPECT_EQ(log.message().arguments(), std::vector<std::wstring>{L"scan"});

  // A percent of -1 comes back as it was given, not clamped to 0, and a default Message has the id
  // 0.
  const PAL::ProgressEvent progress(7, -1, 1, PAL::Message());
  EXPECT_EQ(progress.kind(), 2);
  EXPECT_EQ(progress.nodeId(), 7);
  EXPECT_EQ(progress.percent(), -1);
  EXPECT_EQ(progress.done(), 1);
  EXPECT_EQ(progress.message().id(), 0u);
}

TEST(Event, LevelsMapToMaskBits) {
  // Eight levels share six bits: levels 0 and 1 both give 1, levels 3 and 4 both give 4, and
  // levels 2, 5, 6 and 7 give 2, 8, 16 and 32. A level outside 0 to 7 gives 0, which no mask can
  // match.
  const uint32_t expected[8] = {1, 1, 2, 4, 4, 8, 16, 32};
  for (int32_t level = 0; level < 8; ++level) {
    EXPECT_EQ(LogEvent::maskBit(level), expected[level]) << "level " << level;
  }
  EXPECT_EQ(LogEvent::maskBit(-1), 0u);
  EXPECT_EQ(LogEvent::maskBit(8), 0u);
  EXPECT_EQ(LogEvent::maskBit(LogEvent::kError), LogEvent::kMaskError);
  EXPECT_EQ(LogEvent::maskBit(LogEvent::kInfo), LogEvent::kMaskInfo);
  EXPECT_EQ(LogEvent::maskBit(LogEvent::kDebug3), LogEvent::kMaskDebug3);
}

TEST(EventSocket, NullHandlerAndNullSocketAreRefused) {
  try {
    PAL::EventSocket socket(nullptr);
    FAIL() << "no error";
  } catch (const PAL::AssertFailure& e) {
    EXPECT_EQ(e.text(), L"Assert Failure: handlerp is NULL");
  }
  class Handler : public PAL::EventHandler {
  public:
    explicit Handler(const SmartPtr<PAL::EventSocket>& socket) : EventHandler(socket) {}
    bool handle(const SmartPtr<Event>&) override { return true; }
  };
  try {
    // The base constructor throws, so no Handler ever exists and its destructor does not run.
    Handler handler{SmartPtr<PAL::EventSocket>()};
    FAIL() << "no error";
  } catch (const PAL::AssertFailure& e) {
    EXPECT_EQ(e.text(), L"Assert Failure: sockp is NULL");
  }
}

TEST(EventSocket, DeliversToTheHandlerWhichMayKeepTheEvent) {
  PAL::RecordingEventHandler recorder;
  const SmartPtr<PAL::EventSocket> socket = recorder.socket();
  const SmartPtr<Event> event = logEvent(LogEvent::kDebug1, 0x4C030001);
  EXPECT_TRUE(socket->send(event));
  EXPECT_EQ(event.useCount(), 2);  // the recorder keeps it
  EXPECT_EQ(recorder.logMessageIds(), std::vector<uint32_t>{0x4C030001});
  EXPECT_EQ(recorder.logLevels(), std::vector<int32_t>{5});
  // A null event is refused with false and never reaches the recorder, whose count stays at 1.
  EXPECT_FALSE(socket->send(SmartPtr<Event>()));
  EXPECT_EQ(recorder.events().size(), 1u);
}

TEST(EventSocket, SendAfterTheHandlerIsGoneDropsTheEvent) {
  SmartPtr<PAL::EventSocket> socket;
  {
    PAL::RecordingEventHandler recorder;
    // The socket is shared and outlives the recorder, which is destroyed at the end of this block.
    // A later send must notice that, return false and keep no reference to the event.
    socket = recorder.socket();
  }
  const SmartPtr<Event> event = logEvent();
  EXPECT_FALSE(socket->send(event));
  EXPECT_EQ(event.useCount(), 1);
}

TEST(EventSocket, DetachSocketEmptiesTheHandlersPointer) {
  PAL::RecordingEventHandler recorder;
  const SmartPtr<PAL::EventSocket> socket = recorder.socket();
  recorder.detachSocket();
  // The handler gives up its own pointer, while the copy held by the test stays valid and refuses
  // events from then on.
  EXPECT_FALSE(recorder.socket());
  EXPECT_FALSE(socket->send(logEvent()));
  recorder.detachSocket();  // a second time does nothing
  EXPECT_TRUE(recorder.events().empty());
}

TEST(EventSocket, NullEventDoesNotWaitForADelivery) {
  BlockingHandler handler;
  const SmartPtr<PAL::EventSocket> socket = handler.socket();
  std::thread sender([&] { socket->send(logEvent()); });
  // Once entered opens, the sender is surely inside handle(). If send took the lock before testing
  // for null, the next call would hang, because release opens only after it.
  handler.entered.wait();
  EXPECT_FALSE(socket->send(SmartPtr<Event>()));  // the lock is held by the sender
  handler.release.open();
  sender.join();
}

TEST(EventSocket, DetachWaitsForTheDeliveryInProgress) {
  BlockingHandler handler;
  const SmartPtr<PAL::EventSocket> socket = handler.socket();
  std::thread sender([&] { EXPECT_TRUE(socket->send(logEvent())); });
  handler.entered.wait();
  std::atomic<bool> detached{false};
  std::thread detacher([&] {
    handler.detachSocket();
    detached = true;
  });
  // This gives the detacher 50 ms to return too early. A slow machine can only hide an early
  // return, never fail a correct one, since handle() cannot finish before release opens.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(detached);
  // The gate must open before either join: the detacher waits for the delivery, and the delivery
  // waits for this gate.
  handler.release.open();
  detacher.join();
  sender.join();
  EXPECT_TRUE(handler.finished);
  EXPECT_FALSE(socket->send(logEvent()));
}

TEST(EventSocket, ConcurrentSendersAreDeliveredOneAfterTheOther) {
  class CountingHandler : public PAL::EventHandler {
  public:
    ~CountingHandler() override { detachSocket(); }
    bool handle(const SmartPtr<Event>&) override {
      // The count of threads inside handle() must never pass 1. The yield invites another sender
      // in while the count is raised, and the plain int would be a data race if two deliveries
      // overlapped.
      const int inside = ++m_inside;
      if (inside > m_mostInside) m_mostInside = inside;
      std::this_thread::yield();
      ++delivered;
      --m_inside;
      return true;
    }
    std::atomic<int> m_inside{0};
    std::atomic<int> m_mostInside{0};
    int delivered = 0;  // guarded by the socket's lock
  };
  CountingHandler handler;
  const SmartPtr<PAL::EventSocket> socket = handler.socket();
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&] {
      for (int i = 0; i < 500; ++i) socket->send(logEvent());
    });
  }
  for (auto& sender : senders) sender.join();
  // Four threads send 500 events each, which makes 2000.
  EXPECT_EQ(handler.delivered, 2000);
  EXPECT_EQ(handler.m_mostInside, 1);
}

TEST(EventSocket, HandlerExceptionReachesTheSenderAndFreesTheLock) {
  class ThrowingHandler : public PAL::EventHandler {
  public:
    ~ThrowingHandler() override { detachSocket(); }
    bool handle(const SmartPtr<Event>&) override {
      if (++calls == 1) throw std::runtime_error("handler failed");
      return true;
    }
    int calls = 0;
  };
  ThrowingHandler handler;
  const SmartPtr<PAL::EventSocket> socket = handler.socket();
  EXPECT_THROW(socket->send(logEvent()), std::runtime_error);
  bool result = false;
  // The second send runs on another thread on purpose. A recursive lock still held by this thread
  // would let this thread in again and hide the leak, but it would block the other one.
  std::thread other([&] { result = socket->send(logEvent()); });
  other.join();
  EXPECT_TRUE(result);
}

TEST(EventSocket, SendLogSkipsAnEmptySocket) {
  // Passing an empty socket must return quietly without dereferencing it; the same call with a
  // real socket then shows that the event does get through.
  PAL::sendLog(SmartPtr<PAL::EventSocket>(), LogEvent::kError, PAL::Message(0xCC020001));
  PAL::RecordingEventHandler recorder;
  PAL::sendLog(recorder.socket(), LogEvent::kError, PAL::Message(0xCC020001));
  EXPECT_EQ(recorder.logLevels(), std::vector<int32_t>{1});
  EXPECT_EQ(recorder.logMessageIds(), std::vector<uint32_t>{0xCC020001});
}

}  // namespace
