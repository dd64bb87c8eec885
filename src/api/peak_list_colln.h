#pragma once
// PeakListCollection: the client's handle on one peak-picking job and on the peak lists it
// produces, or, for a collection a client created, on the lists of a peak-list archive read
// by LoadFromStream (its status then stays -1).
//
// The job is the engine's peak detector held by value; Status is computed at every call.
// The items are made once, on the first access after the job completed (or after a load):
// until then Count is 0 and nothing is kept. CancelProcessing keeps items already made.
//
// Releasing the last reference while the job runs is safe and never waits: the detector
// cancels the job and keeps its state alive until the worker thread has ended on its own, and
// the job's id stays taken until then (raxoeng::PeakDetector).

#include "api_object.h"
#include "eng/peak_detector.h"
#include "eng/peak_list_colln.h"
#include "eng/proc_opts.h"
#include "pal/smart_ptr.h"

#include <vector>

namespace raxoapi {

class BstrPrefault;

class PeakListCollection final : public ApiObject, public IPeakListCollection2 {
 public:
  PeakListCollection();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IPeakListCollection2, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;
  void finalRelease() override;

  HRESULT get__NewEnum(IUnknown** pVal) override;
  HRESULT get_Item(LONG lIndex, IPeakList** pVal) override;
  HRESULT get_Count(LONG* pVal) override;
  HRESULT get_Status(raxoProcessingStatus_e* pVal) override;
  HRESULT get_ProcessingOptions(IProcessingOptions** pVal) override;
  HRESULT GetLastError() override;
  HRESULT get_ContextId(LONG* pVal) override;
  HRESULT MergeFormattedPeakData(IPeakListFormatOptions* iFmtOpts, VARIANT* pRV) override;
  HRESULT CancelProcessing() override;
  HRESULT LoadFromStream(IUnknown* piStm, IDataSourceCollection* piDSC, VARIANT viMon) override;
  HRESULT SaveToStream(IUnknown* piStm, VARIANT viMon) override;
  HRESULT ExportPeakLists(IUnknown* piStm, IPeakListFormatOptions* piFmtOpts, VARIANT viMon) override;

  // Keeps a copy of `options` and starts the job on its worker thread; a second start is
  // AssertFailure "Thread already started".
  void startProcessing(const PAL::SmartPtr<raxoeng::ScanCollection>& scans, const raxoeng::ProcOpts& options,
                       bool retainFitData, const PAL::SmartPtr<PAL::EventSocket>& log,
                       const PAL::SmartPtr<PAL::EventSocket>& progress);
  // Holds lists made elsewhere in this process, as a load does: the status stays -1 and the
  // items are made on the next access.
  void assignLists(const PAL::SmartPtr<raxoeng::PeakListColln>& lists);

 private:
  template <class Body>
  HRESULT run(REFIID iid, Body&& body) const {
    return errors().run(iid, std::forward<Body>(body));
  }
  void fillItems();
  void releaseItems();
  // The engine collection once there is one (E_INVALIDARG otherwise).
  const raxoeng::PeakListColln& filledCollection();
  // A merge passes the prefault of its lines; an export passes null.
  void exportFormatted(IUnknown* stream, IPeakListFormatOptions* options, const VARIANT* viMon, BstrPrefault* merge);
  void reset();

  std::vector<IPeakList*> m_items;
  raxoeng::PeakDetector m_job;
  raxoeng::ProcOpts m_options;
  PAL::SmartPtr<raxoeng::PeakListColln> m_engine;
};

}  // namespace raxoapi
