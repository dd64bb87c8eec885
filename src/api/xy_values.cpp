/*
 * Stores x/y points in a locked SAFEARRAY and keeps their ranges up to date. init makes the array
 * and seeds the ranges, set fills one row and widens them, and the readers hand out single points
 * or a copy of the whole array.
 */
#include "xy_values.h"

#include "platform/com/com_error.h"

#include <algorithm>
#include <limits>

namespace raxoapi {

namespace {

void raiseIfFailed(HRESULT hr) {
  if (FAILED(hr)) _com_issue_error(hr);
}

}  // namespace

SAFEARRAY* createLockedArray(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) {
  SAFEARRAY* array = SafeArrayCreate(vt, dims, bounds);
  if (array == nullptr) _com_issue_error(E_OUTOFMEMORY);
  const HRESULT hr = SafeArrayLock(array);
  if (FAILED(hr)) {
    // The caller gets no pointer when the lock fails, so the array has to be freed here.
    SafeArrayDestroy(array);
    _com_issue_error(hr);
  }
  return array;
}

void destroyLockedArray(SAFEARRAY*& array) {
  if (array == nullptr) return;
  // SafeArrayDestroy refuses a locked array, so the lock goes first.
  SafeArrayUnlock(array);
  SafeArrayDestroy(array);
  array = nullptr;
}

XYValues::~XYValues() { destroyLockedArray(m_array); }

void XYValues::init(size_t count, int32_t xUnits, int32_t yUnits) {
  destroyLockedArray(m_array);
  m_xUnits = xUnits;
  m_yUnits = yUnits;
  const double largest = std::numeric_limits<double>::max();
  // The ranges start inverted, so the first point replaces both ends. The points (5, 10) and (3,
  // 20) end with x from 3 to 5 and y from 10 to 20.
  m_xMin = m_yMin = count > 0 ? largest : 0.0;
  m_xMax = m_yMax = count > 0 ? -largest : 0.0;
  // SAFEARRAY indices are LONG, so a larger count could not be addressed by set or point.
  if (count > std::numeric_limits<LONG>::max()) _com_issue_error(E_OUTOFMEMORY);
  const SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(count), 0}, {2, 0}};
  m_array = createLockedArray(VT_R8, 2, bounds);
}

void XYValues::set(size_t index, double x, double y) {
  LONG indices[2] = {static_cast<LONG>(index), 0};
  raiseIfFailed(SafeArrayPutElement(m_array, indices, &x));
  indices[1] = 1;
  raiseIfFailed(SafeArrayPutElement(m_array, indices, &y));
  m_xMin = std::min(m_xMin, x);
  m_xMax = std::max(m_xMax, x);
  m_yMin = std::min(m_yMin, y);
  m_yMax = std::max(m_yMax, y);
}

LONG XYValues::count() const {
  if (m_array == nullptr) return 0;
  LONG lower = 0;
  LONG upper = -1;
  SafeArrayGetLBound(m_array, 1, &lower);
  SafeArrayGetUBound(m_array, 1, &upper);
  // An array with no rows has bounds 0 and -1, which gives 0.
  return upper - lower + 1;
}

void XYValues::point(LONG index, VARIANT& x, VARIANT& y) const {
  if (m_array == nullptr) _com_issue_error(DISP_E_BADINDEX);
  LONG indices[2] = {index, 0};
  double xValue = 0.0;
  double yValue = 0.0;
  raiseIfFailed(SafeArrayGetElement(m_array, indices, &xValue));
  indices[1] = 1;
  // Both numbers are read before either VARIANT is written, so a bad index leaves x and y
  // untouched.
  raiseIfFailed(SafeArrayGetElement(m_array, indices, &yValue));
  x.vt = VT_R8;
  x.dblVal = xValue;
  y.vt = VT_R8;
  y.dblVal = yValue;
}

void XYValues::copyTo(VARIANT& out) const {
  SAFEARRAY* copy = nullptr;
  if (m_array == nullptr) {
    // Before init the caller still receives a real two-dimensional array, with 0 rows and 2
    // columns, rather than a null one.
    const SAFEARRAYBOUND bounds[2] = {{0, 0}, {2, 0}};
    copy = SafeArrayCreate(VT_R8, 2, bounds);
    if (copy == nullptr) _com_issue_error(E_OUTOFMEMORY);
  } else {
    raiseIfFailed(SafeArrayCopy(m_array, &copy));
  }
  // The copy now belongs to out, and freeing it is up to the caller. Whatever out held is
  // overwritten without being cleared.
  out.vt = VT_ARRAY | VT_R8;
  out.parray = copy;
}

}  // namespace raxoapi
