// The export and static factory of the LCMSsolution plug-in (format 8, "Shimadzu
// LCMS-IT-TOF"). The export creates the maker's component once as a probe, so that a missing
// component makes the format unsupported at once.

#include "component_export.h"
#include "lcmssolution_intf.h"

namespace raxoeng {
namespace {

component::IntfFactory<LcmsSolutionIntf> factory;

HRESULT probeComponent() {
    return component::probeInterface<lcmssolution::LcmsDataSource>(lcmssolution::kClsidLcmsData, CLSCTX_ALL);
}

}  // namespace

DataSourceIntfFactory* ds_lcmssolution_get_intf_factory(unsigned version, const EventSocketPtr& events) {
    return component::componentFactory(version, events, L"Shimadzu LCMS-IT-TOF", &probeComponent, factory);
}

}  // namespace raxoeng
