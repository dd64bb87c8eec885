#pragma once
// LevelOptionsView: an options view bound to one MS level (MS level 1 for the MS block, 2 for
// the MS/MS block), with scan class MS and positive polarity, so the engine returns charges
// positive and its charge setters accept values. It answers the six values that both blocks
// have; the MS and MS/MS objects forward their members to it with their own interface id.
// UncentroidingPointsPerDa, RegriddingPointsPerDa and MinPeakCount refuse a negative value
// with E_INVALIDARG before the engine is asked; MaxPeakCharge leaves every check to the engine.

#include "options_view.h"
#include "ds/types.h"

namespace raxoapi {

class LevelOptionsView : public OptionsView {
 public:
  LevelOptionsView(REFCLSID clsid, std::vector<IID> errorInterfaces, int16_t msLevel);

 protected:
  const raxoeng::ScanType& scanType() const { return m_scanType; }

  HRESULT halfWidth(REFIID iid, double* pVal);
  HRESULT setHalfWidth(REFIID iid, double newVal);
  HRESULT uncentroidingPoints(REFIID iid, LONG* pVal);
  HRESULT setUncentroidingPoints(REFIID iid, LONG newVal);
  HRESULT regriddingPoints(REFIID iid, LONG* pVal);
  HRESULT setRegriddingPoints(REFIID iid, LONG newVal);
  HRESULT aggregation(REFIID iid, raxoAggregationMethod_e* pVal);
  HRESULT setAggregation(REFIID iid, raxoAggregationMethod_e newVal);
  HRESULT minPeakCount(REFIID iid, LONG* pVal);
  HRESULT setMinPeakCount(REFIID iid, LONG newVal);
  HRESULT maxPeakCharge(REFIID iid, SHORT* pVal);
  HRESULT setMaxPeakCharge(REFIID iid, SHORT newVal);

 private:
  raxoeng::ScanType m_scanType;
};

}  // namespace raxoapi
