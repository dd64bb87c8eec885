/*
 * Builds one server module at load time, registers a creation function for each of the two stream
 * classes under its CLSID, and passes the module to the COM export macro.
 */
#include "streamkit_module.h"

#include "file_stream.h"
#include "streamkitapi_idl.h"
#include "strvec_stream.h"

#include <memory>

namespace streamkit {

namespace {

com::ServerModule* makeModule() {
  auto* m = new com::ServerModule(streamkitapiTypeLib(), L"Halvorn Stream Objects API", L"streamkit.dll",
                                  reinterpret_cast<const void*>(&makeModule));
  m->addClass(CLSID_FileIOStream, &com::createInstance<FileIOStream>);
  m->addClass(CLSID_StringVectorIOStream, &com::createInstance<StringVectorIOStream>);
  return m;
}

// Built while the library loads and destroyed when it unloads.
struct ModuleObjects {
  // Declared before `server`, so it is constructed first and destroyed last.
  com::ErrorSource errors{L"streamkit_msg", L"{1E5FB932-6030-4EBA-B57E-189FBCD2F804}", L"1.0"};
  std::unique_ptr<com::ServerModule> server{makeModule()};
};

ModuleObjects g_module;

}  // namespace

// Usable only after g_module is constructed; static initializers in other source files have no
// guaranteed order relative to it.
com::ServerModule& module() { return *g_module.server; }
const com::ErrorSource& errorSource() { return g_module.errors; }

}  // namespace streamkit

COM_SERVER_EXPORTS(streamkit::module())
