#pragma once
// PeakList: the COM face of one engine peak list. It keeps only the shared reference to the
// engine list and asks it again at every call; every getter that returns an object makes a
// new one. Exports write through the stream adapter with the engine's list export; the text
// formats can also come back as an array of lines. Not creatable: the peak-list collection
// makes one per engine list.

#include "api_object.h"
#include "eng/peak_list.h"
#include "pal/smart_ptr.h"
#include "platform/com/com_ptr.h"

namespace raxoapi {

class PeakList final : public ApiObject, public IPeakList3 {
 public:
  PeakList();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IPeakList3, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT get_Peaks(IPeakCollection** pVal) override;
  HRESULT get_Title(BSTR* pVal) override;
  HRESULT GenerateFormattedPeakData(IPeakListFormatOptions* iFmtOpts, VARIANT* pRV) override;
  HRESULT get_Scans(IScanCollection** pVal) override;
  HRESULT get_Spectrum(ISpectrum** pVal) override;
  HRESULT get_PrecursorMZRatio(double* pVal) override;
  HRESULT get_PrecursorCharge(SHORT* pVal) override;
  HRESULT ExportPeakList(IUnknown* piStm, IPeakListFormatOptions* piFmtOpts, VARIANT viMon) override;
  HRESULT ExportPeakListWithPreCharge(IUnknown* piStm, IPeakListFormatOptions* piFmtOpts, SHORT sPreCharge,
                                      VARIANT viMon) override;
  HRESULT get_PrecursorChargeList(VARIANT* pVal) override;
  HRESULT get_PrecursorChargeCount(LONG* pVal) override;
  HRESULT get_ScanType(raxoScanType_e* pVal) override;
  HRESULT get_ScanType2(IScanType** pVal) override;
  HRESULT CreateSpectrum(VARIANT viMon, ISpectrum2** pVal) override;
  HRESULT get_BaselineFitTrace(IXYTrace** pVal) override;
  HRESULT get_SummedFitTrace(IXYTrace** pVal) override;

  // A new object bound to `list`, as its IPeakList (one reference). Failures are raised.
  static com::ComPtr<IPeakList> create(const PAL::SmartPtr<raxoeng::PeakList>& list);

 private:
  // Writes the list to `stream` for `charge` (32767: all its charges); `textOnly` refuses mzData.
  void exportList(IUnknown* stream, IPeakListFormatOptions* options, int16_t charge, const VARIANT* viMon,
                  bool textOnly) const;
  // The spectrum of the list's scan group with its scans; a null `viMon` is no monitor.
  com::ComPtr<ISpectrum2> spectrum(const VARIANT* viMon) const;
  // A fitted trace of the list's fit data, read by `trace`.
  template <class Trace>
  HRESULT fitTrace(IXYTrace** pVal, Trace&& trace) const;

  PAL::SmartPtr<raxoeng::PeakList> m_list;
};

}  // namespace raxoapi
