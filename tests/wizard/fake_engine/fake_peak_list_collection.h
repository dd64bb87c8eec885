#pragma once
// FakePeakListCollection: the result of the fake engine's peak picking: one peak list, and the
// script's statuses read in turn (the last one repeating).

#include "fake_object.h"

namespace fake_engine {

class FakePeakListCollection final : public FakeObject, public IPeakListCollection {
 public:
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IPeakListCollection, raxoapiTypeLib)
  void* findInterface(REFIID iid) override {
    return iid == IID_IPeakListCollection || iid == IID_IDispatch ? static_cast<IPeakListCollection*>(this)
                                                                  : nullptr;
  }

  FAKE_NOT_USED(get__NewEnum(IUnknown**))
  HRESULT get_Item(LONG lIndex, IPeakList** pVal) override;
  HRESULT get_Count(LONG* pVal) override;
  HRESULT get_Status(raxoProcessingStatus_e* pVal) override;
  FAKE_NOT_USED(get_ProcessingOptions(IProcessingOptions**))
  HRESULT GetLastError() override { return call("GetLastError"); }
  HRESULT get_ContextId(LONG* pVal) override { return answer("get_ContextId", 1, pVal); }
  FAKE_NOT_USED(MergeFormattedPeakData(IPeakListFormatOptions*, VARIANT*))
  HRESULT CancelProcessing() override { return call("CancelProcessing"); }

 private:
  std::size_t statusReads_ = 0;
};

}  // namespace fake_engine
