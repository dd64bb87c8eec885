#pragma once
// FakeStrovel: the fake engine's top object: its processing options (the script's values and
// ranges) and peak picking, which completes at once: the script's log events go to the log
// monitor, a finished progress event to the progress monitor, and the result is a collection
// with the script's statuses and peaks. CreatePeakLists writes the number of scans it was
// given into the call log.

#include "fake_object.h"
#include "platform/com/com_ptr.h"

namespace fake_engine {

class FakeStrovel final : public FakeObject, public IStrovel {
 public:
  static constexpr const char* kClassName = "Strovel";

  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IStrovel, raxoapiTypeLib)
  HRESULT finalConstruct() override;
  void* findInterface(REFIID iid) override {
    return iid == IID_IStrovel || iid == IID_IDispatch ? static_cast<IStrovel*>(this) : nullptr;
  }

  FAKE_NOT_USED(CreateSpectrum(IScanCollection*, ISpectrum**))
  HRESULT CreatePeakLists(IScanCollection* iScanColln, IPeakListCollection** pRV) override;
  HRESULT get_ProcessingOptions(IProcessingOptions** pVal) override;
  HRESULT put_ProcessingOptions(IProcessingOptions* newVal) override;
  FAKE_NOT_USED(CreateTIC(IScanCollection*, raxoUnits_e, ITIC**))
  HRESULT get_LogMonitor(IMonitor** pVal) override { return getMonitor("get_LogMonitor", logMonitor_, pVal); }
  HRESULT put_LogMonitor(IMonitor* newVal) override { return putMonitor("put_LogMonitor", logMonitor_, newVal); }
  HRESULT get_ProgressMonitor(IMonitor** pVal) override {
    return getMonitor("get_ProgressMonitor", progressMonitor_, pVal);
  }
  HRESULT put_ProgressMonitor(IMonitor* newVal) override {
    return putMonitor("put_ProgressMonitor", progressMonitor_, newVal);
  }
  FAKE_NOT_USED(get_Version(VARIANT*))

 private:
  HRESULT getMonitor(const char* name, const com::ComPtr<IMonitor>& monitor, IMonitor** pVal);
  HRESULT putMonitor(const char* name, com::ComPtr<IMonitor>& monitor, IMonitor* newVal);
  void sendEvents();

  com::ComPtr<IProcessingOptions> options_;
  com::ComPtr<IMonitor> logMonitor_;
  com::ComPtr<IMonitor> progressMonitor_;
};

}  // namespace fake_engine
