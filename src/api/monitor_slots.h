#pragma once
// MonitorSlots: the log and progress monitors of an object that has monitor properties (the
// data-source collection, the processing driver), held in a CompositeMonitor made on the first
// put of either. Get gives null with S_OK before that. Put passes null on (it clears the
// monitor) and returns the HRESULT of the composite's creation or of its put unchanged, so
// each owner reports it as its Part says.

#include "pal/event_socket.h"
#include "pal/smart_ptr.h"
#include "platform/com/com_ptr.h"
#include "raxoapi_idl.h"

namespace raxoapi {

class MonitorSlots {
 public:
  HRESULT get(bool log, IMonitor** pVal) const;
  HRESULT put(bool log, IMonitor* newVal);
  // The event sockets of the current monitors; empty without one. Failures are raised.
  PAL::SmartPtr<PAL::EventSocket> logSocket() const;
  PAL::SmartPtr<PAL::EventSocket> progressSocket() const;
  void reset() { m_monitors.reset(); }

 private:
  com::ComPtr<ICompositeMonitor> m_monitors;
};

}  // namespace raxoapi
