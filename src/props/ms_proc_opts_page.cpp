#include "ms_proc_opts_page.h"

#include "props_module.h"
#include "raxoprops_idl.h"

namespace raxoprops {

namespace {

constexpr int kChargeLow = 1;
constexpr int kChargeHigh = 40;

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
  const REFIID iid = IID_IMSProcessingOptions;
  double halfWidth = 0;
  check(sub->get_UncentroidingHalfWidth(&halfWidth), sub, iid);
  values().setDouble(kHalfWidth, halfWidth);
  LONG number = 0;
  check(sub->get_UncentroidingPointsPerDa(&number), sub, iid);
  values().setLong(kUncentroidingPoints, number);
  check(sub->get_RegriddingPointsPerDa(&number), sub, iid);
  values().setLong(kRegriddingPoints, number);

  dialog().enable(kAggregation, true);
  dialog().setSorted(kAggregation, true);
  dialog().clearItems(kAggregation);
  values().addComboItem(kAggregation, kStrAggregationNone, raxoAggregationMethodNone);
  values().addComboItem(kAggregation, kStrAggregationSum, raxoAggregationMethodSum);
  raxoAggregationMethod_e method = raxoAggregationMethodNone;
  check(sub->get_AggregationMethod(&method), sub, iid);
  values().selectComboItem(kAggregation, values().findComboItem(kAggregation, method));

  check(sub->get_MinPeakCount(&number), sub, iid);
  values().setLong(kMinPeakCount, number);
  SHORT charge = 0;
  check(sub->get_MaxPeakCharge(&charge), sub, iid);
  values().setLong(kMaxCharge, charge);
  dialog().attachBuddy(kMaxChargeSpin, kMaxCharge);
  dialog().control(kMaxChargeSpin).position = charge;
  dialog().setRange(kMaxChargeSpin, kChargeLow, kChargeHigh);
}

void MSProcOptsPage::apply(IProcessingOptions* options) {
  const auto ms = subOptions(options, &IProcessingOptions::get_MS);
  IMSProcessingOptions* sub = ms.get();
  const REFIID iid = IID_IMSProcessingOptions;
  failAt(kHalfWidth);
  check(sub->put_UncentroidingHalfWidth(values().getDouble(kHalfWidth)), sub, iid);
  failAt(kUncentroidingPoints);
  check(sub->put_UncentroidingPointsPerDa(values().getLong(kUncentroidingPoints)), sub, iid);
  failAt(kRegriddingPoints);
  check(sub->put_RegriddingPointsPerDa(values().getLong(kRegriddingPoints)), sub, iid);
  failAt(kAggregation);
  const auto method = static_cast<raxoAggregationMethod_e>(values().selectedItemData(kAggregation));
  check(sub->put_AggregationMethod(method), sub, iid);
  failAt(kMinPeakCount);
  check(sub->put_MinPeakCount(values().getLong(kMinPeakCount)), sub, iid);
  failAt(kMaxCharge);
  check(sub->put_MaxPeakCharge(values().getShort(kMaxCharge)), sub, iid);
}

}  // namespace raxoprops
