/*
 * Exposes the shared level options through the COM interface for MS level 1. The level is fixed in
 * the constructor, and each property member passes its argument and the interface id to the
 * matching base method, returning that method's HRESULT unchanged.
 */
#include "ms_processing_options.h"

namespace raxoapi {

namespace {
const IID& kItf = IID_IMSProcessingOptions;
}

// The last argument is the MS level; together with the class and interface ids it is all that this
// constructor supplies.
MSProcessingOptions::MSProcessingOptions()
    : LevelOptionsView(CLSID_MSProcessingOptions, {IID_IMSProcessingOptions}, 1) {}

void* MSProcessingOptions::findInterface(REFIID iid) {
  // The cast matters because the result is a void pointer: with several base classes, the
  // interface part can lie at another address than the object itself.
  if (iid == IID_IMSProcessingOptions || iid == IID_IDispatch) return static_cast<IMSProcessingOptions*>(this);
  return findFrameInterface(iid, false);
}

// These forwarders test nothing themselves, so a null pVal or an unsuitable value is left to the
// base method.
HRESULT MSProcessingOptions::get_UncentroidingHalfWidth(double* pVal) { return halfWidth(kItf, pVal); }
HRESULT MSProcessingOptions::put_UncentroidingHalfWidth(double newVal) { return setHalfWidth(kItf, newVal); }
HRESULT MSProcessingOptions::get_UncentroidingPointsPerDa(LONG* pVal) { return uncentroidingPoints(kItf, pVal); }
HRESULT MSProcessingOptions::put_UncentroidingPointsPerDa(LONG newVal) {
  return setUncentroidingPoints(kItf, newVal);
}
HRESULT MSProcessingOptions::get_RegriddingPointsPerDa(LONG* pVal) { return regriddingPoints(kItf, pVal); }
HRESULT MSProcessingOptions::put_RegriddingPointsPerDa(LONG newVal) { return setRegriddingPoints(kItf, newVal); }
HRESULT MSProcessingOptions::get_AggregationMethod(raxoAggregationMethod_e* pVal) { return aggregation(kItf, pVal); }
HRESULT MSProcessingOptions::put_AggregationMethod(raxoAggregationMethod_e newVal) {
  return setAggregation(kItf, newVal);
}
HRESULT MSProcessingOptions::get_MinPeakCount(LONG* pVal) { return minPeakCount(kItf, pVal); }
HRESULT MSProcessingOptions::put_MinPeakCount(LONG newVal) { return setMinPeakCount(kItf, newVal); }
HRESULT MSProcessingOptions::get_MaxPeakCharge(SHORT* pVal) { return maxPeakCharge(kItf, pVal); }
HRESULT MSProcessingOptions::put_MaxPeakCharge(SHORT newVal) { return setMaxPeakCharge(kItf, newVal); }

}  // namespace raxoapi
