/*
 * Exposes the time-domain settings of the engine's processing options as COM properties without
 * keeping a copy of them. Getters pass a small function to read, and setters pass one to change;
 * both come from OptionsView and run that function on the engine's ProcOpts.
 */
#include "time_domain_options.h"

namespace raxoapi {

using raxoeng::ProcOpts;

namespace {
const IID& kItf = IID_ITimeDomainOptions;
}

TimeDomainOptions::TimeDomainOptions() : OptionsView(CLSID_TimeDomainOptions, {IID_ITimeDomainOptions}) {}

void* TimeDomainOptions::findInterface(REFIID iid) {
  // IDispatch is answered through ITimeDomainOptions. The cast must come before the conversion to
  // void*, because with several base classes each interface has its own address in the object.
  if (iid == IID_ITimeDomainOptions || iid == IID_IDispatch) return static_cast<ITimeDomainOptions*>(this);
  return findFrameInterface(iid, false);
}

HRESULT TimeDomainOptions::get_MinPrecursorMass(double* pVal) {
  return read(kItf, pVal, [](const ProcOpts& o) { return o.minPrecursorMass(); });
}

HRESULT TimeDomainOptions::get_MaxPrecursorMass(double* pVal) {
  return read(kItf, pVal, [](const ProcOpts& o) { return o.maxPrecursorMass(); });
}

HRESULT TimeDomainOptions::get_PrecursorGroupingTolerance(double* pVal) {
  return read(kItf, pVal, [](const ProcOpts& o) { return o.precursorGroupingTolerance(); });
}

HRESULT TimeDomainOptions::put_PrecursorGroupingTolerance(double newVal) {
  return change(kItf, [&](ProcOpts& o) { o.setPrecursorGroupingTolerance(newVal); });
}

HRESULT TimeDomainOptions::get_MaxIntermediateScans(LONG* pVal) {
  return read(kItf, pVal, [](const ProcOpts& o) { return static_cast<LONG>(o.maxIntermediateScans()); });
}

HRESULT TimeDomainOptions::put_MaxIntermediateScans(LONG newVal) {
  // count converts the COM value inside the callback, so anything it raises surfaces within
  // change, just as a refusal by the engine setter would.
  return change(kItf, [&](ProcOpts& o) { o.setMaxIntermediateScans(count(newVal)); });
}

HRESULT TimeDomainOptions::get_MinScansInGroup(LONG* pVal) {
  return read(kItf, pVal, [](const ProcOpts& o) { return static_cast<LONG>(o.minScansInGroup()); });
}

HRESULT TimeDomainOptions::put_MinScansInGroup(LONG newVal) {
  return change(kItf, [&](ProcOpts& o) { o.setMinScansInGroup(count(newVal)); });
}

HRESULT TimeDomainOptions::SetPrecursorMassRange(double fMin, double fMax) {
  // Both limits go to the engine in one call. Moving a range of 100 to 200 up to 300 to 400 one
  // value at a time would pass through the reversed range 300 to 200.
  return change(kItf, [&](ProcOpts& o) { o.setPrecursorMassRange(fMin, fMax); });
}

}  // namespace raxoapi
