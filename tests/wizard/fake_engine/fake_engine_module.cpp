// The fake engine's server module: the engine's creatable classes that the wizard makes by
// class id, each made only when the script does not fail its creation.

#include "fake_data_source_collection.h"
#include "fake_data_source_params.h"
#include "fake_monitor.h"
#include "fake_object.h"
#include "fake_strovel.h"
#include "scripted_options.h"
#include "platform/com/server_module.h"

namespace fake_engine {

namespace {

// The creator of class T; the script may fail it as "create_<class>".
template <class T>
HRESULT createScripted(IUnknown* outer, REFIID iid, void** object) {
  const HRESULT failure = FakeScript::load().call(std::string("create_") + T::kClassName);
  if (FAILED(failure)) {
    if (object != nullptr) *object = nullptr;
    return failure;
  }
  return com::createInstance<T>(outer, iid, object);
}

}  // namespace

com::ServerModule& fakeEngineModule() {
  static com::ServerModule* module = [] {
    auto* m = new com::ServerModule(raxoapiTypeLib(), L"Halvorn Fake Engine", L"wizard_fake_engine.so",
                                    reinterpret_cast<const void*>(&fakeEngineModule));
    m->addClass(CLSID_Strovel, &createScripted<FakeStrovel>);
    m->addClass(CLSID_DataSourceCollection, &createScripted<FakeDataSourceCollection>);
    m->addClass(CLSID_DataSourceParams, &createScripted<FakeDataSourceParams>);
    m->addClass(CLSID_ProcessingOptions, &createProcessingOptions);
    m->addClass(CLSID_Monitor, &createScripted<FakeMonitor>);
    return m;
  }();
  return *module;
}

FakeObject::FakeObject() : ObjectBase(&fakeEngineModule()), script_(FakeScript::load()) {}

}  // namespace fake_engine

COM_SERVER_EXPORTS(fake_engine::fakeEngineModule())
