/*
 * Decides whether a plug-in's export hands out its factory, checking the interface version first
 * so that the component is not probed on a mismatch.
 */
#include "component_export.h"

#include "ds/utils.h"

namespace raxoeng {
namespace component {

DataSourceIntfFactory* componentFactory(unsigned version, const EventSocketPtr& events, const wchar_t* displayName,
                                        HRESULT (*probe)(), DataSourceIntfFactory& factory) {
    if (version != kInterfaceVersion) {
        sendLogEvent(events, PAL::LogEvent::kError, PAL::Message(0xCC020000).arg(displayName));
        return nullptr;
    }
    const HRESULT hr = probe();
    // Any success code counts, S_FALSE included. The result points to the caller's own object,
    // which must outlive its use.
    if (SUCCEEDED(hr)) return &factory;
    sendLogEvent(events, PAL::LogEvent::kWarning,
                 PAL::Message(0xCC020001).arg(displayName).arg(static_cast<unsigned int>(hr), 0, 16, true));
    return nullptr;
}

}  // namespace component
}  // namespace raxoeng
