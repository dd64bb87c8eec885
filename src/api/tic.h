#pragma once
// TIC: a snapshot of a total-ion chromatogram: one x/y point per chromatogram point (x in the
// options' units, y intensity, units 9) and, for each point, the id of the scan it stands for,
// kept in a locked one-dimensional VT_I4 array from 0. Not creatable: the creating code
// computes it once (attach). Options hands out a read-only copy of the options it was made with.

#include "api_object.h"
#include "eng/scan_colln.h"
#include "eng/tic_options.h"
#include "pal/smart_ptr.h"
#include "xy_values_object.h"

namespace raxoapi {

class TIC final : public ApiObject, public XYValuesObject<ITIC2, IID_ITIC> {
 public:
  TIC();
  ~TIC() override;
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(ITIC2, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT GetXYId(LONG lIndex, VARIANT* pXVal, VARIANT* pYVal, VARIANT* pIdVal) override;
  HRESULT get__ScanIdValues(VARIANT* pVal) override;
  HRESULT get_Options(ITICOptions** ppiTO) override;

  // Computes the chromatogram of `scans` with `options` and keeps the options.
  void attach(const PAL::SmartPtr<raxoeng::ScanCollection>& scans, const raxoeng::TicOptions& options);

 protected:
  const com::ObjectErrorInfo& xyErrors() const override { return errors(); }

 private:
  SAFEARRAY* m_ids = nullptr;
  raxoeng::TicOptions m_options;
};

}  // namespace raxoapi
