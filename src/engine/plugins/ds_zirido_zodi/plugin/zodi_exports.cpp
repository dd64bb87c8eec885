// The three factory exports of the Zirido plug-in and their static factories. Each export
// registers its reader before it hands out its factory.
#include <new>

#include "aida/read_creator_registry.h"
#include "ds/datasource_intf_factory.h"
#include "ds/utils.h"
#include "plugin/zodi_baf_data_source_intf.h"
#include "plugin/zodi_xmass_data_source_intf.h"
#include "plugin/zodi_yep_data_source_intf.h"

namespace raxoeng {

namespace {

// The plug-in's name in every event of its exports.
constexpr const wchar_t* kDisplayName = L"Zirido ZODI";

// Like the two factories below, it keeps no state, and each createIntf call makes a new object.
// The nothrow form turns a failed allocation of that object into a null result, which the caller
// has to test for; an exception from the constructor itself would still pass through.
class ZodiYepIntfFactory : public DataSourceIntfFactory {
public:
  DataSourceIntf* createIntf() const override { return new (std::nothrow) ZodiYepDataSourceIntf(); }
};

class ZodiXmassIntfFactory : public DataSourceIntfFactory {
public:
  DataSourceIntf* createIntf() const override { return new (std::nothrow) ZodiXmassDataSourceIntf(); }
};

class ZodiBafIntfFactory : public DataSourceIntfFactory {
public:
  DataSourceIntf* createIntf() const override { return new (std::nothrow) ZodiBafDataSourceIntf(); }
};

// These live as long as the plug-in is loaded, and the exports hand out their plain addresses, so
// a caller must not delete a factory it receives.
ZodiYepIntfFactory yepFactory;
ZodiXmassIntfFactory xmassFactory;
ZodiBafIntfFactory bafFactory;

// The registration arrives as an uncalled function pointer, so that the version test runs first
// and a refused caller registers no reader. Both failures return null and differ only in the event
// sent.
DataSourceIntfFactory* exportFactory(unsigned version, const EventSocketPtr& events, bool (*registerReader)(),
                                     const wchar_t* support, DataSourceIntfFactory* factory)
{
  // Only an exact match passes: a higher version is refused just as a lower one is.
  if (version != kInterfaceVersion) {
    sendLogEvent(events, PAL::LogEvent::kError, PAL::Message(0xCC020000).arg(kDisplayName));
    return nullptr;
  }
  // Runs on every export call, not just the first, and its result alone decides whether the
  // factory is handed out.
  if (registerReader()) return factory;
  sendLogEvent(events, PAL::LogEvent::kError, PAL::Message(0xCC020001).arg(kDisplayName).arg(support));
  return nullptr;
}

}  // namespace

DataSourceIntfFactory* ds_zirido_yep_get_intf_factory(unsigned version, const EventSocketPtr& events)
{
  return exportFactory(version, events, ZDAL::AIDA::TryRegisterYepReader, L"yep support", &yepFactory);
}

DataSourceIntfFactory* ds_zirido_xmass_get_intf_factory(unsigned version, const EventSocketPtr& events)
{
  return exportFactory(version, events, ZDAL::AIDA::TryRegisterXmassReader, L"xmass support", &xmassFactory);
}

DataSourceIntfFactory* ds_zirido_baf_get_intf_factory(unsigned version, const EventSocketPtr& events)
{
  return exportFactory(version, events, ZDAL::AIDA::TryRegisterBafReader, L"baf support", &bafFactory);
}

}  // namespace raxoeng
