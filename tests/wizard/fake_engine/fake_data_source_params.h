/*
 * Holds the scan type and centroid flag that a client sets before passing the object to Open. The
 * setters and getters go through the recording helpers, so a script can fail each by name, and a
 * failed put keeps the old value.
 */
#pragma once
// FakeDataSourceParams: open parameters of the fake engine; Open writes them into its call log.

#include <string>

#include "fake_object.h"

namespace fake_engine {

class FakeDataSourceParams final : public FakeObject, public IDataSourceParams {
 public:
  // The creation call is logged, and can be failed, under this name: create_DataSourceParams.
  static constexpr const char* kClassName = "DataSourceParams";

  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IDataSourceParams, raxoapiTypeLib)
  void* findInterface(REFIID iid) override {
    return iid == IID_IDataSourceParams || iid == IID_IDispatch ? static_cast<IDataSourceParams*>(this) : nullptr;
  }

  HRESULT get_ScanType(raxoScanType_e* pVal) override { return answer("get_ScanType", scanType_, pVal); }
  HRESULT put_ScanType(raxoScanType_e newVal) override { return keep("put_ScanType", newVal, scanType_); }
  FAKE_NOT_USED(get_PrecursorMZRatio(double*))
  FAKE_NOT_USED(put_PrecursorMZRatio(double))
  FAKE_NOT_USED(get_PrecursorCharge(SHORT*))
  FAKE_NOT_USED(put_PrecursorCharge(SHORT))
  HRESULT get_IsCentroided(VARIANT_BOOL* pVal) override { return answer("get_IsCentroided", isCentroided_, pVal); }
  HRESULT put_IsCentroided(VARIANT_BOOL newVal) override { return keep("put_IsCentroided", newVal, isCentroided_); }

  // "IsCentroided=<flag>,ScanType=<type>", for the call log.
  std::string describe() const;

 private:
  raxoScanType_e scanType_ = raxoScanTypeUnknown;
  // VARIANT_TRUE is -1, so an untouched object is described with IsCentroided=-1.
  VARIANT_BOOL isCentroided_ = VARIANT_TRUE;
};

}  // namespace fake_engine
