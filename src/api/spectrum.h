#pragma once
// Spectrum: a snapshot of a spectrum prepared by the engine, as m/z (x, units 7) and intensity
// (y, units 9) points, with the scans it was made from and their scan type. Not creatable: the
// creating code binds it once (attach) and it never changes afterwards.

#include "api_object.h"
#include "eng/scan_colln.h"
#include "eng/spectrum.h"
#include "pal/smart_ptr.h"
#include "platform/com/com_ptr.h"
#include "xy_values_object.h"

namespace raxoapi {

class Spectrum final : public ApiObject, public XYValuesObject<ISpectrum2, IID_ISpectrum> {
 public:
  Spectrum();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(ISpectrum2, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT GetXY(LONG lIndex, VARIANT* pXVal, VARIANT* pYVal) override;
  HRESULT get_Scans(IScanCollection2** ppiSC) override;
  HRESULT get_ScanType(raxoScanType_e* pVal) override;
  HRESULT get_ScanType2(IScanType** ppiST) override;

  // Keeps a copy of `scans` (null: AssertFailure "scp is NULL"); the points and scan type of
  // `spectrum`, or no points and an unassigned scan type when it is null.
  void attach(const PAL::SmartPtr<raxoeng::Spectrum>& spectrum, const PAL::SmartPtr<raxoeng::ScanCollection>& scans);
  // A new object bound as attach does, as its ISpectrum2 (one reference). Failures are raised.
  static com::ComPtr<ISpectrum2> create(const PAL::SmartPtr<raxoeng::Spectrum>& spectrum,
                                        const PAL::SmartPtr<raxoeng::ScanCollection>& scans);

 protected:
  const com::ObjectErrorInfo& xyErrors() const override { return errors(); }

 private:
  PAL::SmartPtr<raxoeng::ScanCollection> m_scans;
  raxoeng::ScanType m_scanType;
};

}  // namespace raxoapi
