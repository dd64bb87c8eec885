#pragma once
// RAXOProjectManager: the creatable entry point of projects. Every Open or Create makes a new
// engine project and a new RAXOProject over it; a failure leaves no project behind. The engine
// project acts for the controller product the host named in its process-wide setting
// (host_controller.h).

#include "api_object.h"
#include "eng/project.h"
#include "pal/smart_ptr.h"

#include <functional>

namespace raxoapi {

class RAXOProjectManager final : public ApiObject, public IRAXOProjectManager {
 public:
  RAXOProjectManager();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IRAXOProjectManager, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT Open(BSTR sPath, LONG lFlags, VARIANT viMon, IRAXOProject** ppiPrj) override;
  HRESULT Create(BSTR sPath, LONG lFlags, IDataSourceCollection* piDSC, VARIANT viMon, IRAXOProject** ppiPrj) override;

 private:
  using Sockets = PAL::SmartPtr<PAL::EventSocket>;
  // Runs `start` (open or create) on a new engine project with the monitor's sockets and
  // hands out a new RAXOProject over it.
  HRESULT makeProject(const VARIANT& viMon, IRAXOProject** ppiPrj,
                      const std::function<void(raxoeng::Project&, const Sockets&, const Sockets&)>& start);
};

}  // namespace raxoapi
