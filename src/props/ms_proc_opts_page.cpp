/*
 * Moves the settings of the MS page between its controls and the engine's MS sub-object, in both
 * directions. The five settings that the kLevel table names by control id go through loadLevel and
 * applyLevel; the maximum charge is read and written here.
 */
#include "ms_proc_opts_page.h"

#include "props_module.h"
#include "raxoprops_idl.h"

namespace raxoprops {

namespace {

constexpr int kChargeLow = 1;
constexpr int kChargeHigh = 40;
const LevelControls kLevel{MSProcOptsPage::kHalfWidth,   MSProcOptsPage::kUncentroidingPoints,
                           MSProcOptsPage::kRegriddingPoints, MSProcOptsPage::kAggregation,
                           MSProcOptsPage::kMinPeakCount, kStrAggregationSum,
                           raxoAggregationMethodSum};

}  // namespace

MSProcOptsPage::MSProcOptsPage()
    : ProcOptsPageBase(CLSID_MSProcOptsPage, kDialogId, {kStrMsTitle, kStrMsHelpFile, kStrMsDoc}) {
  markDirtyOn({kHalfWidth, kUncentroidingPoints, kRegriddingPoints, kMinPeakCount, kMaxCharge},
              plat::ui::Notification::EditChange);
  markDirtyOn({kAggregation}, plat::ui::Notification::SelectionChange);
}

void MSProcOptsPage::load(IProcessingOptions* options) {
  const auto ms = subOptions(options, &IProcessingOptions::get_MS);
  IMSProcessingOptions* sub = ms.get();
  loadLevel(sub, IID_IMSProcessingOptions, kLevel);
  SHORT charge = 0;
  check(sub->get_MaxPeakCharge(&charge), sub, IID_IMSProcessingOptions);
  // The bounds 1 and 40 go to the spin button; apply passes the typed number on without comparing
  // it with them itself.
  setSpinValue(kMaxCharge, kMaxChargeSpin, charge, kChargeLow, kChargeHigh);
}

void MSProcOptsPage::apply(IProcessingOptions* options) {
  const auto ms = subOptions(options, &IProcessingOptions::get_MS);
  IMSProcessingOptions* sub = ms.get();
  applyLevel(sub, IID_IMSProcessingOptions, kLevel);
  // Comes before getShort, so that an unreadable number and a refusal by the setter both count
  // against this control.
  failAt(kMaxCharge);
  check(sub->put_MaxPeakCharge(values().getShort(kMaxCharge)), sub, IID_IMSProcessingOptions);
}

}  // namespace raxoprops
