#pragma once
// DataSourceParams: the COM face of the engine's data-source parameters (scan type, precursor
// m/z and charge, centroided flag), optionally with a ScanType object attached whose value is
// folded into the parameters whenever they are used (effectiveParams). A DataSourceSpec hands
// out a read-only view of its own parameters (attach).

#include "api_object.h"
#include "eng/datasource_params.h"
#include "platform/com/com_ptr.h"
#include "pal/smart_ptr.h"

namespace raxoapi {

class DataSourceParams final : public ApiObject, public IDataSourceParams2, public IPrivate {
 public:
  DataSourceParams();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IDataSourceParams2, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT get_ScanType(raxoScanType_e* pVal) override;
  HRESULT put_ScanType(raxoScanType_e newVal) override;
  HRESULT get_PrecursorMZRatio(double* pVal) override;
  HRESULT put_PrecursorMZRatio(double newVal) override;
  HRESULT get_PrecursorCharge(SHORT* pVal) override;
  HRESULT put_PrecursorCharge(SHORT newVal) override;
  HRESULT get_IsCentroided(VARIANT_BOOL* pVal) override;
  HRESULT put_IsCentroided(VARIANT_BOOL newVal) override;
  HRESULT get_ScanType2(IScanType** ppiST) override;
  HRESULT putref_ScanType2(IScanType* piST) override;
  HRESULT Copy(IDataSourceParams2** ppiDSP) override;
  HRESULT get__Self(void** pVal) override;

  // Shares `params` (not null: AssertFailure "paramsp is NULL") with the given read-only flag.
  void attach(const PAL::SmartPtr<raxoeng::DataSourceParams>& params, bool readOnly);
  // The parameters with the attached scan type object's current value folded in.
  raxoeng::DataSourceParams effectiveParams();

 private:
  // Runs a setter: E_ACCESSDENIED on a read-only object, errors named for IDataSourceParams.
  template <class Body>
  HRESULT runSetter(Body&& body);

  bool m_readOnly = false;
  PAL::SmartPtr<raxoeng::DataSourceParams> m_params;
  com::ComPtr<IScanType> m_scanType;
};

}  // namespace raxoapi
