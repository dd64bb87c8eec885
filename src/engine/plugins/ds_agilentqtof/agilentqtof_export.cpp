// The export and static factory of the MassHunter plug-in (format 13, "Agilent MassHunter").
// The export creates the maker's data-access component once as a probe, so that a missing
// component makes the format unsupported at once.

#include <new>

#include "agilentqtof_intf.h"
#include "ds/datasource_intf_factory.h"
#include "ds/utils.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"

namespace raxoeng {
namespace {

const wchar_t* const kDisplayName = L"Agilent MassHunter";

class MassHunterFactory : public DataSourceIntfFactory {
public:
    DataSourceIntf* createIntf() const override { return new (std::nothrow) MassHunterIntf(); }
};

MassHunterFactory factory;

HRESULT probeComponent() {
    com::ComPtr<masshunter::IDataReader> reader;
    return CoCreateInstance(masshunter::kClsidDataAccess, nullptr, CLSCTX_INPROC_SERVER, masshunter::kIidDataReader,
                            reader.putVoid());
}

}  // namespace

DataSourceIntfFactory* ds_agilentqtof_get_intf_factory(unsigned version, const EventSocketPtr& events) {
    if (version != kInterfaceVersion) {
        sendLogEvent(events, PAL::LogEvent::kError, PAL::Message(0xCC020000).arg(kDisplayName));
        return nullptr;
    }
    const HRESULT hr = probeComponent();
    if (SUCCEEDED(hr)) return &factory;
    sendLogEvent(events, PAL::LogEvent::kWarning,
                 PAL::Message(0xCC020001).arg(kDisplayName).arg(static_cast<unsigned int>(hr), 0, 16, true));
    return nullptr;
}

}  // namespace raxoeng
