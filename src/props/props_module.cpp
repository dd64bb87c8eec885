/*
 * Keeps the library's one set of shared objects and hands them out through free functions. While
 * g_module is constructed, makeModule creates the class server and registers the pages and the
 * sheet with it; the export macro at the end publishes that server. Pages and sheet reach their
 * texts, error source and desktop through the accessors, and the desktop has no runner until
 * setDesktop is called.
 */
#include "props_module.h"

#include <memory>

#include "ms_proc_opts_page.h"
#include "msms_proc_opts_page.h"
#include "peak_selection_proc_opts_page.h"
#include "proc_opts_sheet.h"
#include "raxoprops_idl.h"
#include "time_domain_proc_opts_page.h"

namespace raxoprops {

namespace {

com::ServerModule* makeModule() {
  auto* m = new com::ServerModule(raxopropsTypeLib(), L"Halvorn RAXO Property Pages", L"raxo_props.DLL",
                                  reinterpret_cast<const void*>(&makeModule));
  // Each CLSID is paired with the function that creates its object. The sheet hands its frame only
  // CLSIDs, so each page in its page map needs an entry here.
  m->addClass(CLSID_MSMSProcOptsPage, &com::createInstance<MSMSProcOptsPage>);
  m->addClass(CLSID_MSProcOptsPage, &com::createInstance<MSProcOptsPage>);
  m->addClass(CLSID_PeakSelectionProcOptsPage, &com::createInstance<PeakSelectionProcOptsPage>);
  m->addClass(CLSID_TimeDomainProcOptsPage, &com::createInstance<TimeDomainProcOptsPage>);
  m->addClass(CLSID_ProcOptsSheet, &com::createInstance<ProcOptsSheet>);
  return m;
}

// Built while the library loads and destroyed when it unloads.
struct ModuleObjects {
  com::ErrorSource errors{L"raxo", L"{F62BDF78-8EEF-4EB1-91BD-CF767C3E581D}", L"1.1"};
  // Pages look up their texts here by id. If an entry is missing, GetPageInfo leaves that field
  // null, and Help fails when it is the help file.
  atlu::StringTable strings{
      {kStrMsTitle, L"MS Processing"},
      {kStrMsHelpFile, L"ParvexStrovel.chm"},
      {kStrMsDoc, L"Your Help String"},
      {kStrMsmsTitle, L"MS/MS Processing"},
      {kStrMsmsHelpFile, L"ParvexStrovel.chm"},
      {kStrMsmsDoc, L"Your Help String"},
      {kStrPeakTitle, L"Peak Picking"},
      {kStrPeakHelpFile, L"ParvexStrovel.chm"},
      {kStrPeakDoc, L"Your Help String"},
      {kStrTimeTitle, L"Time Domain"},
      {kStrTimeHelpFile, L"ParvexStrovel.chm"},
      {kStrTimeDoc, L"Your Help String"},
      {kStrAggregationNone, L"None"},
      {kStrAggregationSum, L"Sum"},
      {kStrAggregationTimeDomain, L"Time Domain"},
      {kStrChargeFromFile, L"If available, take charge from file"},
      {kStrChargeFromParent, L"Try to re-determine charge from parent scan"},
      {kStrChargeDefault, L"Use default charge(s)"},
      {kStrCaption, L"Processing Options"},
      {kStrFragmentChargePrompt,
       L"The maximum charge state for fragment ions exceeds the recommended limit of 2.  Use the precursor charge "
       L"as the maximum instead?"},
      {kStrDefaultChargePrompt,
       L"Some of the values in the default precursor charge range are currently missing and will be added."},
  };
  // makeModule runs while g_module is still being built, so it must not call module(). Members are
  // destroyed in reverse order, so the server goes before the strings and the error source.
  std::unique_ptr<com::ServerModule> server{makeModule()};
  plat::ui::UiPorts ports;
  atlu::PropertyFrameRunner* runner = nullptr;
};

ModuleObjects g_module;

}  // namespace

com::ServerModule& module() { return *g_module.server; }
const com::ErrorSource& errorSource() { return g_module.errors; }
const atlu::StringTable& strings() { return g_module.strings; }

// The ports are assigned into the module's own object, but the runner is kept as a plain pointer:
// the caller still owns it and must keep it alive until it is replaced.
void setDesktop(const plat::ui::UiPorts& ports, atlu::PropertyFrameRunner* runner) {
  g_module.ports = ports;
  g_module.runner = runner;
}
const plat::ui::UiPorts& desktop() { return g_module.ports; }
atlu::PropertyFrameRunner* frameRunner() { return g_module.runner; }

}  // namespace raxoprops

COM_SERVER_EXPORTS(raxoprops::module())
