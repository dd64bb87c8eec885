#pragma once
// The event sockets that an optional monitor argument (viMon) gives the engine: none for a
// missing argument or a null object (then nothing is reported). An object is read by the rule
// of objectArgument; this server does not make monitor objects yet, so every object is
// refused with E_NOINTERFACE (raised as _com_error).

#include "platform/com/variant.h"
#include "pal/event_socket.h"
#include "pal/smart_ptr.h"

namespace raxoapi {

struct MonitorSockets {
  PAL::SmartPtr<PAL::EventSocket> log;
  PAL::SmartPtr<PAL::EventSocket> progress;
};

MonitorSockets monitorSockets(const VARIANT& viMon);

}  // namespace raxoapi
