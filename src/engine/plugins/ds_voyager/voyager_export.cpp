// The export and static factory of the Voyager plug-in (format 3, "AB Data Explorer"). The
// Data Explorer server is created only when a file other than T2D is opened.

#include <new>

#include "ds/datasource_intf_factory.h"
#include "ds/utils.h"
#include "voyager_intf.h"

namespace raxoeng {
namespace {

class VoyagerFactory : public DataSourceIntfFactory {
public:
    DataSourceIntf* createIntf() const override { return new (std::nothrow) VoyagerIntf(); }
};

VoyagerFactory factory;

}  // namespace

DataSourceIntfFactory* ds_voyager_get_intf_factory(unsigned version, const EventSocketPtr& events) {
    if (version == kInterfaceVersion) return &factory;
    sendLogEvent(events, PAL::LogEvent::kError, PAL::Message(0xCC020000).arg(L"AB Data Explorer"));
    return nullptr;
}

}  // namespace raxoeng
