// The export and static factory of the LCMSsolution plug-in (format 8, "Shimadzu
// LCMS-IT-TOF"). The export creates the maker's component once as a probe, so that a missing
// component makes the format unsupported at once.

#include <new>

#include "ds/datasource_intf_factory.h"
#include "ds/utils.h"
#include "lcmssolution_intf.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"

namespace raxoeng {
namespace {

const wchar_t* const kDisplayName = L"Shimadzu LCMS-IT-TOF";

class LcmsSolutionFactory : public DataSourceIntfFactory {
public:
    DataSourceIntf* createIntf() const override { return new (std::nothrow) LcmsSolutionIntf(); }
};

LcmsSolutionFactory factory;

// Creates the component, asks for its data interface and releases both; an in-process object
// of this COM layer is running once it exists.
HRESULT probeComponent() {
    com::ComPtr<IUnknown> unknown;
    HRESULT hr = CoCreateInstance(lcmssolution::kClsidLcmsData, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.putVoid());
    if (FAILED(hr)) return hr;
    com::ComPtr<lcmssolution::LcmsDataSource>::queryFrom(unknown.get(), &hr);
    return hr;
}

}  // namespace

DataSourceIntfFactory* ds_lcmssolution_get_intf_factory(unsigned version, const EventSocketPtr& events) {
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
