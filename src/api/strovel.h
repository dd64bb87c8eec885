#pragma once
// Strovel: the engine's top object for processing. It holds its own processing options, its
// log and progress monitors and a feature object, and makes from a scan collection a
// spectrum (CreateSpectrum, on the caller's thread), a total-ion chromatogram (CreateTIC,
// CreateTIC2) or peak lists (CreatePeakLists: the job starts on a worker thread and the
// returned PeakListCollection is the only handle on it). CreatePeakLists copies the options,
// the fit-data switch and the monitors' sockets at the call, so later changes to the driver
// never reach a running job, and releasing the driver does not stop it.

#include "api_object.h"
#include "monitor_slots.h"
#include "eng/proc_opts.h"
#include "eng/scan_colln.h"
#include "pal/smart_ptr.h"
#include "platform/com/com_ptr.h"

namespace raxoapi {

class Strovel final : public ApiObject, public IStrovel3 {
 public:
  Strovel();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IStrovel3, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;
  HRESULT finalConstruct() override;
  void finalRelease() override;

  HRESULT CreateSpectrum(IScanCollection* iScanColln, ISpectrum** pRV) override;
  HRESULT CreatePeakLists(IScanCollection* iScanColln, IPeakListCollection** pRV) override;
  HRESULT get_ProcessingOptions(IProcessingOptions** pVal) override;
  HRESULT put_ProcessingOptions(IProcessingOptions* newVal) override;
  HRESULT CreateTIC(IScanCollection* iScanColln, raxoUnits_e eXUnits, ITIC** pRV) override;
  HRESULT get_LogMonitor(IMonitor** pVal) override;
  HRESULT put_LogMonitor(IMonitor* newVal) override;
  HRESULT get_ProgressMonitor(IMonitor** pVal) override;
  HRESULT put_ProgressMonitor(IMonitor* newVal) override;
  HRESULT get_Version(VARIANT* pVal) override;
  HRESULT CreateTIC2(IScanCollection* piScanColln, ITICOptions* piTICOpts, ITIC2** pRV) override;
  HRESULT get_Features(IStrovelFeatures** pVal) override;
  HRESULT putref_Features(IStrovelFeatures* newVal) override;

 private:
  // The flag of the feature object, which must be an engine StrovelFeatures (E_NOINTERFACE).
  bool retainFitData() const;
  // The spectrum of the largest scan group of several scans, with the group's scans.
  PAL::SmartPtr<raxoeng::Spectrum> largestGroupSpectrum(const PAL::SmartPtr<raxoeng::ScanCollection>& scans,
                                                        PAL::SmartPtr<raxoeng::ScanCollection>& groupScans) const;
  // The failure of a call that this method made, with the standard text of its HRESULT.
  HRESULT calleeFailure(REFIID iid, HRESULT hr) const { return errors().setError(iid, hr); }

  raxoeng::ProcOpts m_options;
  MonitorSlots m_monitors;
  com::ComPtr<IStrovelFeatures> m_features;
};

}  // namespace raxoapi
