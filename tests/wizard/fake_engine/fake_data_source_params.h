#pragma once
// FakeDataSourceParams: open parameters of the fake engine; Open writes them into its call log.

#include <string>

#include "fake_object.h"

namespace fake_engine {

class FakeDataSourceParams final : public FakeObject, public IDataSourceParams {
 public:
  static constexpr const char* kClassName = "DataSourceParams";

  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IDataSourceParams, raxoapiTypeLib)
  void* findInterface(REFIID iid) override {
    return iid == IID_IDataSourceParams || iid == IID_IDispatch ? static_cast<IDataSourceParams*>(this) : nullptr;
  }

  HRESULT get_ScanType(raxoScanType_e* pVal) override;
  HRESULT put_ScanType(raxoScanType_e newVal) override;
  FAKE_NOT_USED(get_PrecursorMZRatio(double*))
  FAKE_NOT_USED(put_PrecursorMZRatio(double))
  FAKE_NOT_USED(get_PrecursorCharge(SHORT*))
  FAKE_NOT_USED(put_PrecursorCharge(SHORT))
  HRESULT get_IsCentroided(VARIANT_BOOL* pVal) override;
  HRESULT put_IsCentroided(VARIANT_BOOL newVal) override;

  // "IsCentroided=<flag>,ScanType=<type>", for the call log.
  std::string describe() const;

 private:
  raxoScanType_e scanType_ = raxoScanTypeUnknown;
  VARIANT_BOOL isCentroided_ = VARIANT_TRUE;
};

}  // namespace fake_engine
