#pragma once
// RAXOProject: the COM face of one open engine project (a project file), made only by
// RAXOProjectManager. Member streams are handed out as RAXOProjectIOStream objects; every
// change reaches the file with Save. Close forgets what was not saved; so does the release of
// the last reference. The monitor given to Open or Create reports Save and
// UpdateDataSourceSpecColln.

#include "api_object.h"
#include "eng/project.h"
#include "pal/smart_ptr.h"
#include "platform/com/com_ptr.h"

namespace raxoapi {

class RAXOProject final : public ApiObject, public IRAXOProject {
 public:
  RAXOProject();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IRAXOProject, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT Save() override;
  HRESULT OpenStream(LONG lFlags, raxoProjectStm_e eStmType, VARIANT vlSegNum, IRAXOProjectIOStream** ppiStm) override;
  HRESULT DeleteStream(raxoProjectStm_e eStmType, VARIANT vlSegNum) override;
  HRESULT get_Path(BSTR* pVal) override;
  HRESULT get_DataSourceSpecColln(IDataSourceSpecCollection** pVal) override;
  HRESULT UpdateDataSourceSpecColln(IDataSourceCollection* piDSC) override;
  HRESULT get_ControllerId(raxoProjectCtlrId_e* pVal) override;
  HRESULT AcquireControl() override;
  HRESULT ReleaseControl() override;
  HRESULT Close() override;
  HRESULT get_IsOpen(VARIANT_BOOL* pVal) override;

  // Set once by the manager, after the engine project opened or was created.
  void attach(const PAL::SmartPtr<raxoeng::Project>& project, const com::ComPtr<ICompositeMonitor>& monitor);

 private:
  template <class Body>
  HRESULT run(Body&& body) const {
    return errors().run(IID_IRAXOProject, std::forward<Body>(body));
  }

  PAL::SmartPtr<raxoeng::Project> m_project;
  com::ComPtr<ICompositeMonitor> m_monitor;
};

}  // namespace raxoapi
