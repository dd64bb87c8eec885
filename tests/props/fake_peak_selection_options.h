/*
 * Serves the peak selection values straight from the shared state. Getters go through `read` or
 * `readFlag`, and setters hand `write` a lambda that stores the value after any check it needs.
 * Values that depend on each other have a getter each but one common setter, so their order can be
 * checked before any of them changes.
 */
#pragma once
// FakePeakSelectionOptions: IPeakSelectionOptions of the fake options object, with the
// engine's limits; the m/z window and the three widths are set only together.

#include "fake_sub_options.h"

namespace propstest {

class FakePeakSelectionOptions final : public FakeSubOptions, public IPeakSelectionOptions {
 public:
  explicit FakePeakSelectionOptions(std::shared_ptr<FakeOptionsState> state)
      : FakeSubOptions(std::move(state), {IID_IPeakSelectionOptions}) {}
  COM_OBJECT_UNKNOWN()
  FAKE_OPTIONS_NO_DISPATCH()

  void* findInterface(REFIID iid) override {
    // IDispatch is answered with the same pointer as the interface itself; other requests go on to
    // findErrorInterface.
    if (iid == IID_IPeakSelectionOptions || iid == IID_IDispatch) return static_cast<IPeakSelectionOptions*>(this);
    return findErrorInterface(iid);
  }

  HRESULT get_FilteringThreshold(double* p) override { return read("FilteringThreshold", p, state().threshold); }
  HRESULT put_FilteringThreshold(double v) override {
    return write("FilteringThreshold", IID_IPeakSelectionOptions, [&] {
      // The value is stored only if this check returns; a throw leaves the old threshold.
      checkRange("FilteringThreshold", v, 0.1, 0.999);
      state().threshold = v;
    }, v);
  }
  HRESULT get_FilteringMinSNRatio(double* p) override { return read("FilteringMinSNRatio", p, state().minSnRatio); }
  HRESULT put_FilteringMinSNRatio(double v) override {
    return write("FilteringMinSNRatio", IID_IPeakSelectionOptions, [&] {
      checkRange("FilteringMinSNRatio", v, 0.1, 1000.0);
      state().minSnRatio = v;
    }, v);
  }
  // The widths are read one by one but have no single setters, since a new minimum alone could end
  // up above the stored maximum.
  HRESULT get_MinPeakWidth(double* p) override { return read("MinPeakWidth", p, state().minPeakWidth); }
  HRESULT get_ExpectedPeakWidth(double* p) override { return read("ExpectedPeakWidth", p, state().expectedPeakWidth); }
  HRESULT get_MaxPeakWidth(double* p) override { return read("MaxPeakWidth", p, state().maxPeakWidth); }
  HRESULT get_MaxIterations(LONG* p) override { return read("MaxIterations", p, state().maxIterations); }
  HRESULT put_MaxIterations(LONG v) override {
    return write("MaxIterations", IID_IPeakSelectionOptions, [&] {
      // Uses checkCount where the other numeric setters here use checkRange, so a refused count
      // can be reported differently from a value out of range.
      checkCount("MaxIterations", long{v}, 1L, 10000L);
      state().maxIterations = v;
    }, v);
  }
  HRESULT get_RejectWidthOutliers(VARIANT_BOOL* p) override {
    return readFlag("RejectWidthOutliers", p, state().rejectWidthOutliers);
  }
  HRESULT put_RejectWidthOutliers(VARIANT_BOOL v) override {
    // There is no range to check: any value except VARIANT_FALSE turns the flag on.
    return write("RejectWidthOutliers", IID_IPeakSelectionOptions,
                 [&] { state().rejectWidthOutliers = v != VARIANT_FALSE; }, v);
  }
  HRESULT get_BaselineCorrection(VARIANT_BOOL* p) override {
    return readFlag("BaselineCorrection", p, state().baselineCorrection);
  }
  HRESULT put_BaselineCorrection(VARIANT_BOOL v) override {
    return write("BaselineCorrection", IID_IPeakSelectionOptions,
                 [&] { state().baselineCorrection = v != VARIANT_FALSE; }, v);
  }
  HRESULT SetPeakWidthRange(double minimum, double expected, double maximum) override;
  HRESULT get_MinFilteringPeakMZ(double* p) override { return read("MinFilteringPeakMZ", p, state().minPeakMz); }
  HRESULT get_MaxFilteringPeakMZ(double* p) override { return read("MaxFilteringPeakMZ", p, state().maxPeakMz); }
  HRESULT SetFilteringPeakMZRange(double minimum, double maximum) override {
    return write("SetFilteringPeakMZRange", IID_IPeakSelectionOptions, [&] {
      // The order is checked before the limits, so 5000 to 0.5 is taken first as a reversed
      // window.
      checkOrder(minimum, maximum);
      // Both bounds are checked under one property name, so an entry for it in the state's ranges
      // covers the two.
      checkRange("FilteringPeakMZ", minimum, 1.0, 1000000.0);
      checkRange("FilteringPeakMZ", maximum, 1.0, 1000000.0);
      state().minPeakMz = minimum;
      state().maxPeakMz = maximum;
    }, minimum, maximum);
  }
};

}  // namespace propstest
