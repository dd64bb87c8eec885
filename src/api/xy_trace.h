#pragma once
// XYTrace: a snapshot of any series of x/y points with their units (the engine uses it for
// fitted traces). Not creatable: the creating code fills it once (setPoints).

#include "api_object.h"
#include "eng/spectrum.h"
#include "platform/com/com_ptr.h"
#include "xy_values_object.h"

#include <vector>

namespace raxoapi {

class XYTrace final : public ApiObject, public XYValuesObject<IXYTrace, IID_IXYTrace> {
 public:
  XYTrace();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IXYTrace, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT GetXY(LONG lIndex, VARIANT* pXVal, VARIANT* pYVal) override;

  void setPoints(const std::vector<raxoeng::SpectrumPoint>& points, int32_t xUnits, int32_t yUnits);
  // A new object holding `points` in m/z (x, units 7) and intensity (y, units 9), the form of
  // every fitted trace. Failures are raised.
  static com::ComPtr<IXYTrace> fitTrace(const std::vector<raxoeng::SpectrumPoint>& points);

 protected:
  const com::ObjectErrorInfo& xyErrors() const override { return errors(); }
};

}  // namespace raxoapi
