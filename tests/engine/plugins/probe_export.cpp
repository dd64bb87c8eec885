// The factory export of the probing test plug-in (probe_intf.h), under the name of the
// Analyst plug-in's export so that the plug-in manager serves it for format 1.

#include "ds/utils.h"
#include "probe_intf.h"

namespace raxoeng {

DataSourceIntfFactory* ds_analyst_get_intf_factory(unsigned version, const EventSocketPtr& events) {
    if (version != kInterfaceVersion) {
        sendLogEvent(events, PAL::LogEvent::kError, PAL::Message(0xCC020000).arg(L"Probe"));
        return nullptr;
    }
    static scripted::ProbeFactory factory;
    return &factory;
}

}  // namespace raxoeng
