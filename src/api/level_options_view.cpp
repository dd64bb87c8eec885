/*
 * Reads and writes the engine options of one scan type, which is fixed when the view is built.
 * Each getter hands read() a lambda that picks one value, and each setter hands change() a lambda
 * that stores one. The lambdas add m_scanType themselves, so a derived view chooses its level once
 * and then supplies only its interface id and the caller's value.
 */
#include "level_options_view.h"

#include <utility>

namespace raxoapi {

using raxoeng::ProcOpts;

LevelOptionsView::LevelOptionsView(REFCLSID clsid, std::vector<IID> errorInterfaces, int16_t msLevel)
    : OptionsView(clsid, std::move(errorInterfaces)) {
  // No method changes the scan type afterwards, so each lambda below can rely on it for the life
  // of the view.
  m_scanType.set(raxoScanClassMS, msLevel, raxoIonPolarityPos);
}

HRESULT LevelOptionsView::halfWidth(REFIID iid, double* pVal) {
  return read(iid, pVal, [&](const ProcOpts& o) { return o.uncentroidingHalfWidth(m_scanType); });
}

HRESULT LevelOptionsView::setHalfWidth(REFIID iid, double newVal) {
  // The value goes on as given; neither its sign nor its size is tested at this point.
  return change(iid, [&](ProcOpts& o) { o.setUncentroidingHalfWidth(m_scanType, newVal); });
}

HRESULT LevelOptionsView::uncentroidingPoints(REFIID iid, LONG* pVal) {
  return read(iid, pVal, [&](const ProcOpts& o) { return static_cast<LONG>(o.uncentroidingPointsPerDa(m_scanType)); });
}

HRESULT LevelOptionsView::setUncentroidingPoints(REFIID iid, LONG newVal) {
  // count() is evaluated before the engine setter is entered, so a value it refuses leaves the
  // option unchanged.
  return change(iid, [&](ProcOpts& o) { o.setUncentroidingPointsPerDa(m_scanType, count(newVal)); });
}

HRESULT LevelOptionsView::regriddingPoints(REFIID iid, LONG* pVal) {
  return read(iid, pVal, [&](const ProcOpts& o) { return static_cast<LONG>(o.regriddingPointsPerDa(m_scanType)); });
}

HRESULT LevelOptionsView::setRegriddingPoints(REFIID iid, LONG newVal) {
  return change(iid, [&](ProcOpts& o) { o.setRegriddingPointsPerDa(m_scanType, count(newVal)); });
}

HRESULT LevelOptionsView::aggregation(REFIID iid, raxoAggregationMethod_e* pVal) {
  return read(iid, pVal, [&](const ProcOpts& o) {
    // The value is cast, not mapped, so raxoAggregationMethod_e and the engine must keep the same
    // numbering.
    return static_cast<raxoAggregationMethod_e>(o.aggregationMethod(m_scanType));
  });
}

HRESULT LevelOptionsView::setAggregation(REFIID iid, raxoAggregationMethod_e newVal) {
  return change(iid, [&](ProcOpts& o) { o.setAggregationMethod(m_scanType, newVal); });
}

HRESULT LevelOptionsView::minPeakCount(REFIID iid, LONG* pVal) {
  return read(iid, pVal, [&](const ProcOpts& o) { return static_cast<LONG>(o.minPeakCount(m_scanType)); });
}

HRESULT LevelOptionsView::setMinPeakCount(REFIID iid, LONG newVal) {
  return change(iid, [&](ProcOpts& o) { o.setMinPeakCount(m_scanType, count(newVal)); });
}

HRESULT LevelOptionsView::maxPeakCharge(REFIID iid, SHORT* pVal) {
  return read(iid, pVal, [&](const ProcOpts& o) { return o.maxPeakCharge(m_scanType); });
}

HRESULT LevelOptionsView::setMaxPeakCharge(REFIID iid, SHORT newVal) {
  return change(iid, [&](ProcOpts& o) { o.setMaxPeakCharge(m_scanType, newVal); });
}

}  // namespace raxoapi
