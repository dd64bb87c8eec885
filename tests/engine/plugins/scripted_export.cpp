// One factory export of a scripted test plug-in file. The export's name, the plug-in's
// display name and its behaviour come from compile definitions:
//   SCRIPTED_EXPORT  the export (e.g. ds_kratos_get_intf_factory)
//   SCRIPTED_NAME    the display name (a wide literal)
//   SCRIPTED_MODE    0 serves; 1 the export throws; 2 the export finds no component
//                    (warning event 0xCC020001, null)

#include <stdexcept>

#include "ds/utils.h"
#include "scripted_intf.h"

namespace raxoeng {

DataSourceIntfFactory* SCRIPTED_EXPORT(unsigned version, const EventSocketPtr& events) {
    if (version != kInterfaceVersion) {
        sendLogEvent(events, PAL::LogEvent::kError, PAL::Message(0xCC020000).arg(SCRIPTED_NAME));
        return nullptr;
    }
    if (SCRIPTED_MODE == 1) throw std::runtime_error("export failed");
    if (SCRIPTED_MODE == 2) {
        sendLogEvent(events, PAL::LogEvent::kWarning,
                     PAL::Message(0xCC020001).arg(SCRIPTED_NAME).arg(0x80040154u, 0, 16, true));
        return nullptr;
    }
    return scripted::scriptedFactory();
}

}  // namespace raxoeng
