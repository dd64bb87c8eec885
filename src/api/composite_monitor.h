#pragma once
// CompositeMonitor: a log monitor and a progress monitor, the form in which every engine
// method that reports events takes its monitors.

#include "api_object.h"
#include "platform/com/com_ptr.h"

namespace raxoapi {

class CompositeMonitor final : public ApiObject, public ICompositeMonitor {
 public:
  CompositeMonitor();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(ICompositeMonitor, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT get_LogMonitor(IMonitor** pVal) override;
  HRESULT putref_LogMonitor(IMonitor* newVal) override;
  HRESULT get_ProgressMonitor(IMonitor** pVal) override;
  HRESULT putref_ProgressMonitor(IMonitor* newVal) override;
  HRESULT AssignToAll(IMonitor* piMonitor) override;

 private:
  HRESULT get(const com::ComPtr<IMonitor>& held, IMonitor** pVal) const;
  HRESULT put(com::ComPtr<IMonitor>& held, IMonitor* newVal) const;

  com::ComPtr<IMonitor> m_log;
  com::ComPtr<IMonitor> m_progress;
};

}  // namespace raxoapi
