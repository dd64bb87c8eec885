/*
 * Builds the library's single module object on first use and exports the server entry points over
 * it. It is never deleted, so objects still alive during static destruction can go on using it.
 */
#include "module.h"

#include "arguments.h"
#include "comtest_idl.h"
#include "counter.h"

com::ServerModule& testModule() {
  static com::ServerModule* module = [] {
    auto* m = new com::ServerModule(comtestTypeLib(), L"Halvorn COM Test", L"comtest_server.so",
                                    reinterpret_cast<const void*>(&testModule));
    m->addClass(CLSID_Counter, &com::createInstance<Counter>);
    m->addClass(CLSID_Arguments, &com::createInstance<Arguments>);
    m->addClass(CLSID_Hidden, nullptr);
    m->addClass(CLSID_Unbuilt, nullptr);  // creatable, but without an implementation
    return m;
  }();
  return *module;
}

COM_SERVER_EXPORTS(testModule())
