/*
 * Builds the COM server module while the library loads and makes it reachable for the rest of the
 * engine and for the library's exports. The object map is walked once, in table order, and each
 * row is added to the module with its creator or a null one. The module and the error record sit
 * in one global object, so the references that the two accessors return stay valid from load to
 * unload.
 */
#include "api_module.h"

#include "composite_monitor.h"
#include "datasource_params.h"
#include "ds_colln.h"
#include "ds_spec.h"
#include "ds_spec_colln.h"
#include "monitor.h"
#include "parvex_search_status.h"
#include "parvex_search_status_colln.h"
#include "peak.h"
#include "peak_list_colln.h"
#include "peak_list_format_options.h"
#include "processing_options.h"
#include "raxo_project_manager.h"
#include "raxoapi_idl.h"
#include "scan_type.h"
#include "scan_type_colln.h"
#include "strovel.h"
#include "strovel_features.h"
#include "tic_options.h"

#include <memory>

namespace raxoapi {

namespace {

struct MapEntry {
  // Holds the address of the identifier, not a copy; makeModule reads through it when it adds the
  // class.
  const CLSID* clsid;
  // May be null, and is then passed on as null. DataSourceObj is such a class:
  // DataSourceCollection makes its objects when it opens a source.
  com::ServerModule::Creator creator;
};

// The object map, in its fixed order. A creatable class without a creator here would be
// neither registered nor available; the registration tests require a creator for each.
const MapEntry kObjectMap[] = {
    {&CLSID_DataSourceObj, nullptr},
    {&CLSID_DataSourceHeader, nullptr},
    {&CLSID_DataSourceCollection, &com::createInstance<DataSourceCollection>},
    {&CLSID_CompositeMonitor, &com::createInstance<CompositeMonitor>},
    {&CLSID_Monitor, &com::createInstance<Monitor>},
    {&CLSID_ScanCollection, nullptr},
    {&CLSID_ScanTypeCollection, &com::createInstance<ScanTypeCollection>},
    {&CLSID_Scan, nullptr},
    {&CLSID_ScanLabel, nullptr},
    {&CLSID_DataSourceSpecCollection, &com::createInstance<DataSourceSpecCollection>},
    {&CLSID_DataSourceSpec, &com::createInstance<DataSourceSpec>},
    {&CLSID_DataSourceParams, &com::createInstance<DataSourceParams>},
    {&CLSID_ScanType, &com::createInstance<ScanType>},
    {&CLSID_Strovel, &com::createInstance<Strovel>},
    {&CLSID_StrovelFeatures, &com::createInstance<StrovelFeatures>},
    {&CLSID_TIC, nullptr},
    {&CLSID_TICOptions, &com::createInstance<TICOptions>},
    {&CLSID_PeakListCollection, &com::createInstance<PeakListCollection>},
    {&CLSID_ProcessingOptions, &com::createInstance<ProcessingOptions>},
    {&CLSID_PeakSelectionOptions, nullptr},
    {&CLSID_TimeDomainOptions, nullptr},
    {&CLSID_MSMSProcessingOptions, nullptr},
    {&CLSID_MSProcessingOptions, nullptr},
    {&CLSID_PeakList, nullptr},
    {&CLSID_PeakListFormatOptions, &com::createInstance<PeakListFormatOptions>},
    {&CLSID_PeakCollection, nullptr},
    {&CLSID_Peak, &com::createInstance<Peak>},
    {&CLSID_XYTrace, nullptr},
    {&CLSID_Spectrum, nullptr},
    {&CLSID_RAXOProject, nullptr},
    {&CLSID_RAXOProjectIOStream, nullptr},
    {&CLSID_RAXOProjectManager, &com::createInstance<RAXOProjectManager>},
    {&CLSID_ParvexSearchStatus, &com::createInstance<ParvexSearchStatus>},
    {&CLSID_ParvexSearchStatusCollection, &com::createInstance<ParvexSearchStatusCollection>},
};

// The caller owns the returned module; ModuleObjects puts it straight into its unique_ptr. The
// function passes its own address as the last argument, which is an address inside this library.
com::ServerModule* makeModule() {
  auto* m = new com::ServerModule(raxoapiTypeLib(), L"Halvorn RAXO API", L"raxo_api.DLL",
                                  reinterpret_cast<const void*>(&makeModule));
  for (const MapEntry& entry : kObjectMap) m->addClass(*entry.clsid, entry.creator);
  return m;
}

// Built while the library loads (the record first), destroyed when it unloads.
struct ModuleObjects {
  // Members are built in declaration order and destroyed in reverse, so the record still exists
  // while the server is being destroyed. Keep it above the server.
  com::ErrorSource errors{L"raxo", L"{5FED64A1-38FF-4829-9DF1-57A8CE59B43A}", L"1.2"};
  std::unique_ptr<com::ServerModule> server{makeModule()};
};

// The order of construction across source files is not fixed, so constructors of global objects
// elsewhere must not call module() or errorSource().
ModuleObjects g_module;

}  // namespace

com::ServerModule& module() { return *g_module.server; }
const com::ErrorSource& errorSource() { return g_module.errors; }

}  // namespace raxoapi

COM_SERVER_EXPORTS(raxoapi::module())
