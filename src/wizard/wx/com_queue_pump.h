#pragma once
// Lets the wx event loop of the calling thread (modal loops included) run the thread's COM
// message queue: every message queued for the thread wakes the loop, which then pumps the
// queue, so engine events, progress and texts arrive without polling.

namespace wizard {

class ComQueuePump {
 public:
  // Installs the wake hook for the calling (user-interface) thread; wxTheApp must exist.
  static void install();
  static void uninstall();
};

}  // namespace wizard
