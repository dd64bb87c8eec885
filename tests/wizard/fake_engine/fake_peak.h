/*
 * Serves one scripted peak whose two values are set by the collection that makes it and then read
 * through recorded getters. The remaining properties answer E_NOTIMPL.
 */
#pragma once
// FakePeak: one peak of the script: its MH+ and area.

#include "fake_object.h"

namespace fake_engine {

class FakePeak final : public FakeObject, public IPeak {
 public:
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IPeak, raxoapiTypeLib)
  void* findInterface(REFIID iid) override {
    return iid == IID_IPeak || iid == IID_IDispatch ? static_cast<IPeak*>(this) : nullptr;
  }

  // Has to run before the peak is handed out; without it both values read 0.
  void setValues(double mhPlus, double area) {
    mhPlus_ = mhPlus;
    area_ = area;
  }

  // These return E_NOTIMPL without going through the call log, so a test sees no line for them.
  FAKE_NOT_USED(get_MZRatio(double*))
  FAKE_NOT_USED(put_MZRatio(double))
  FAKE_NOT_USED(get_Charge(SHORT*))
  FAKE_NOT_USED(put_Charge(SHORT))
  FAKE_NOT_USED(get_Mr(double*))
  HRESULT get_Area(double* pVal) override { return answer("get_Area", area_, pVal); }
  FAKE_NOT_USED(put_Area(double))
  FAKE_NOT_USED(get_Width(double*))
  FAKE_NOT_USED(put_Width(double))
  FAKE_NOT_USED(get_Rho(double*))
  FAKE_NOT_USED(put_Rho(double))
  FAKE_NOT_USED(get_SNRatio(double*))
  FAKE_NOT_USED(put_SNRatio(double))
  FAKE_NOT_USED(get_Rank(LONG*))
  FAKE_NOT_USED(put_Rank(LONG))
  FAKE_NOT_USED(get_Selector(raxoPeakSelector_e*))
  FAKE_NOT_USED(get_Ignore(VARIANT_BOOL*))
  FAKE_NOT_USED(put_Ignore(VARIANT_BOOL))
  HRESULT get_MHPlus(double* pVal) override { return answer("get_MHPlus", mhPlus_, pVal); }

 private:
  double mhPlus_ = 0;
  double area_ = 0;
};

}  // namespace fake_engine
