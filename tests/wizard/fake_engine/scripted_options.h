#pragma once
// FakeProcessingOptions: an options object of the fake engine with its MS and peak-selection
// parts (the same object answers all three interfaces, so changes through the parts change the
// options). Setters check the script's ranges and fail as the engine does: out of range
// 0x8004041B, a minimum above its maximum 0x80040419, an expected width outside the range
// 0x80040811, a negative iteration count E_INVALIDARG, each with an error description that
// callers find through ISupportErrorInfo.

#include <map>
#include <string>

#include "fake_object.h"

namespace fake_engine {

class FakeProcessingOptions final : public FakeObject,
                                    public IProcessingOptions,
                                    public IMSProcessingOptions,
                                    public IPeakSelectionOptions,
                                    public ISupportErrorInfo {
 public:
  static constexpr const char* kClassName = "ProcessingOptions";

  FakeProcessingOptions();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IProcessingOptions, raxoapiTypeLib)
  void* findInterface(REFIID iid) override;
  // The three interfaces report their failures as error information, as the engine's do.
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

  // IProcessingOptions
  HRESULT get_MS(IMSProcessingOptions** ppiMS) override;
  HRESULT get_PeakSelection(IPeakSelectionOptions** ppiPS) override;
  FAKE_NOT_USED(get_MSMS(IMSMSProcessingOptions**))
  FAKE_NOT_USED(FormatAsText(VARIANT*))
  FAKE_NOT_USED(get_TimeDomain(ITimeDomainOptions**))
  FAKE_NOT_USED(LoadFromFile(BSTR))
  FAKE_NOT_USED(SaveToFile(BSTR))

  // IMSProcessingOptions
  HRESULT get_UncentroidingHalfWidth(double* pVal) override { return get("UncentroidingHalfWidth", pVal); }
  HRESULT put_UncentroidingHalfWidth(double v) override { return put("UncentroidingHalfWidth", v, msId()); }
  HRESULT get_UncentroidingPointsPerDa(LONG* pVal) override { return get("UncentroidingPointsPerDa", pVal); }
  HRESULT put_UncentroidingPointsPerDa(LONG v) override { return put("UncentroidingPointsPerDa", v, msId()); }
  HRESULT get_RegriddingPointsPerDa(LONG* pVal) override { return get("RegriddingPointsPerDa", pVal); }
  HRESULT put_RegriddingPointsPerDa(LONG v) override { return put("RegriddingPointsPerDa", v, msId()); }
  HRESULT get_AggregationMethod(raxoAggregationMethod_e* pVal) override { return get("AggregationMethod", pVal); }
  HRESULT put_AggregationMethod(raxoAggregationMethod_e v) override { return put("AggregationMethod", v, msId()); }
  FAKE_NOT_USED(get_MinPeakCount(LONG*))
  FAKE_NOT_USED(put_MinPeakCount(LONG))
  HRESULT get_MaxPeakCharge(SHORT* pVal) override { return get("MaxPeakCharge", pVal); }
  HRESULT put_MaxPeakCharge(SHORT v) override { return put("MaxPeakCharge", v, msId()); }

  // IPeakSelectionOptions
  HRESULT get_FilteringThreshold(double* pVal) override { return get("FilteringThreshold", pVal); }
  HRESULT put_FilteringThreshold(double v) override { return put("FilteringThreshold", v, selectionId()); }
  HRESULT get_FilteringMinSNRatio(double* pVal) override { return get("FilteringMinSNRatio", pVal); }
  HRESULT put_FilteringMinSNRatio(double v) override { return put("FilteringMinSNRatio", v, selectionId()); }
  HRESULT get_MinPeakWidth(double* pVal) override { return get("MinPeakWidth", pVal); }
  HRESULT get_ExpectedPeakWidth(double* pVal) override { return get("ExpectedPeakWidth", pVal); }
  HRESULT get_MaxPeakWidth(double* pVal) override { return get("MaxPeakWidth", pVal); }
  HRESULT get_MaxIterations(LONG* pVal) override { return get("MaxIterations", pVal); }
  HRESULT put_MaxIterations(LONG v) override;
  HRESULT get_RejectWidthOutliers(VARIANT_BOOL* pVal) override { return get("RejectWidthOutliers", pVal); }
  HRESULT put_RejectWidthOutliers(VARIANT_BOOL v) override { return put("RejectWidthOutliers", v, selectionId()); }
  HRESULT get_BaselineCorrection(VARIANT_BOOL* pVal) override { return get("BaselineCorrection", pVal); }
  HRESULT put_BaselineCorrection(VARIANT_BOOL v) override { return put("BaselineCorrection", v, selectionId()); }
  HRESULT SetPeakWidthRange(double fMin, double fExpected, double fMax) override;
  HRESULT get_MinFilteringPeakMZ(double* pVal) override { return get("MinFilteringPeakMZ", pVal); }
  HRESULT get_MaxFilteringPeakMZ(double* pVal) override { return get("MaxFilteringPeakMZ", pVal); }
  HRESULT SetFilteringPeakMZRange(double fMin, double fMax) override;

 private:
  static const IID& msId() { return IID_IMSProcessingOptions; }
  static const IID& selectionId() { return IID_IPeakSelectionOptions; }

  template <class T>
  HRESULT get(const std::string& name, T* value) {
    return answer("get_" + name, values_[name], value);
  }
  // Records the put, checks the value against the range of `name` (when it has one), stores it.
  HRESULT put(const std::string& name, double value, REFIID iid);
  // 0x8004041B with the range's text when `value` lies outside the range `name`, else S_OK.
  HRESULT checkRange(const std::string& name, double value, REFIID iid) const;
  // 0x80040419 when the minimum lies above the maximum.
  static HRESULT checkOrder(double minimum, double maximum, REFIID iid);

  std::map<std::string, double> values_;
};

}  // namespace fake_engine
