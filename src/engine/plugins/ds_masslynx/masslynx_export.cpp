// The export and static factory of the MassLynx plug-in (format 2, "Waters MassLynx").
// The export loads the maker's SDK from the folder "mlraw" beside the plug-in's own folder
// before it hands out the factory; without the SDK there is no factory.

#include <new>

#include "ds/datasource_intf_factory.h"
#include "ds/utils.h"
#include "masslynx_intf.h"
#include "masslynx_sdk.h"

namespace raxoeng {
namespace {

const char* const kSource = "raxo_ds_masslynx";
const wchar_t* const kDisplayName = L"Waters MassLynx";

class MassLynxFactory : public DataSourceIntfFactory {
public:
    DataSourceIntf* createIntf() const override { return new (std::nothrow) MassLynxDataSourceIntf(); }
};

MassLynxFactory factory;

// The SDK folder: "mlraw" beside the folder of this plug-in's module.
std::wstring sdkFolder() {
    const PAL::ModuleHandle self =
        PAL::moduleOfAddress(reinterpret_cast<const void*>(&ds_masslynx_get_intf_factory));
    const std::wstring directory = PAL::moduleDirectory(self);
    if (directory.empty()) throw PAL::AssertFailure(L"Couldn't get directory for module", 87, kSource);
    return directory + L"/../mlraw";
}

}  // namespace

DataSourceIntfFactory* ds_masslynx_get_intf_factory(unsigned version, const EventSocketPtr& events) {
    if (version != kInterfaceVersion) {
        sendLogEvent(events, PAL::LogEvent::kError, PAL::Message(0xCC020000).arg(kDisplayName));
        return nullptr;
    }
    try {
        MassLynxSdk::load(sdkFolder(), events);
        return &factory;
    } catch (...) {
        // Every failure of the export ends in "no factory"; a module that failed to load
        // was logged where it happened.
        return nullptr;
    }
}

}  // namespace raxoeng
