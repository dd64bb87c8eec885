/*
 * Builds trace objects from engine spectrum points and answers their COM queries. The points are
 * copied into the inherited value holder, which then serves the reads.
 */
#include "xy_trace.h"

namespace raxoapi {

XYTrace::XYTrace() : ApiObject(CLSID_XYTrace, {IID_IXYTrace}) {}

void* XYTrace::findInterface(REFIID iid) {
  if (iid == IID_IXYTrace || iid == IID_IDispatch) return static_cast<IXYTrace*>(this);
  return findFrameInterface(iid, false);
}

HRESULT XYTrace::GetXY(LONG lIndex, VARIANT* pXVal, VARIANT* pYVal) { return readPoint(lIndex, pXVal, pYVal); }

void XYTrace::setPoints(const std::vector<raxoeng::SpectrumPoint>& points, int32_t xUnits, int32_t yUnits) {
  // init must come first: it makes the array that set writes to and resets the ranges that set
  // widens.
  m_values.init(points.size(), xUnits, yUnits);
  for (size_t i = 0; i < points.size(); ++i) m_values.set(i, points[i].mz, points[i].intensity);
}

com::ComPtr<IXYTrace> XYTrace::fitTrace(const std::vector<raxoeng::SpectrumPoint>& points) {
  XYTrace* created = nullptr;
  const HRESULT hr = com::createObject(&created);
  if (FAILED(hr)) _com_issue_error(hr);
  // The smart pointer takes over the new object before setPoints, which can raise, so that a
  // failure there still releases it.
  auto object = com::ComPtr<IXYTrace>::attach(created);
  created->setPoints(points, raxoUnitsMZRatio, raxoUnitsIntensity);
  return object;
}

}  // namespace raxoapi
