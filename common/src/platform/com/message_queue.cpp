/*
 * Gives each thread a queue of posted messages, sent messages and timers, and runs window
 * procedures on the thread that owns the window. A sender finds the owner in process-wide tables,
 * appends to its queue under that queue's lock and signals it. The owner runs sent messages first,
 * then takes posted ones, due timers and last the quit flag. The result of a cross-thread send
 * returns through a shared record guarded by the tables' lock. Procedures and timer callbacks run
 * with neither lock held, so they can call these functions again.
 */
#include "platform/com/message_queue.h"

#include "pal/kernel_mutex.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct MessageWindow {
  WNDPROC procedure;
  void* userData;
  DWORD owner;
};

namespace {

using Clock = std::chrono::steady_clock;

// A message sent from another thread by SendMessage, whose sender waits for the result.
struct SentCall {
  LRESULT result = 0;
  // Written and read under the tables' lock, together with `result`, not under a queue's lock.
  bool done = false;
};

// A message sent from another thread, waiting for the owner to run it; `call` is empty for
// SendNotifyMessage, whose sender does not wait.
struct SentMessage {
  MSG message;
  // Shared because SendMessage can give up once the window is gone while the owner still holds
  // this entry.
  std::shared_ptr<SentCall> call;
};

struct Timer {
  HWND window;
  UINT_PTR id;
  std::chrono::milliseconds interval;
  Clock::time_point due;
  TIMERPROC callback;
  bool pending;  // a WM_TIMER for it is due and not yet retrieved
};

struct ThreadQueue {
  // Guards all the fields below; code here releases it before taking the tables' lock, and the
  // reverse.
  std::mutex lock;
  std::condition_variable changed;
  std::deque<MSG> posted;
  std::deque<SentMessage> sent;
  std::vector<Timer> timers;
  bool quit = false;
  INT quitCode = 0;
  std::function<void()> wakeHook;  // called under `lock` whenever a message is queued
};

// Wakes whoever waits for the queue: a thread blocked in GetMessage, and the thread's own
// event loop through its wake hook. Called with the queue's lock held.
void signalQueued(ThreadQueue& queue) {
  queue.changed.notify_all();
  if (queue.wakeHook) queue.wakeHook();
}

// Process-wide tables of queues and windows.
struct Tables {
  std::mutex lock;
  std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
  std::map<HWND, std::unique_ptr<MessageWindow>> windows;
  std::condition_variable sendDone;  // signalled under `lock` when a sent call finishes
  std::atomic<DWORD> nextThreadId{1};
  // Advanced before use under `lock`, so the first timer without a window gets 0x7F000001.
  UINT_PTR nextTimerId = 0x7F000000;
};

Tables& tables() {
  static Tables* instance = new Tables();  // used by threads until process exit
  return *instance;
}

// The calling thread's id and queue; the queue is dropped from the table at thread exit.
struct ThreadIdentity {
  DWORD id;
  std::shared_ptr<ThreadQueue> queue;
  ThreadIdentity() : id(tables().nextThreadId++), queue(std::make_shared<ThreadQueue>()) {
    std::lock_guard<std::mutex> guard(tables().lock);
    tables().queues[id] = queue;
  }
  // Removes the queue and the thread's windows under one lock, so a look-up never finds a window
  // whose owner has just lost its queue.
  ~ThreadIdentity() {
    std::lock_guard<std::mutex> guard(tables().lock);
    tables().queues.erase(id);
    for (auto it = tables().windows.begin(); it != tables().windows.end();)
      it = it->second->owner == id ? tables().windows.erase(it) : std::next(it);
  }
};

// The first call on a thread registers it and takes the tables' lock, so it must not be made with
// that lock held.
ThreadIdentity& self() {
  thread_local ThreadIdentity identity;
  return identity;
}

// The shared pointer keeps the queue alive for the caller even if its thread exits meanwhile.
std::shared_ptr<ThreadQueue> queueOf(DWORD thread) {
  std::lock_guard<std::mutex> guard(tables().lock);
  auto found = tables().queues.find(thread);
  return found == tables().queues.end() ? nullptr : found->second;
}

// The owner thread of `window` and that thread's queue (null when it has none), in one look-up;
// false when the window does not exist.
bool routeOf(HWND window, DWORD& owner, std::shared_ptr<ThreadQueue>& queue) {
  std::lock_guard<std::mutex> guard(tables().lock);
  auto found = tables().windows.find(window);
  if (found == tables().windows.end()) return false;
  owner = found->second->owner;
  auto thread = tables().queues.find(owner);
  if (thread != tables().queues.end()) queue = thread->second;
  return true;
}

bool ownerOf(HWND window, DWORD& owner, WNDPROC* procedure = nullptr) {
  std::lock_guard<std::mutex> guard(tables().lock);
  auto found = tables().windows.find(window);
  if (found == tables().windows.end()) return false;
  owner = found->second->owner;
  if (procedure != nullptr) *procedure = found->second->procedure;
  return true;
}

// The procedure is looked up when the message runs, not when it was queued, so a message left over
// from a destroyed window gives 0.
LRESULT callProcedure(const MSG& message) {
  DWORD owner = 0;
  WNDPROC procedure = nullptr;
  if (!ownerOf(message.hwnd, owner, &procedure) || procedure == nullptr) return 0;
  return procedure(message.hwnd, message.message, message.wParam, message.lParam);
}

// Runs the messages other threads sent to the calling thread.
void runSentMessages() {
  ThreadQueue& queue = *self().queue;
  for (;;) {
    SentMessage sent{};
    {
      // The entry is removed before it runs: a procedure that sends a message itself re-enters
      // this function and must not meet the same entry again.
      std::lock_guard<std::mutex> guard(queue.lock);
      if (queue.sent.empty()) return;
      sent = std::move(queue.sent.front());
      queue.sent.pop_front();
    }
    const LRESULT result = callProcedure(sent.message);
    if (!sent.call) continue;  // a notification: nobody waits for the result
    // The sender checks `done` under this same lock, so the notification cannot fall between its
    // check and its wait.
    std::lock_guard<std::mutex> guard(tables().lock);
    sent.call->result = result;
    sent.call->done = true;
    tables().sendDone.notify_all();
  }
}

// A window filter also excludes thread messages, whose hwnd is null.
bool matches(const MSG& message, HWND filter) { return filter == nullptr || message.hwnd == filter; }

// Takes (or, without `remove`, copies) the next message of the calling thread. Under the queue
// lock.
bool takeMessage(ThreadQueue& queue, MSG* out, HWND filter, bool remove) {
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!matches(*it, filter)) continue;
    *out = *it;
    if (remove) queue.posted.erase(it);
    return true;
  }
  const auto now = Clock::now();
  // Timers are tried in the order they were added, not by due time.
  for (Timer& timer : queue.timers) {
    if (filter != nullptr && timer.window != filter) continue;
    if (!timer.pending && timer.due > now) continue;
    *out = MSG{timer.window, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.callback)};
    if (remove) {
      timer.pending = false;
      // Counted from now, so missed ticks merge into one: with a 10 ms interval, a timer due at
      // 100 and taken at 135 is next due at 145.
      timer.due = now + timer.interval;
    }
    return true;
  }
  // Reported whatever the filter is; a look without `remove` leaves the flag set.
  if (queue.quit) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0};
    if (remove) queue.quit = false;
    return true;
  }
  return false;
}

// The earlier of `fallback` and the first due timer: with a fallback 50 ms away and a timer due in
// 20 ms, the result is 20 ms away. Needs the queue's lock.
Clock::time_point nextTimerDue(const ThreadQueue& queue, Clock::time_point fallback) {
  Clock::time_point next = fallback;
  for (const Timer& timer : queue.timers)
    if (timer.due < next) next = timer.due;
  return next;
}

void pumpHook() { com::MessageQueue::pumpPending(); }

// Queues `message` with the sent messages of `queue`, with `call` to report its result to.
void queueSent(ThreadQueue& queue, const MSG& message, std::shared_ptr<SentCall> call) {
  std::lock_guard<std::mutex> guard(queue.lock);
  queue.sent.push_back(SentMessage{message, std::move(call)});
  signalQueued(queue);
}

}  // namespace

HWND CreateMessageWindow(WNDPROC procedure, void* userData) {
  // self() may take the tables' lock on its first use, so the id is read before that lock is taken
  // below.
  auto window = std::make_unique<MessageWindow>(MessageWindow{procedure, userData, self().id});
  // The handle is the object's address, but it serves only as a key into the table and is not
  // dereferenced.
  HWND handle = window.get();
  std::lock_guard<std::mutex> guard(tables().lock);
  tables().windows[handle] = std::move(window);
  return handle;
}

BOOL DestroyMessageWindow(HWND window) {
  DWORD owner = 0;
  if (!ownerOf(window, owner)) return 0;
  // Timers live in the owner's queue, which may not be the caller's. Posted messages stay queued
  // and do nothing when dispatched.
  if (auto queue = queueOf(owner)) {
    std::lock_guard<std::mutex> guard(queue->lock);
    for (auto it = queue->timers.begin(); it != queue->timers.end();)
      it = it->window == window ? queue->timers.erase(it) : std::next(it);
  }
  std::lock_guard<std::mutex> guard(tables().lock);
  tables().windows.erase(window);
  // Wakes senders blocked on this window, which then find it gone and return 0.
  tables().sendDone.notify_all();
  return 1;
}

void* GetMessageWindowData(HWND window) {
  std::lock_guard<std::mutex> guard(tables().lock);
  auto found = tables().windows.find(window);
  return found == tables().windows.end() ? nullptr : found->second->userData;
}

BOOL IsWindow(HWND window) {
  DWORD owner = 0;
  return ownerOf(window, owner) ? 1 : 0;
}

DWORD GetCurrentThreadId() { return self().id; }

// Returns 0 for a thread that has not used its queue yet or has ended.
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  auto queue = queueOf(threadId);
  if (!queue) return 0;
  std::lock_guard<std::mutex> guard(queue->lock);
  queue->posted.push_back(MSG{nullptr, message, wParam, lParam});
  signalQueued(*queue);
  return 1;
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == nullptr) return PostThreadMessage(GetCurrentThreadId(), message, wParam, lParam);
  DWORD owner = 0;
  std::shared_ptr<ThreadQueue> queue;
  if (!routeOf(window, owner, queue) || !queue) return 0;
  std::lock_guard<std::mutex> guard(queue->lock);
  queue->posted.push_back(MSG{window, message, wParam, lParam});
  signalQueued(*queue);
  return 1;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD owner = 0;
  std::shared_ptr<ThreadQueue> queue;
  if (!routeOf(window, owner, queue)) return 0;
  const MSG call{window, message, wParam, lParam};
  // A direct call, so it runs ahead of everything already queued for this thread.
  if (owner == GetCurrentThreadId()) return callProcedure(call);
  if (!queue) return 0;
  const auto sent = std::make_shared<SentCall>();
  queueSent(*queue, call, sent);
  for (;;) {
    runSentMessages();
    std::unique_lock<std::mutex> guard(tables().lock);
    // Tested before the window's existence, so a finished result is returned even if the window
    // has been destroyed since.
    if (sent->done) return sent->result;
    if (tables().windows.count(window) == 0) return 0;
    // Messages sent to this thread signal its queue, not `sendDone`; the 2 ms limit brings the
    // loop back to run them.
    tables().sendDone.wait_for(guard, std::chrono::milliseconds(2));
  }
}

BOOL SendNotifyMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD owner = 0;
  std::shared_ptr<ThreadQueue> queue;
  if (!routeOf(window, owner, queue)) return 0;
  const MSG call{window, message, wParam, lParam};
  if (owner == GetCurrentThreadId()) {
    callProcedure(call);
    return 1;
  }
  if (!queue) return 0;
  queueSent(*queue, call, nullptr);
  return 1;
}

void PostQuitMessage(INT exitCode) {
  ThreadQueue& queue = *self().queue;
  std::lock_guard<std::mutex> guard(queue.lock);
  // A flag rather than a queued message, so messages already posted come first; a second call
  // before it is taken replaces the exit code.
  queue.quit = true;
  queue.quitCode = exitCode;
  signalQueued(queue);
}

BOOL PeekMessage(MSG* message, HWND window, UINT, UINT, UINT remove) {
  if (message == nullptr) return 0;
  // Sent messages run even when the caller only looks without removing.
  runSentMessages();
  ThreadQueue& queue = *self().queue;
  std::lock_guard<std::mutex> guard(queue.lock);
  return takeMessage(queue, message, window, (remove & PM_REMOVE) != 0) ? 1 : 0;
}

BOOL GetMessage(MSG* message, HWND window, UINT, UINT) {
  if (message == nullptr) return 0;
  ThreadQueue& queue = *self().queue;
  for (;;) {
    runSentMessages();
    std::unique_lock<std::mutex> guard(queue.lock);
    if (takeMessage(queue, message, window, true)) return message->message == WM_QUIT ? 0 : 1;
    // A message sent after runSentMessages but before the lock has already given its signal;
    // waiting now would delay it.
    if (!queue.sent.empty()) continue;
    const auto until = nextTimerDue(queue, Clock::now() + std::chrono::milliseconds(50));
    // The lock is held from the check to the wait, which releases it atomically, so no signal is
    // lost between them.
    queue.changed.wait_until(guard, until);
  }
}

LRESULT DispatchMessage(const MSG* message) {
  if (message == nullptr) return 0;
  if (message->message == WM_TIMER && message->lParam != 0) {
    auto callback = reinterpret_cast<TIMERPROC>(message->lParam);
    callback(message->hwnd, WM_TIMER, message->wParam, 0);
    return 0;
  }
  if (message->hwnd == nullptr) return 0;
  return callProcedure(*message);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC callback) {
  if (window != nullptr) {
    DWORD owner = 0;
    // The timer goes into the calling thread's queue, so only the window's owner may set it.
    if (!ownerOf(window, owner) || owner != GetCurrentThreadId()) return 0;
  } else {
    std::lock_guard<std::mutex> guard(tables().lock);
    // The given id is ignored without a window.
    id = ++tables().nextTimerId;
  }
  ThreadQueue& queue = *self().queue;
  std::lock_guard<std::mutex> guard(queue.lock);
  // Zero becomes 1 ms; a zero interval would be due at every look and pumpPending would never
  // finish.
  const auto interval = std::chrono::milliseconds(elapseMs == 0 ? 1 : elapseMs);
  for (Timer& timer : queue.timers) {
    // Setting an existing timer again restarts it with the new interval and callback instead of
    // adding another.
    if (timer.window == window && timer.id == id) {
      timer.interval = interval;
      timer.due = Clock::now() + interval;
      timer.callback = callback;
      return window != nullptr ? 1 : id;
    }
  }
  queue.timers.push_back(Timer{window, id, interval, Clock::now() + interval, callback, false});
  queue.changed.notify_all();
  // Window timers return 1 because their id may be 0, which would read as failure.
  return window != nullptr ? 1 : id;
}

// Searches only the calling thread's timers. A callback may end its own timer, since no lock is
// held while it runs.
BOOL KillTimer(HWND window, UINT_PTR id) {
  ThreadQueue& queue = *self().queue;
  std::lock_guard<std::mutex> guard(queue.lock);
  for (auto it = queue.timers.begin(); it != queue.timers.end(); ++it) {
    if (it->window == window && it->id == id) {
      queue.timers.erase(it);
      return 1;
    }
  }
  return 0;
}

namespace com {

void MessageQueue::pumpPending() {
  MSG message{};
  bool sawQuit = false;
  INT quitCode = 0;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      sawQuit = true;
      quitCode = static_cast<INT>(message.wParam);
      break;
    }
    DispatchMessage(&message);
  }
  // Taking WM_QUIT cleared the flag; setting it again lets an enclosing GetMessage loop end with
  // the same code.
  if (sawQuit) PostQuitMessage(quitCode);
}

void MessageQueue::installPumpHook() { PAL::KernelMutex::setPumpHook(&pumpHook); }

// Applies to the calling thread's queue, so call it on the thread whose loop is to be woken.
void MessageQueue::setWakeHook(std::function<void()> hook) {
  ThreadQueue& queue = *self().queue;
  std::lock_guard<std::mutex> guard(queue.lock);
  queue.wakeHook = std::move(hook);
}

bool waitWithMessageLoop(WaitableEvent& event, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  ThreadQueue& queue = *self().queue;
  // Setting the event wakes this thread as a message would; `eventSet` (guarded by the
  // queue's lock) keeps a set that comes between the check and the wait from being missed.
  bool eventSet = false;
  // Declared after `eventSet`, which it captures by reference, so that it is destroyed first.
  const WaitableEvent::Waker waker(event, [&queue, &eventSet] {
    std::lock_guard<std::mutex> guard(queue.lock);
    eventSet = true;
    queue.changed.notify_all();
  });
  for (;;) {
    if (event.tryWait()) return true;
    MessageQueue::pumpPending();
    // With a timeout of 0 the messages are still pumped once; the last try catches an event set
    // during that pumping.
    if (timeout.count() >= 0 && Clock::now() >= deadline) return event.tryWait();
    std::unique_lock<std::mutex> guard(queue.lock);
    // Timers are not part of this check, so the wait is kept to 2 ms and the next round pumps
    // those that came due.
    if (!eventSet && queue.posted.empty() && queue.sent.empty())
      queue.changed.wait_for(guard, std::chrono::milliseconds(2));
    eventSet = false;
  }
}

}  // namespace com
