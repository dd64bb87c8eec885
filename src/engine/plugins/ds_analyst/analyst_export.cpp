// The export and static factory of the AB Analyst plug-in (format 1, "AB Analyst").

#include <new>

#include "analyst_intf.h"
#include "ds/datasource_intf_factory.h"
#include "ds/utils.h"

namespace raxoeng {
namespace {

class AnalystFactory : public DataSourceIntfFactory {
public:
    DataSourceIntf* createIntf() const override { return new (std::nothrow) AnalystIntf(); }
};

AnalystFactory factory;

}  // namespace

DataSourceIntfFactory* ds_analyst_get_intf_factory(unsigned version, const EventSocketPtr& events) {
    if (version == kInterfaceVersion) return &factory;
    sendLogEvent(events, PAL::LogEvent::kError, PAL::Message(0xCC020000).arg(L"AB Analyst"));
    return nullptr;
}

}  // namespace raxoeng
