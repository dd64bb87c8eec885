/*
 * Gives an empty pair of sockets when the argument holds no object, and raises otherwise.
 */
#include "monitor_sockets.h"

#include "object_argument.h"
#include "platform/com/com_error.h"

namespace raxoapi {

MonitorSockets monitorSockets(const VARIANT& viMon) {
  if (objectArgument(viMon, true, true) != nullptr) _com_issue_error(E_NOINTERFACE);
  return MonitorSockets{};
}

}  // namespace raxoapi
