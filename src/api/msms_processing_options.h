#pragma once
// MSMSProcessingOptions: the live view of the MS/MS block (MS level 2 and above) of a
// ProcessingOptions object's engine options, with the precursor options: the charge-source
// list (a VT_ARRAY | VT_VARIANT of VT_I4, in priority order) and the default-charge set (of
// VT_I2, ascending). Made only by ProcessingOptions::get_MSMS.

#include "level_options_view.h"

namespace raxoapi {

class MSMSProcessingOptions final : public LevelOptionsView, public IMSMSProcessingOptions2 {
 public:
  MSMSProcessingOptions();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IMSMSProcessingOptions2, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT get_UncentroidingHalfWidth(double* pVal) override;
  HRESULT put_UncentroidingHalfWidth(double newVal) override;
  HRESULT get_UncentroidingPointsPerDa(LONG* pVal) override;
  HRESULT put_UncentroidingPointsPerDa(LONG newVal) override;
  HRESULT get_RegriddingPointsPerDa(LONG* pVal) override;
  HRESULT put_RegriddingPointsPerDa(LONG newVal) override;
  HRESULT get_AggregationMethod(raxoAggregationMethod_e* pVal) override;
  HRESULT put_AggregationMethod(raxoAggregationMethod_e newVal) override;
  HRESULT get_PrecursorChargeSources(VARIANT* pVal) override;
  HRESULT put_PrecursorChargeSources(VARIANT newVal) override;
  HRESULT get_PrecursorDefaultCharges(VARIANT* pVal) override;
  HRESULT put_PrecursorDefaultCharges(VARIANT newVal) override;
  HRESULT get_PrecursorMZTolerance(double* pVal) override;
  HRESULT put_PrecursorMZTolerance(double newVal) override;
  HRESULT get_IgnoreSingleChargedPrecursor(VARIANT_BOOL* pVal) override;
  HRESULT put_IgnoreSingleChargedPrecursor(VARIANT_BOOL newVal) override;
  HRESULT get_MinPeakCount(LONG* pVal) override;
  HRESULT put_MinPeakCount(LONG newVal) override;
  HRESULT get_RedeterminePrecursorMZ(VARIANT_BOOL* pVal) override;
  HRESULT put_RedeterminePrecursorMZ(VARIANT_BOOL newVal) override;
  HRESULT get_MaxPeakCharge(SHORT* pVal) override;
  HRESULT put_MaxPeakCharge(SHORT newVal) override;
  HRESULT get_UsePrecursorAsMaxCharge(VARIANT_BOOL* pVal) override;
  HRESULT put_UsePrecursorAsMaxCharge(VARIANT_BOOL newVal) override;

  HRESULT get_PrecursorDefChgRangeComplete(VARIANT_BOOL* pVal) override;
  HRESULT get_MinPrecursorDefaultCharge(SHORT* pVal) override;
  HRESULT get_MaxPrecursorDefaultCharge(SHORT* pVal) override;
  HRESULT SetPrecursorDefaultChargeRange(SHORT sMin, SHORT sMax) override;

 private:
  // An array result: E_POINTER for null, the out VARIANT emptied, then filled by `fill`.
  template <class Fill>
  HRESULT readArray(VARIANT* pVal, Fill&& fill);
};

}  // namespace raxoapi
