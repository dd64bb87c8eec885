// The export and static factory of the Shimadzu Axima plug-in (format 7, "Shimadzu Axima").

#include <new>

#include "ds/datasource_intf_factory.h"
#include "ds/utils.h"
#include "kratos_intf.h"

namespace raxoeng {
namespace {

class AximaFactory : public DataSourceIntfFactory {
public:
    DataSourceIntf* createIntf() const override { return new (std::nothrow) AximaIntf(); }
};

AximaFactory factory;

}  // namespace

DataSourceIntfFactory* ds_kratos_get_intf_factory(unsigned version, const EventSocketPtr& events) {
    if (version == kInterfaceVersion) return &factory;
    sendLogEvent(events, PAL::LogEvent::kError, PAL::Message(0xCC020000).arg(L"Shimadzu Axima"));
    return nullptr;
}

}  // namespace raxoeng
