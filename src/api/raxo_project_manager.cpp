/*
 * Opens or creates an engine project and hands it out behind a new COM project object. Open and
 * Create check the out pointer, set it to null, convert their arguments inside the error runner
 * and pass makeProject a callback that starts the engine project. makeProject does the part common
 * to both, from making the objects to binding them.
 */
#include "raxo_project_manager.h"

#include "engine_collection_argument.h"
#include "host_controller.h"
#include "monitor_argument.h"
#include "raxo_project.h"
#include "schema_folder.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"

namespace raxoapi {

namespace {

PAL::FilePath pathArgument(BSTR sPath) { return PAL::FilePath(com::bstrText(sPath), PAL::FilePath::kNameSpacePosix); }

}  // namespace

RAXOProjectManager::RAXOProjectManager() : ApiObject(CLSID_RAXOProjectManager, {IID_IRAXOProjectManager}) {}

void* RAXOProjectManager::findInterface(REFIID iid) {
  if (iid == IID_IRAXOProjectManager || iid == IID_IDispatch) return static_cast<IRAXOProjectManager*>(this);
  return findFrameInterface(iid, true);
}

HRESULT RAXOProjectManager::Open(BSTR sPath, LONG lFlags, VARIANT viMon, IRAXOProject** ppiPrj) {
  if (ppiPrj == nullptr) return E_POINTER;
  *ppiPrj = nullptr;
  return errors().run(IID_IRAXOProjectManager, [&] {
    const PAL::FilePath path = pathArgument(sPath);
    const PAL::FilePath schemas = schemaFolder();
    // The callback captures path and schemas by reference, which holds because makeProject calls
    // it before it returns.
    return makeProject(viMon, ppiPrj, [&](raxoeng::Project& project, const Sockets& log, const Sockets& progress) {
      project.open(path, lFlags, schemas, log, progress);
    });
  });
}

HRESULT RAXOProjectManager::Create(BSTR sPath, LONG lFlags, IDataSourceCollection* piDSC, VARIANT viMon,
                                   IRAXOProject** ppiPrj) {
  if (ppiPrj == nullptr) return E_POINTER;
  *ppiPrj = nullptr;
  return errors().run(IID_IRAXOProjectManager, [&] {
    const PAL::SmartPtr<raxoeng::DataSourceCollection> sources = engineCollectionOf(piDSC);
    const PAL::FilePath path = pathArgument(sPath);
    return makeProject(viMon, ppiPrj, [&](raxoeng::Project& project, const Sockets& log, const Sockets& progress) {
      project.create(path, lFlags, sources, log, progress);
    });
  });
}

HRESULT RAXOProjectManager::makeProject(
    const VARIANT& viMon, IRAXOProject** ppiPrj,
    const std::function<void(raxoeng::Project&, const Sockets&, const Sockets&)>& start) {
  const com::ComPtr<ICompositeMonitor> monitor = monitorArgument(viMon);
  RAXOProject* object = nullptr;
  const HRESULT hr = com::createObject(&object);
  if (FAILED(hr)) _com_issue_error(hr);
  // The reference from createObject moves into held at once, so a throw in a later step releases
  // the new object.
  auto held = com::ComPtr<IRAXOProject>::attach(object);
  PAL::SmartPtr<raxoeng::Project> project(new raxoeng::Project());
  // The controller id is set before start, so it is in place while the project opens or is
  // created.
  project->setClientControllerId(hostControllerId());
  start(*project, logSocket(monitor.get()), progressSocket(monitor.get()));
  // Binding waits until start has succeeded. If start throws, held and project let go of what was
  // made and the caller's pointer keeps the null set by Open or Create.
  object->attach(project, monitor);
  *ppiPrj = held.detach();
  return S_OK;
}

}  // namespace raxoapi
