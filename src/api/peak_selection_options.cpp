/*
 * Turns each COM property call into one call on the engine's ProcOpts. A getter hands read a
 * lambda that fetches the value, a setter hands change a lambda that stores it, and both pass the
 * same interface id. The object adds no option values of its own: ProcessingOptions::makeView
 * binds it to the owner's options before a client gets it, so that binding must come before any
 * property call.
 */
#include "peak_selection_options.h"

namespace raxoapi {

using raxoeng::ProcOpts;

namespace {
const IID& kItf = IID_IPeakSelectionOptions;
}

PeakSelectionOptions::PeakSelectionOptions() : OptionsView(CLSID_PeakSelectionOptions, {IID_IPeakSelectionOptions}) {}

void* PeakSelectionOptions::findInterface(REFIID iid) {
  // The function returns void*, so the cast to the interface has to happen here: the interface
  // part of the object need not start at the address of the object itself.
  if (iid == IID_IPeakSelectionOptions || iid == IID_IDispatch) return static_cast<IPeakSelectionOptions*>(this);
  return findFrameInterface(iid, false);
}

HRESULT PeakSelectionOptions::get_FilteringThreshold(double* pVal) {
  return read(kItf, pVal, [](const ProcOpts& o) { return o.filteringThreshold(); });
}

HRESULT PeakSelectionOptions::put_FilteringThreshold(double newVal) {
  return change(kItf, [&](ProcOpts& o) { o.setFilteringThreshold(newVal); });
}

HRESULT PeakSelectionOptions::get_FilteringMinSNRatio(double* pVal) {
  return read(kItf, pVal, [](const ProcOpts& o) { return o.filteringMinSNRatio(); });
}

HRESULT PeakSelectionOptions::put_FilteringMinSNRatio(double newVal) {
  return change(kItf, [&](ProcOpts& o) { o.setFilteringMinSNRatio(newVal); });
}

HRESULT PeakSelectionOptions::get_MinPeakWidth(double* pVal) {
  return read(kItf, pVal, [](const ProcOpts& o) { return o.minPeakWidth(); });
}

HRESULT PeakSelectionOptions::get_ExpectedPeakWidth(double* pVal) {
  return read(kItf, pVal, [](const ProcOpts& o) { return o.expectedPeakWidth(); });
}

HRESULT PeakSelectionOptions::get_MaxPeakWidth(double* pVal) {
  return read(kItf, pVal, [](const ProcOpts& o) { return o.maxPeakWidth(); });
}

HRESULT PeakSelectionOptions::get_MaxIterations(LONG* pVal) {
  return read(kItf, pVal, [](const ProcOpts& o) { return static_cast<LONG>(o.maxIterations()); });
}

HRESULT PeakSelectionOptions::put_MaxIterations(LONG newVal) {
  // The signed LONG is converted inside the lambda, so the conversion runs under change and not
  // ahead of it.
  return change(kItf, [&](ProcOpts& o) { o.setMaxIterations(count(newVal)); });
}

HRESULT PeakSelectionOptions::get_RejectWidthOutliers(VARIANT_BOOL* pVal) {
  return read(kItf, pVal, [](const ProcOpts& o) { return flag(o.rejectWidthOutliers()); });
}

HRESULT PeakSelectionOptions::put_RejectWidthOutliers(VARIANT_BOOL newVal) {
  // Any nonzero value counts as true, so a client that passes 1 gets the same result as one that
  // passes VARIANT_TRUE, which is -1.
  return change(kItf, [&](ProcOpts& o) { o.setRejectWidthOutliers(newVal != VARIANT_FALSE); });
}

HRESULT PeakSelectionOptions::get_BaselineCorrection(VARIANT_BOOL* pVal) {
  return read(kItf, pVal, [](const ProcOpts& o) { return flag(o.baselineCorrection()); });
}

HRESULT PeakSelectionOptions::put_BaselineCorrection(VARIANT_BOOL newVal) {
  return change(kItf, [&](ProcOpts& o) { o.setBaselineCorrection(newVal != VARIANT_FALSE); });
}

HRESULT PeakSelectionOptions::SetPeakWidthRange(double fMin, double fExpected, double fMax) {
  // All three widths travel in one engine call. Moving from 1, 2, 3 to 5, 6, 7 one value at a time
  // would pass through a minimum of 5 above a maximum of 3.
  return change(kItf, [&](ProcOpts& o) { o.setPeakWidthRange(fMin, fExpected, fMax); });
}

HRESULT PeakSelectionOptions::get_MinFilteringPeakMZ(double* pVal) {
  return read(kItf, pVal, [](const ProcOpts& o) { return o.minFilteringPeakMZ(); });
}

HRESULT PeakSelectionOptions::get_MaxFilteringPeakMZ(double* pVal) {
  return read(kItf, pVal, [](const ProcOpts& o) { return o.maxFilteringPeakMZ(); });
}

HRESULT PeakSelectionOptions::SetFilteringPeakMZRange(double fMin, double fMax) {
  // Both limits go in together for the same reason as the peak widths.
  return change(kItf, [&](ProcOpts& o) { o.setFilteringPeakMZRange(fMin, fMax); });
}

}  // namespace raxoapi
