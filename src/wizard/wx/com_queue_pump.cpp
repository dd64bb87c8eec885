#include "com_queue_pump.h"

#include <wx/app.h>

#include "platform/com/message_queue.h"

namespace wizard {

void ComQueuePump::install() {
  com::MessageQueue::setWakeHook([] {
    // Queueing an event is safe from any thread; the pump runs on the loop's own thread.
    if (wxTheApp != nullptr) wxTheApp->CallAfter([] { com::MessageQueue::pumpPending(); });
  });
}

void ComQueuePump::uninstall() { com::MessageQueue::setWakeHook(nullptr); }

}  // namespace wizard
