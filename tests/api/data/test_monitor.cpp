/*
 * Drives a monitor through its COM interface and its internal event socket, and checks which log
 * and progress events reach the advised sinks, in what order and with what values. An event sent
 * on the monitor's own thread reaches the sinks directly. One sent by a worker thread goes into a
 * bounded queue, which the owner empties by pumping messages, so the worker tests hold back the
 * pump to fill the queue and pump afterwards. Further tests cover connection points, object
 * lifetime, release while a worker waits, and composites that carry separate log and progress
 * monitors.
 */
#include "api_test_support.h"
#include "monitor_sink.h"

#include "monitor.h"
#include "monitor_argument.h"
#include "pal/assert_failure.h"
#include "pal/log_event.h"
#include "pal/message.h"
#include "pal/progress_event.h"
#include "platform/com/object_base.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

using apitest::pumpUntil;
using com::ComPtr;
using EventPtr = PAL::SmartPtr<PAL::Event>;
using apitest::Received;
using apitest::Sink;

EventPtr logEvent(int32_t level, uint32_t id = 0xC8010000u) { return EventPtr(new PAL::LogEvent(level, PAL::Message(id))); }
// The node comes back as the sink record's context, so tests that send a series pass the loop
// index here and can check order by it.
EventPtr progressEvent(int32_t node, int16_t percent = 50, int16_t done = 0) {
  return EventPtr(new PAL::ProgressEvent(node, percent, done, PAL::Message(0xC8010000u)));
}

class MonitorTest : public apitest::ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    m_monitor = create<IMonitor>(CLSID_Monitor);
    ASSERT_TRUE(m_monitor);
    m_sink = advise();
  }
  // The monitor goes first, then the fixture's own reference to the sink. The sink is null when
  // SetUp stopped before advise(), hence the check.
  void TearDown() override {
    m_monitor.reset();
    if (m_sink != nullptr) m_sink->Release();
    ApiTest::TearDown();
  }
  Sink* advise() { return apitest::adviseSink(m_monitor.get()); }
  // Reaches the C++ object behind the interface to read its queue length and socket. The pointer
  // is borrowed: it is good only while something else, usually m_monitor, holds the monitor.
  raxoapi::Monitor* implementation() {
    void* self = nullptr;
    ComPtr<IPrivate>::queryFrom(m_monitor.get())->get__Self(&self);
    return static_cast<raxoapi::Monitor*>(self);
  }
  // Tests that release the monitor or send from a thread take a copy of this first, because
  // implementation() needs a live m_monitor.
  PAL::SmartPtr<PAL::EventSocket> socket() { return implementation()->socket(); }

  ComPtr<IMonitor> m_monitor;
  // A raw pointer that owns one reference, given back in TearDown. It lets tests read `received`
  // even after the monitor is gone.
  Sink* m_sink = nullptr;
};

TEST_F(MonitorTest, TheMaskFiltersLogLevelsAndProgressAlwaysPasses) {
  struct Case {
    // The mask is tested against the severity bit, not the level. Levels 0 and 1 share bit 1,
    // level 2 has bit 2, levels 3 and 4 share bit 4, and levels 5, 6 and 7 have 8, 16 and 32. So
    // mask 7 passes level 4 (bit 4) but drops level 5 (bit 8), and mask 2 drops level 0.
    LONG mask;
    int32_t level;
    int32_t severity;  // 0: dropped
  } cases[] = {
      {7, 0, 1}, {7, 1, 1}, {7, 2, 2}, {7, 3, 4}, {7, 4, 4}, {7, 5, 0}, {7, 6, 0}, {7, 7, 0},
      {63, 5, 8}, {63, 6, 16}, {63, 7, 32}, {0, 0, 0}, {2, 0, 0}, {2, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask " << c.mask << " level " << c.level);
    ASSERT_EQ(m_monitor->put_LogMask(c.mask), S_OK);
    // One sink serves all cases, so the records of the previous case must go before the count is
    // checked.
    m_sink->received.clear();
    // Sent on the monitor's own thread: delivered before the send returns.
    EXPECT_TRUE(socket()->send(logEvent(c.level, 0xC8010038u)));
    if (c.severity == 0) {
      EXPECT_TRUE(m_sink->received.empty());
      continue;
    }
    ASSERT_EQ(m_sink->received.size(), 1u);
    EXPECT_EQ(m_sink->received[0].id, 1);
    EXPECT_EQ(m_sink->received[0].severityOrPercent, c.severity);
    EXPECT_EQ(m_sink->received[0].messageIdOrFinished, static_cast<int32_t>(0xC8010038u));
    EXPECT_EQ(m_sink->received[0].context, 0);
  }
  // Mask 0 drops every log level in the table, yet the progress event below still has to arrive.
  ASSERT_EQ(m_monitor->put_LogMask(0), S_OK);
  m_sink->received.clear();
  EXPECT_TRUE(socket()->send(progressEvent(42, 75, 1)));
  ASSERT_EQ(m_sink->received.size(), 1u);
  EXPECT_EQ(m_sink->received[0].id, 2);
  EXPECT_EQ(m_sink->received[0].severityOrPercent, 75);
  EXPECT_EQ(m_sink->received[0].messageIdOrFinished, VARIANT_TRUE);
  EXPECT_EQ(m_sink->received[0].context, 42);
}

TEST_F(MonitorTest, BadMasksAndLevelsAreRefused) {
  // 63 has all six severity bits set, so 64 is the first value above them; -1 covers negative
  // input.
  for (LONG bad : {64, -1}) {
    EXPECT_EQ(m_monitor->put_LogMask(bad), E_INVALIDARG);
    EXPECT_EQ(apitest::takeError().guid, IID_IMonitor);
  }
  LONG mask = 0;
  EXPECT_EQ(m_monitor->get_LogMask(&mask), S_OK);
  // Both refused calls must leave the mask a new monitor starts with.
  EXPECT_EQ(mask, 7);
  EXPECT_EQ(m_monitor->get_LogMask(nullptr), E_POINTER);
  try {
    // Level 8 is one past the highest level of the mask table. The send runs on this thread, so
    // the exception comes straight out of it, and the event may be neither queued nor delivered.
    socket()->send(logEvent(8));
    ADD_FAILURE() << "no exception";
  } catch (const PAL::AssertFailure& e) {
    EXPECT_EQ(e.message(), L"Unknown log level");
  }
  EXPECT_EQ(implementation()->queued(), 0u);
  EXPECT_TRUE(m_sink->received.empty());
}

TEST_F(MonitorTest, ConnectionPointsAndClassInfo) {
  auto container = ComPtr<IConnectionPointContainer>::queryFrom(m_monitor.get());
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(IID__IMonitorEvents, point.put()), S_OK);
  DWORD cookie = 0;
  // The monitor is a valid COM object but no event sink, which must give a different error from a
  // null pointer.
  EXPECT_EQ(point->Advise(m_monitor.get(), &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(point->Advise(nullptr, &cookie), E_POINTER);
  Sink* second = nullptr;
  ASSERT_EQ(com::createObject(&second), S_OK);
  ASSERT_EQ(point->Advise(second->innerUnknown(), &cookie), S_OK);
  EXPECT_EQ(cookie, 2u);  // the fixture's sink has 1
  EXPECT_EQ(point->Unadvise(77), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  // Gives back the reference from createObject; by now Unadvise has ended the connection.
  second->Release();
  auto classInfo = ComPtr<IProvideClassInfo2>::queryFrom(m_monitor.get());
  ASSERT_TRUE(classInfo);
  GUID guid{};
  EXPECT_EQ(classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &guid), S_OK);
  EXPECT_EQ(guid, IID__IMonitorEvents);
  // 2 is not GUIDKIND_DEFAULT_SOURCE_DISP_IID, which is 1. The failing call must also overwrite
  // the GUID that the previous call left in the variable.
  EXPECT_EQ(classInfo->GetGUID(2, &guid), E_FAIL);
  EXPECT_EQ(guid, GUID_NULL);
}

// A client keeps the point to call Unadvise later and releases the monitor: the point keeps the
// monitor, and the server loaded, until the client lets the point go too.
TEST_F(MonitorTest, AHeldConnectionPointKeepsItsMonitor) {
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(ComPtr<IConnectionPointContainer>::queryFrom(m_monitor.get())->FindConnectionPoint(IID__IMonitorEvents,
                                                                                                 point.put()),
            S_OK);
  // A mask other than the initial 7 marks this monitor, so reading 63 later shows that the
  // container leads back to the same object with its state.
  ASSERT_EQ(m_monitor->put_LogMask(63), S_OK);
  m_monitor.reset();
  ASSERT_EQ(apitest::callEntry(apitest::engineServer(), "DllCanUnloadNow"), S_FALSE);
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(point->GetConnectionPointContainer(container.put()), S_OK);
  auto monitor = ComPtr<IMonitor>::queryFrom(container.get());
  ASSERT_TRUE(monitor);
  LONG mask = 0;
  EXPECT_EQ(monitor->get_LogMask(&mask), S_OK);
  EXPECT_EQ(mask, 63);
  EXPECT_EQ(point->Unadvise(1), S_OK);  // the fixture's sink
  // Both extra references must go before the next check, so that the point alone keeps the server
  // loaded.
  monitor.reset();
  container.reset();
  EXPECT_EQ(apitest::callEntry(apitest::engineServer(), "DllCanUnloadNow"), S_FALSE);
  point.reset();
  EXPECT_EQ(apitest::callEntry(apitest::engineServer(), "DllCanUnloadNow"), S_OK);
}

// Waits up to 30 s, yielding, until `enough` holds; whether it did.
bool yieldUntil(const std::function<bool()>& enough) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!enough() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  // Asks once more after the loop, so a condition that came true right at the deadline still
  // counts.
  return enough();
}

// A worker sending progress events 0 to 249 while the test does not pump: it fills the queue
// to its limit and waits there. finish() pumps until every event has arrived.
class MonitorWorkerTest : public MonitorTest {
 protected:
  // The thread captures its own copy of the socket pointer, so it can go on sending while the test
  // thread resets m_monitor. The result of the wait is dropped, so callers check the queue length
  // themselves.
  void startWorker() {
    const auto sock = socket();
    m_worker = std::thread([this, sock] {
      for (int i = 0; i < kEvents; ++i) sock->send(progressEvent(i));
      m_finished = true;
    });
    yieldUntil([this] { return implementation()->queued() >= raxoapi::Monitor::kQueueLimit; });
  }
  void finish() {
    // Waits for the flag as well as the count: the last event can arrive a moment before the
    // worker sets m_finished.
    const bool all = pumpUntil([&] { return m_sink->received.size() >= kEvents && m_finished; });
    EXPECT_TRUE(all);
    if (!all) m_monitor.reset();  // releases a waiting worker
    m_worker.join();
    ASSERT_EQ(m_sink->received.size(), static_cast<size_t>(kEvents));
    // Event i was sent with node i, so equal values at each index show that nothing was lost,
    // doubled or reordered.
    for (int i = 0; i < kEvents; ++i) EXPECT_EQ(m_sink->received[i].context, i);
  }

  // Must stay greater than Monitor::kQueueLimit, or the worker would finish without ever waiting.
  static constexpr int kEvents = 250;
  std::thread m_worker;
  std::atomic<bool> m_finished{false};
};

TEST_F(MonitorWorkerTest, AWorkerWaitsWhileTheQueueIsFullAndEveryEventArrivesInOrder) {
  startWorker();
  EXPECT_EQ(implementation()->queued(), raxoapi::Monitor::kQueueLimit);
  EXPECT_FALSE(m_finished.load());
  finish();
}

TEST_F(MonitorWorkerTest, AWaitingWorkerQueuesTheNextBatchWhileTheOwnerDeliversThisOne) {
  startWorker();
  ASSERT_EQ(implementation()->queued(), raxoapi::Monitor::kQueueLimit);
  // The first delivery of the full queue waits for the released worker to queue more.
  bool queuedDuringDelivery = false;
  // The size test limits the wait to the first delivery. Were the queue refilled only after the
  // whole batch, the wait would time out and leave the flag false.
  m_sink->onProgress = [&] {
    if (m_sink->received.size() == 1) queuedDuringDelivery = yieldUntil([&] { return implementation()->queued() > 0; });
  };
  finish();
  EXPECT_TRUE(queuedDuringDelivery);
}

// The failing sink is advised first and still records all three events. Both log events fail there
// and never reach the later sink, which therefore holds just the progress event (id 2).
TEST_F(MonitorTest, AFailingSinkLosesTheEventForLaterSinksOnly) {
  Sink* later = advise();
  m_sink->failLogs = true;
  socket()->send(logEvent(0));
  socket()->send(progressEvent(3));
  socket()->send(logEvent(2));
  ASSERT_EQ(m_sink->received.size(), 3u);
  ASSERT_EQ(later->received.size(), 1u);
  EXPECT_EQ(later->received[0].id, 2);
  later->Release();
}

TEST_F(MonitorTest, ASinkThatSendsPastTheLimitDuringADeliveryDoesNotHang) {
  const auto sock = socket();
  bool sent = false;
  // Sends from inside a delivery on the owner's thread. That thread is also the one that empties
  // the queue, so waiting for room here would never end. The `sent` flag keeps a further log event
  // from starting the series again.
  m_sink->onLog = [&] {
    if (sent) return;
    sent = true;
    for (int i = 0; i < 250; ++i) sock->send(progressEvent(i));
  };
  sock->send(logEvent(0));
  EXPECT_TRUE(pumpUntil([&] { return m_sink->received.size() >= 251; }));
  // One log event plus 250 progress events. The exact count after the pump rules out duplicates.
  EXPECT_EQ(m_sink->received.size(), 251u);
}

TEST_F(MonitorTest, AfterTheReleaseSendsAreDiscarded) {
  const auto sock = socket();
  m_monitor.reset();
  EXPECT_FALSE(sock->send(logEvent(0)));
  EXPECT_TRUE(m_sink->received.empty());
}

TEST_F(MonitorTest, ReleasingWhileAWorkerWaitsReleasesTheWorker) {
  const auto sock = socket();
  com::WaitableEvent finished;
  std::thread worker([&] {
    for (int i = 0; i < 260; ++i) sock->send(progressEvent(i));
    finished.set();
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (implementation()->queued() < raxoapi::Monitor::kQueueLimit && std::chrono::steady_clock::now() < end)
    std::this_thread::yield();
  // The worker now waits on a full queue that nobody pumps. The release must wake it, and its
  // remaining sends must return so that the loop reaches finished.set().
  m_monitor.reset();
  EXPECT_TRUE(finished.wait(std::chrono::seconds(30)));
  worker.join();
  EXPECT_TRUE(m_sink->received.empty());
}

TEST_F(MonitorTest, MonitorArgumentsBecomeComposites) {
  VARIANT missing;
  VariantInit(&missing);
  // This is how COM passes an optional argument that the caller left out; it gives a null
  // composite, not an error.
  missing.vt = VT_ERROR;
  missing.scode = DISP_E_PARAMNOTFOUND;
  EXPECT_FALSE(raxoapi::monitorArgument(missing));

  VARIANT plain;
  VariantInit(&plain);
  plain.vt = VT_DISPATCH;
  // The variant borrows the pointer without AddRef, so it must not go through VariantClear, which
  // would release a reference it does not own.
  plain.pdispVal = m_monitor.get();
  const ComPtr<ICompositeMonitor> both = raxoapi::monitorArgument(plain);
  ASSERT_TRUE(both);
  EXPECT_EQ(raxoapi::logSocket(both.get()).get(), socket().get());
  EXPECT_EQ(raxoapi::progressSocket(both.get()).get(), socket().get());

  auto progressOnly = create<ICompositeMonitor>(CLSID_CompositeMonitor);
  // Fills the progress side only, so the log socket below must be null. The composite itself has
  // to come back as the same object, not wrapped again.
  ASSERT_EQ(progressOnly->putref_ProgressMonitor(m_monitor.get()), S_OK);
  VARIANT composite;
  VariantInit(&composite);
  composite.vt = VT_DISPATCH;
  composite.pdispVal = progressOnly.get();
  const ComPtr<ICompositeMonitor> same = raxoapi::monitorArgument(composite);
  EXPECT_EQ(same.get(), progressOnly.get());
  EXPECT_FALSE(raxoapi::logSocket(same.get()));
  EXPECT_TRUE(raxoapi::progressSocket(same.get()));

  auto other = create<IScanType>(CLSID_ScanType);
  VARIANT wrong;
  VariantInit(&wrong);
  wrong.vt = VT_DISPATCH;
  wrong.pdispVal = other.get();
  try {
    raxoapi::monitorArgument(wrong);
    ADD_FAILURE() << "no exception";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_NOINTERFACE);
  }
}

TEST_F(MonitorTest, AssignToAllRefusesAnObjectThatIsNoMonitor) {
  auto composite = create<ICompositeMonitor>(CLSID_CompositeMonitor);
  ASSERT_EQ(composite->AssignToAll(m_monitor.get()), S_OK);
  auto other = create<IScanType>(CLSID_ScanType);
  // The cast only gets the pointer past the compiler. The server has to ask the object for the
  // interface, and must do so before it changes either side: the loop below still finds the first
  // monitor in both.
  EXPECT_EQ(composite->AssignToAll(reinterpret_cast<IMonitor*>(other.get())), E_NOINTERFACE);
  for (auto getter : {&ICompositeMonitor::get_LogMonitor, &ICompositeMonitor::get_ProgressMonitor}) {
    ComPtr<IMonitor> kept;
    ASSERT_EQ((composite.get()->*getter)(kept.put()), S_OK);
    EXPECT_EQ(kept.get(), m_monitor.get());
  }
  // Null clears the log side, and reading an empty side succeeds with a null pointer.
  EXPECT_EQ(composite->putref_LogMonitor(nullptr), S_OK);
  ComPtr<IMonitor> none;
  EXPECT_EQ(composite->get_LogMonitor(none.put()), S_OK);
  EXPECT_FALSE(none);
  EXPECT_EQ(composite->get_LogMonitor(nullptr), E_POINTER);
}

}  // namespace
