#pragma once
// XYValues: the x/y points behind a Spectrum, an XYTrace and a TIC, filled once and then read.
// The points live in a two-dimensional SAFEARRAY of doubles (first dimension the points from 0,
// second dimension 2 wide: x at 0, y at 1), kept locked while the holder lives. The ranges are
// kept as the points are stored, so no getter walks the points: after init and one set per
// row they are the exact minima and maxima (all 0 for no points).
//
// Failures are raised as _com_error: an array that cannot be made E_OUTOFMEMORY, a row outside
// 0..count-1 DISP_E_BADINDEX (the array's own result).

#include "platform/com/safearray.h"

#include <cstddef>
#include <cstdint>

namespace raxoapi {

// A new array of `dims` dimensions, locked (E_OUTOFMEMORY or the lock's failure raised), and
// the end of such an array (unlocked and destroyed; nothing for null, which the pointer becomes).
SAFEARRAY* createLockedArray(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds);
void destroyLockedArray(SAFEARRAY*& array);

class XYValues {
 public:
  XYValues() = default;
  XYValues(const XYValues&) = delete;
  XYValues& operator=(const XYValues&) = delete;
  ~XYValues();

  void init(size_t count, int32_t xUnits, int32_t yUnits);
  void set(size_t index, double x, double y);

  LONG count() const;
  int32_t xUnits() const { return m_xUnits; }
  int32_t yUnits() const { return m_yUnits; }
  double xMin() const { return m_xMin; }
  double xMax() const { return m_xMax; }
  double yMin() const { return m_yMin; }
  double yMax() const { return m_yMax; }

  // The point of row `index` as two VT_R8 VARIANTs.
  void point(LONG index, VARIANT& x, VARIANT& y) const;
  // A copy of the whole array into an empty VARIANT, as VT_ARRAY | VT_R8.
  void copyTo(VARIANT& out) const;

 private:

  SAFEARRAY* m_array = nullptr;
  int32_t m_xUnits = 0;
  int32_t m_yUnits = 0;
  double m_xMin = 0.0;
  double m_xMax = 0.0;
  double m_yMin = 0.0;
  double m_yMax = 0.0;
};

}  // namespace raxoapi
