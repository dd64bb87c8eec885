// The export and static factory of the Xcalibur plug-in (format 4, "Thermo Xcalibur"). The
// export creates the raw-file component once as a probe, so that a missing component makes
// the format unsupported at once.

#include <new>

#include "ds/datasource_intf_factory.h"
#include "ds/utils.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "xcalibur_intf.h"

namespace raxoeng {
namespace {

class XcaliburFactory : public DataSourceIntfFactory {
public:
    DataSourceIntf* createIntf() const override { return new (std::nothrow) XcaliburIntf(); }
};

XcaliburFactory factory;

HRESULT probeComponent() {
    com::ComPtr<IUnknown> unknown;
    HRESULT hr = CoCreateInstance(xrawfile::kClsidRawFile, nullptr, CLSCTX_SERVER, IID_IUnknown, unknown.putVoid());
    if (FAILED(hr)) return hr;
    com::ComPtr<xrawfile::IRawFile2>::queryFrom(unknown.get(), &hr);
    return hr;
}

}  // namespace

DataSourceIntfFactory* ds_xcalibur_get_intf_factory(unsigned version, const EventSocketPtr& events) {
    if (version != kInterfaceVersion) {
        sendLogEvent(events, PAL::LogEvent::kError, PAL::Message(0xCC020000).arg(L"Thermo Xcalibur"));
        return nullptr;
    }
    const HRESULT hr = probeComponent();
    if (SUCCEEDED(hr)) return &factory;
    sendLogEvent(events, PAL::LogEvent::kWarning,
                 PAL::Message(0xCC020001).arg(L"Thermo Xcalibur").arg(static_cast<unsigned int>(hr), 0, 16, true));
    return nullptr;
}

}  // namespace raxoeng
