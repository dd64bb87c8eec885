#pragma once
// The factory of a plug-in file and the factory exports.
//
// Every plug-in file exports one factory function per format family, with the signature
// of DataSourceIntfFactoryExport. With version kInterfaceVersion (14) it returns the
// plug-in's static factory; with any other version it returns null after sending, when
// the socket is not empty, one log event of level 1 with message 0xCC020000 naming the
// plug-in. A plug-in reading through a maker's component may also return null (and say
// why in an event) when that component is not available. Null always means "no factory".
//
// The exports are ordinary C++ functions in namespace raxoeng, declared below so that a
// plug-in defines exactly this signature. The engine binds them by their mangled C++
// name (Itanium ABI, as both sides are built by the same compiler); exportSymbolName
// gives the mangled name of an export from its plain name. The factory object is static
// in the plug-in: the engine never deletes it and keeps the pointer for the life of the
// process. Plug-in files are never unloaded.

#include <cstdint>
#include <string>

#include "ds/datasource_intf.h"

namespace raxoeng {

class DataSourceIntfFactory {
public:
    // A new interface object of the plug-in's concrete class (null when memory runs out);
    // the caller owns it and deletes it through its virtual destructor.
    virtual DataSourceIntf* createIntf() const = 0;

protected:
    ~DataSourceIntfFactory() = default;
};

using DataSourceIntfFactoryExport = DataSourceIntfFactory* (*)(unsigned version, const EventSocketPtr& events);

// The mangled symbol of raxoeng::<name>(unsigned int, PAL::SmartPtr<PAL::EventSocket> const&).
inline std::string exportSymbolName(const std::string& name) {
    return "_ZN7raxoeng" + std::to_string(name.size()) + name + "EjRKN3PAL8SmartPtrINS0_11EventSocketEEE";
}

DataSourceIntfFactory* ds_text_get_intf_factory(unsigned version, const EventSocketPtr& events);
DataSourceIntfFactory* ds_analyst_get_intf_factory(unsigned version, const EventSocketPtr& events);
DataSourceIntfFactory* ds_masslynx_get_intf_factory(unsigned version, const EventSocketPtr& events);
DataSourceIntfFactory* ds_voyager_get_intf_factory(unsigned version, const EventSocketPtr& events);
DataSourceIntfFactory* ds_xcalibur_get_intf_factory(unsigned version, const EventSocketPtr& events);
DataSourceIntfFactory* ds_zirido_xmass_get_intf_factory(unsigned version, const EventSocketPtr& events);
DataSourceIntfFactory* ds_zirido_yep_get_intf_factory(unsigned version, const EventSocketPtr& events);
DataSourceIntfFactory* ds_kratos_get_intf_factory(unsigned version, const EventSocketPtr& events);
DataSourceIntfFactory* ds_lcmssolution_get_intf_factory(unsigned version, const EventSocketPtr& events);
DataSourceIntfFactory* ds_mzxml_get_intf_factory(unsigned version, const EventSocketPtr& events);
DataSourceIntfFactory* ds_agilenttof_get_intf_factory(unsigned version, const EventSocketPtr& events);
DataSourceIntfFactory* ds_zirido_baf_get_intf_factory(unsigned version, const EventSocketPtr& events);
DataSourceIntfFactory* ds_agilentqtof_get_intf_factory(unsigned version, const EventSocketPtr& events);

}  // namespace raxoeng
