// The fake Zirido plug-in file: the three exports of the real one, with the XMASS support
// missing (as when its component is absent) and YEP and BAF served by the scripted object.

#include "ds/utils.h"
#include "scripted_intf.h"

namespace raxoeng {
namespace {

DataSourceIntfFactory* serve(unsigned version, const EventSocketPtr& events, const wchar_t* support, bool available) {
    if (version != kInterfaceVersion) {
        sendLogEvent(events, PAL::LogEvent::kError, PAL::Message(0xCC020000).arg(L"Zirido ZODI"));
        return nullptr;
    }
    if (!available) {
        sendLogEvent(events, PAL::LogEvent::kError, PAL::Message(0xCC020001).arg(L"Zirido ZODI").arg(support));
        return nullptr;
    }
    return scripted::scriptedFactory();
}

}  // namespace

DataSourceIntfFactory* ds_zirido_xmass_get_intf_factory(unsigned version, const EventSocketPtr& events) {
    return serve(version, events, L"xmass support", false);
}

DataSourceIntfFactory* ds_zirido_yep_get_intf_factory(unsigned version, const EventSocketPtr& events) {
    return serve(version, events, L"yep support", true);
}

DataSourceIntfFactory* ds_zirido_baf_get_intf_factory(unsigned version, const EventSocketPtr& events) {
    return serve(version, events, L"baf support", true);
}

}  // namespace raxoeng
