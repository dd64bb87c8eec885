/*
 * Moves the peak-picking settings between the page and the engine's sub-object. load reads each
 * value with its own getter, whereas apply writes the m/z window and the peak widths as groups,
 * because their members depend on one another. Before a value is read or written, apply names the
 * control concerned through failAt. A failure midway leaves the earlier settings already written.
 */
#include "peak_selection_proc_opts_page.h"

#include "props_module.h"
#include "raxoprops_idl.h"

namespace raxoprops {

PeakSelectionProcOptsPage::PeakSelectionProcOptsPage()
    : ProcOptsPageBase(CLSID_PeakSelectionProcOptsPage, kDialogId, {kStrPeakTitle, kStrPeakHelpFile, kStrPeakDoc}) {
  markDirtyOn({kThreshold, kMinSignalToNoise, kMinMz, kMaxMz, kMinWidth, kExpectedWidth, kMaxWidth, kMaxIterations},
              plat::ui::Notification::EditChange);
  markDirtyOn({kRejectOutliers, kBaseline}, plat::ui::Notification::Clicked);
}

void PeakSelectionProcOptsPage::load(IProcessingOptions* options) {
  const auto ps = subOptions(options, &IProcessingOptions::get_PeakSelection);
  IPeakSelectionOptions* sub = ps.get();
  const REFIID iid = IID_IPeakSelectionOptions;
  // Pairs each control with its getter, so that one loop loads all seven decimals. A new decimal
  // setting needs a row here and its own step in apply.
  const std::pair<int, HRESULT (IPeakSelectionOptions::*)(double*)> doubles[] = {
      {kThreshold, &IPeakSelectionOptions::get_FilteringThreshold},
      {kMinSignalToNoise, &IPeakSelectionOptions::get_FilteringMinSNRatio},
      {kMinMz, &IPeakSelectionOptions::get_MinFilteringPeakMZ},
      {kMaxMz, &IPeakSelectionOptions::get_MaxFilteringPeakMZ},
      {kMinWidth, &IPeakSelectionOptions::get_MinPeakWidth},
      {kExpectedWidth, &IPeakSelectionOptions::get_ExpectedPeakWidth},
      {kMaxWidth, &IPeakSelectionOptions::get_MaxPeakWidth},
  };
  for (const auto& entry : doubles) {
    double value = 0;
    check((sub->*entry.second)(&value), sub, iid);
    values().setDouble(entry.first, value);
  }
  VARIANT_BOOL flag = VARIANT_FALSE;
  check(sub->get_RejectWidthOutliers(&flag), sub, iid);
  dialog().setChecked(kRejectOutliers, flag != VARIANT_FALSE);
  LONG iterations = 0;
  check(sub->get_MaxIterations(&iterations), sub, iid);
  values().setLong(kMaxIterations, iterations);
  check(sub->get_BaselineCorrection(&flag), sub, iid);
  dialog().setChecked(kBaseline, flag != VARIANT_FALSE);
}

void PeakSelectionProcOptsPage::apply(IProcessingOptions* options) {
  const auto ps = subOptions(options, &IProcessingOptions::get_PeakSelection);
  IPeakSelectionOptions* sub = ps.get();
  const REFIID iid = IID_IPeakSelectionOptions;
  failAt(kThreshold);
  check(sub->put_FilteringThreshold(values().getDouble(kThreshold)), sub, iid);
  failAt(kMinSignalToNoise);
  check(sub->put_FilteringMinSNRatio(values().getDouble(kMinSignalToNoise)), sub, iid);
  failAt(kMinMz);
  const double lower = values().getDouble(kMinMz);
  failAt(kMaxMz);
  const double upper = values().getDouble(kMaxMz);
  // Both ends go over in one call. Written singly, a move from 100-200 to 300-400 would pass
  // through 300-200. By now the upper edit is the one named, so failAt returns to the lower one to
  // stand for the pair.
  failAt(kMinMz);
  check(sub->SetFilteringPeakMZRange(lower, upper), sub, iid);
  failAt(kMinWidth);
  const double minimum = values().getDouble(kMinWidth);
  failAt(kExpectedWidth);
  const double expected = values().getDouble(kExpectedWidth);
  failAt(kMaxWidth);
  const double maximum = values().getDouble(kMaxWidth);
  // The three widths likewise go over together, and a refusal is put down to the first of them.
  failAt(kMinWidth);
  check(sub->SetPeakWidthRange(minimum, expected, maximum), sub, iid);
  failAt(kRejectOutliers);
  check(sub->put_RejectWidthOutliers(toVariantBool(dialog().isChecked(kRejectOutliers))), sub, iid);
  failAt(kMaxIterations);
  check(sub->put_MaxIterations(values().getLong(kMaxIterations)), sub, iid);
  failAt(kBaseline);
  check(sub->put_BaselineCorrection(toVariantBool(dialog().isChecked(kBaseline))), sub, iid);
}

}  // namespace raxoprops
