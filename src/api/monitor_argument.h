#pragma once
// The monitors of an engine method: its optional `viMon` argument made into a composite, and
// the event sockets of the composite's log and progress monitors.
//
// monitorArgument: the object of `viMon` by the object-argument rule with missing and null
// allowed (no object: an empty pointer). An object answering ICompositeMonitor is used as it
// is; one answering IMonitor is wrapped in a new CompositeMonitor as both its monitors; any
// other object gives E_NOINTERFACE. Failures are raised as _com_error.
//
// logSocket / progressSocket: empty without a composite or without that monitor; else the
// socket of the monitor, which must be one of this server (E_NOINTERFACE otherwise).

#include "pal/event_socket.h"
#include "pal/smart_ptr.h"
#include "platform/com/com_ptr.h"
#include "raxoapi_idl.h"

namespace raxoapi {

com::ComPtr<ICompositeMonitor> monitorArgument(const VARIANT& viMon);
PAL::SmartPtr<PAL::EventSocket> logSocket(ICompositeMonitor* monitors);
PAL::SmartPtr<PAL::EventSocket> progressSocket(ICompositeMonitor* monitors);

// Both sockets of an optional monitor argument; a null `viMon` gives none.
struct MonitorSockets {
  PAL::SmartPtr<PAL::EventSocket> log;
  PAL::SmartPtr<PAL::EventSocket> progress;
};
MonitorSockets monitorSockets(const VARIANT* viMon);

}  // namespace raxoapi
