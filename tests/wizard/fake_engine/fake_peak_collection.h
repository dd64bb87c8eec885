/*
 * Exposes the peaks of the script that this object read when it was made. Reading by index and the
 * count are served and recorded; enumeration and Add answer E_NOTIMPL.
 */
#pragma once
// FakePeakCollection: the script's peaks, one-based.

#include "fake_object.h"

namespace fake_engine {

class FakePeakCollection final : public FakeObject, public IPeakCollection {
 public:
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IPeakCollection, raxoapiTypeLib)
  void* findInterface(REFIID iid) override {
    return iid == IID_IPeakCollection || iid == IID_IDispatch ? static_cast<IPeakCollection*>(this) : nullptr;
  }

  FAKE_NOT_USED(get__NewEnum(IUnknown**))
  HRESULT get_Item(LONG lIndex, IPeak** pVal) override;
  HRESULT get_Count(LONG* pVal) override;
  FAKE_NOT_USED(Add(IPeak*))
};

}  // namespace fake_engine
