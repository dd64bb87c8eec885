#pragma once
// PeakSelectionOptions: the live view of the peak-selection block of a ProcessingOptions
// object's engine options (filtering, signal-to-noise limit, peak widths, fit iterations,
// baseline correction). Ranges are set by one method each, so the engine checks their values
// together. Made only by ProcessingOptions::get_PeakSelection.

#include "options_view.h"

namespace raxoapi {

class PeakSelectionOptions final : public OptionsView, public IPeakSelectionOptions {
 public:
  PeakSelectionOptions();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IPeakSelectionOptions, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT get_FilteringThreshold(double* pVal) override;
  HRESULT put_FilteringThreshold(double newVal) override;
  HRESULT get_FilteringMinSNRatio(double* pVal) override;
  HRESULT put_FilteringMinSNRatio(double newVal) override;
  HRESULT get_MinPeakWidth(double* pVal) override;
  HRESULT get_ExpectedPeakWidth(double* pVal) override;
  HRESULT get_MaxPeakWidth(double* pVal) override;
  HRESULT get_MaxIterations(LONG* pVal) override;
  HRESULT put_MaxIterations(LONG newVal) override;
  HRESULT get_RejectWidthOutliers(VARIANT_BOOL* pVal) override;
  HRESULT put_RejectWidthOutliers(VARIANT_BOOL newVal) override;
  HRESULT get_BaselineCorrection(VARIANT_BOOL* pVal) override;
  HRESULT put_BaselineCorrection(VARIANT_BOOL newVal) override;
  HRESULT SetPeakWidthRange(double fMin, double fExpected, double fMax) override;
  HRESULT get_MinFilteringPeakMZ(double* pVal) override;
  HRESULT get_MaxFilteringPeakMZ(double* pVal) override;
  HRESULT SetFilteringPeakMZRange(double fMin, double fMax) override;
};

}  // namespace raxoapi
