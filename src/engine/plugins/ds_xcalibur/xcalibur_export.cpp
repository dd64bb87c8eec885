// The export and static factory of the Xcalibur plug-in (format 4, "Thermo Xcalibur"). The
// export creates the raw-file component once as a probe, so that a missing component makes
// the format unsupported at once.

#include "component_export.h"
#include "xcalibur_intf.h"

namespace raxoeng {
namespace {

component::IntfFactory<XcaliburIntf> factory;

HRESULT probeComponent() {
    return component::probeInterface<xrawfile::IRawFile2>(xrawfile::kClsidRawFile, CLSCTX_SERVER);
}

}  // namespace

DataSourceIntfFactory* ds_xcalibur_get_intf_factory(unsigned version, const EventSocketPtr& events) {
    return component::componentFactory(version, events, L"Thermo Xcalibur", &probeComponent, factory);
}

}  // namespace raxoeng
