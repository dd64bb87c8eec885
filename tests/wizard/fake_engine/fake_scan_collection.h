/*
 * Holds scans only as a range of numbers, both ends included. Whoever makes the object sets its
 * range afterwards, and Subset makes another object with the overlap.
 */
#pragma once
// FakeScanCollection: the scans numbered first to last of the fake engine's open data.

#include "fake_object.h"

namespace fake_engine {

class FakeScanCollection final : public FakeObject, public IScanCollection {
 public:
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IScanCollection, raxoapiTypeLib)
  void* findInterface(REFIID iid) override {
    return iid == IID_IScanCollection || iid == IID_IDispatch ? static_cast<IScanCollection*>(this) : nullptr;
  }

  void setRange(LONG first, LONG last) {
    first_ = first;
    last_ = last;
  }
  // 5 to 10 counts 6; a last number below the first is an empty range, not an error.
  LONG count() const { return last_ >= first_ ? last_ - first_ + 1 : 0; }

  FAKE_NOT_USED(get__NewEnum(IUnknown**))
  FAKE_NOT_USED(get_Item(LONG, IScan**))
  HRESULT get_Count(LONG* pVal) override { return answer("get_Count", count(), pVal); }
  FAKE_NOT_USED(get_Scan(LONG, IScan**))
  HRESULT Subset(LONG lMinScanNum, LONG lMaxScanNum, IScanCollection** pRV) override;
  FAKE_NOT_USED(Remove(LONG, LONG, IScanCollection**))

 private:
  // The defaults, 1 to 0, are an empty range until setRange is called.
  LONG first_ = 1;
  LONG last_ = 0;
};

}  // namespace fake_engine
