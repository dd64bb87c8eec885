// The export and static factory of the Agilent TOF plug-in (format 11, "Agilent wiff"). The
// export creates the maker's component once as a probe, so that a missing component makes
// the format unsupported at once.

#include "agilenttof_intf.h"
#include "component_export.h"

namespace raxoeng {
namespace {

component::IntfFactory<AgilentTofDataSourceIntf> factory;

HRESULT probeComponent() {
    return component::probeInterface<agilenttof::ITofData>(agilenttof::kClsidTofData, CLSCTX_SERVER);
}

}  // namespace

DataSourceIntfFactory* ds_agilenttof_get_intf_factory(unsigned version, const EventSocketPtr& events) {
    return component::componentFactory(version, events, L"Agilent wiff", &probeComponent, factory);
}

}  // namespace raxoeng
