#pragma once
// Scan: the COM view of one scan of an opened data source, over the shared engine scan.
// Made by the server only (a ScanCollection makes one per scan).

#include "api_object.h"
#include "eng/scan.h"
#include "pal/smart_ptr.h"

namespace raxoapi {

class Scan final : public ApiObject, public IScan2 {
 public:
  Scan();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IScan2, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT get_Id(LONG* pVal) override;
  HRESULT get_Type(raxoScanType_e* pVal) override;
  HRESULT get_Time(raxoUnits_e eUnits, double* pVal) override;
  HRESULT get_Intensity(double* pVal) override;
  HRESULT get_PrecursorMZRatio(double* pVal) override;
  HRESULT get_PrecursorCharge(SHORT* pVal) override;
  HRESULT get_Label(IScanLabel** pVal) override;
  HRESULT get_PrecursorId(LONG* pVal) override;
  HRESULT get_Type2(IScanType** pVal) override;
  HRESULT get_IsProcessable(VARIANT_BOOL* pVal) override;

  // A new object over `scan` (not null: AssertFailure "scanp is NULL"), as its IScan.
  static HRESULT create(const PAL::SmartPtr<raxoeng::Scan>& scan, IScan** object);

 private:
  template <class Body>
  HRESULT run(Body&& body) const {
    return errors().run(IID_IScan, std::forward<Body>(body));
  }

  PAL::SmartPtr<raxoeng::Scan> m_scan;
};

}  // namespace raxoapi
