// The export and static factory of the MassHunter plug-in (format 13, "Agilent MassHunter").
// The export creates the maker's data-access component once as a probe, so that a missing
// component makes the format unsupported at once.

#include "agilentqtof_intf.h"
#include "component_export.h"

namespace raxoeng {
namespace {

component::IntfFactory<MassHunterIntf> factory;

// The data-reader interface is asked for in the creation itself.
HRESULT probeComponent() {
    com::ComPtr<masshunter::IDataReader> reader;
    return CoCreateInstance(masshunter::kClsidDataAccess, nullptr, CLSCTX_INPROC_SERVER, masshunter::kIidDataReader,
                            reader.putVoid());
}

}  // namespace

DataSourceIntfFactory* ds_agilentqtof_get_intf_factory(unsigned version, const EventSocketPtr& events) {
    return component::componentFactory(version, events, L"Agilent MassHunter", &probeComponent, factory);
}

}  // namespace raxoeng
