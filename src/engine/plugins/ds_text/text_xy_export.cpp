// The export and static factory of the text XY plug-in (format 0, "Text").

#include <new>

#include "ds/datasource_intf_factory.h"
#include "ds/utils.h"
#include "text_xy_intf.h"

namespace raxoeng {
namespace {

class TextXyFactory : public DataSourceIntfFactory {
public:
    DataSourceIntf* createIntf() const override { return new (std::nothrow) TextXyIntf(); }
};

TextXyFactory factory;

}  // namespace

DataSourceIntfFactory* ds_text_get_intf_factory(unsigned version, const EventSocketPtr& events) {
    if (version == kInterfaceVersion) return &factory;
    sendLogEvent(events, PAL::LogEvent::kError, PAL::Message(0xCC020000).arg(L"Text"));
    return nullptr;
}

}  // namespace raxoeng
