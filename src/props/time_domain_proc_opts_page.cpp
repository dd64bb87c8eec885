/*
 * Moves five values between the dialog's edit controls and the TimeDomain part of the options.
 * load and apply both fetch that part through subOptions, and a failing call throws out of the
 * step for the base class to handle.
 */
#include "time_domain_proc_opts_page.h"

#include "props_module.h"
#include "raxoprops_idl.h"

namespace raxoprops {

TimeDomainProcOptsPage::TimeDomainProcOptsPage()
    : ProcOptsPageBase(CLSID_TimeDomainProcOptsPage, kDialogId, {kStrTimeTitle, kStrTimeHelpFile, kStrTimeDoc}) {
  // An edit control missing from this list would not make the page dirty, and Apply would then
  // return without writing its value.
  markDirtyOn({kMinMass, kMaxMass, kTolerance, kIntermediateScans, kMinScans}, plat::ui::Notification::EditChange);
}

void TimeDomainProcOptsPage::load(IProcessingOptions* options) {
  // td owns the reference; sub only borrows it and is valid as long as td lives.
  const auto td = subOptions(options, &IProcessingOptions::get_TimeDomain);
  ITimeDomainOptions* sub = td.get();
  const REFIID iid = IID_ITimeDomainOptions;
  double number = 0;
  check(sub->get_MinPrecursorMass(&number), sub, iid);
  values().setDouble(kMinMass, number);
  check(sub->get_MaxPrecursorMass(&number), sub, iid);
  values().setDouble(kMaxMass, number);
  check(sub->get_PrecursorGroupingTolerance(&number), sub, iid);
  values().setDouble(kTolerance, number);
  LONG count = 0;
  check(sub->get_MaxIntermediateScans(&count), sub, iid);
  values().setLong(kIntermediateScans, count);
  check(sub->get_MinScansInGroup(&count), sub, iid);
  values().setLong(kMinScans, count);
}

void TimeDomainProcOptsPage::apply(IProcessingOptions* options) {
  const auto td = subOptions(options, &IProcessingOptions::get_TimeDomain);
  ITimeDomainOptions* sub = td.get();
  const REFIID iid = IID_ITimeDomainOptions;
  failAt(kMinMass);
  const double minimum = values().getDouble(kMinMass);
  failAt(kMaxMass);
  const double maximum = values().getDouble(kMaxMass);
  // Both limits are read first and set in one call, so moving from 400-600 to 800-1000 never
  // passes through 800-600. If the pair is refused, the focus goes to the minimum.
  failAt(kMinMass);
  check(sub->SetPrecursorMassRange(minimum, maximum), sub, iid);
  failAt(kTolerance);
  check(sub->put_PrecursorGroupingTolerance(values().getDouble(kTolerance)), sub, iid);
  failAt(kIntermediateScans);
  check(sub->put_MaxIntermediateScans(values().getLong(kIntermediateScans)), sub, iid);
  failAt(kMinScans);
  check(sub->put_MinScansInGroup(values().getLong(kMinScans)), sub, iid);
}

}  // namespace raxoprops
