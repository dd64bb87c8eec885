#pragma once
// XYValuesObject: the members that ISpectrum, IXYTrace and ITIC share (Count, XUnits, XMin,
// XMax, YUnits, YMin, YMax, _XYValues), answered from the object's XYValues holder, with
// failures named for `kIid`; readPoint serves GetXY (and the TIC's GetXYId). The implementing
// class gives its error context through xyErrors().

#include "platform/com/com_error.h"
#include "platform/com/object_error_info.h"
#include "xy_values.h"

namespace raxoapi {

template <class Interface, const IID& kIid>
class XYValuesObject : public Interface {
 public:
  HRESULT get_Count(LONG* pVal) override { return answer(pVal, m_values.count()); }
  HRESULT get_XUnits(raxoUnits_e* pVal) override {
    return answer(pVal, static_cast<raxoUnits_e>(m_values.xUnits()));
  }
  HRESULT get_XMin(double* pVal) override { return answer(pVal, m_values.xMin()); }
  HRESULT get_XMax(double* pVal) override { return answer(pVal, m_values.xMax()); }
  HRESULT get_YUnits(raxoUnits_e* pVal) override {
    return answer(pVal, static_cast<raxoUnits_e>(m_values.yUnits()));
  }
  HRESULT get_YMin(double* pVal) override { return answer(pVal, m_values.yMin()); }
  HRESULT get_YMax(double* pVal) override { return answer(pVal, m_values.yMax()); }
  HRESULT get__XYValues(VARIANT* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    VariantInit(pVal);
    return xyErrors().run(kIid, [&] {
      m_values.copyTo(*pVal);
      return S_OK;
    });
  }

 protected:
  virtual const com::ObjectErrorInfo& xyErrors() const = 0;

  // Both out pointers required; both emptied, then the point of row `index` (DISP_E_BADINDEX
  // with error information outside the rows).
  HRESULT readPoint(LONG index, VARIANT* x, VARIANT* y) {
    if (x == nullptr || y == nullptr) return E_POINTER;
    VariantInit(x);
    VariantInit(y);
    return xyErrors().run(kIid, [&] {
      m_values.point(index, *x, *y);
      return S_OK;
    });
  }

  XYValues m_values;

 private:
  template <class T>
  static HRESULT answer(T* out, T value) {
    if (out == nullptr) return E_POINTER;
    *out = value;
    return S_OK;
  }
};

}  // namespace raxoapi
