#pragma once
// TimeDomainOptions: the live view of the time-domain block of a ProcessingOptions object's
// engine options, which groups MS/MS scans of one precursor over time. The precursor mass
// range is set by one method, so the engine checks both values together. Made only by
// ProcessingOptions::get_TimeDomain.

#include "options_view.h"

namespace raxoapi {

class TimeDomainOptions final : public OptionsView, public ITimeDomainOptions {
 public:
  TimeDomainOptions();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(ITimeDomainOptions, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT get_MinPrecursorMass(double* pVal) override;
  HRESULT get_MaxPrecursorMass(double* pVal) override;
  HRESULT get_PrecursorGroupingTolerance(double* pVal) override;
  HRESULT put_PrecursorGroupingTolerance(double newVal) override;
  HRESULT get_MaxIntermediateScans(LONG* pVal) override;
  HRESULT put_MaxIntermediateScans(LONG newVal) override;
  HRESULT get_MinScansInGroup(LONG* pVal) override;
  HRESULT put_MinScansInGroup(LONG newVal) override;
  HRESULT SetPrecursorMassRange(double fMin, double fMax) override;
};

}  // namespace raxoapi
