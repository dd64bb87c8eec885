#pragma once
// MSProcessingOptions: the live view of the MS block (MS level 1) of a ProcessingOptions
// object's engine options. Made only by ProcessingOptions::get_MS.

#include "level_options_view.h"

namespace raxoapi {

class MSProcessingOptions final : public LevelOptionsView, public IMSProcessingOptions {
 public:
  MSProcessingOptions();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IMSProcessingOptions, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT get_UncentroidingHalfWidth(double* pVal) override;
  HRESULT put_UncentroidingHalfWidth(double newVal) override;
  HRESULT get_UncentroidingPointsPerDa(LONG* pVal) override;
  HRESULT put_UncentroidingPointsPerDa(LONG newVal) override;
  HRESULT get_RegriddingPointsPerDa(LONG* pVal) override;
  HRESULT put_RegriddingPointsPerDa(LONG newVal) override;
  HRESULT get_AggregationMethod(raxoAggregationMethod_e* pVal) override;
  HRESULT put_AggregationMethod(raxoAggregationMethod_e newVal) override;
  HRESULT get_MinPeakCount(LONG* pVal) override;
  HRESULT put_MinPeakCount(LONG newVal) override;
  HRESULT get_MaxPeakCharge(SHORT* pVal) override;
  HRESULT put_MaxPeakCharge(SHORT newVal) override;
};

}  // namespace raxoapi
