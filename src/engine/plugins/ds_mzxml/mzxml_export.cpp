// The export and static factory of the mzXML plug-in (format 10, "mzXML").

#include <new>

#include "ds/datasource_intf_factory.h"
#include "ds/utils.h"
#include "mzxml_intf.h"

namespace raxoeng {
namespace {

class MzXmlFactory : public DataSourceIntfFactory {
public:
    DataSourceIntf* createIntf() const override { return new (std::nothrow) MzXmlIntf(); }
};

MzXmlFactory factory;

}  // namespace

DataSourceIntfFactory* ds_mzxml_get_intf_factory(unsigned version, const EventSocketPtr& events) {
    if (version == kInterfaceVersion) return &factory;
    sendLogEvent(events, PAL::LogEvent::kError, PAL::Message(0xCC020000).arg(L"mzXML"));
    return nullptr;
}

}  // namespace raxoeng
