/*
 * Implements the six options once for both scan levels. Each getter passes the stored value to
 * `read`; each setter passes `write` a lambda that checks the new value and then assigns it. The
 * level is chosen by a member pointer given at construction, so the values stay in the shared
 * state, and another object over the same state sees a change at once.
 */
#pragma once
// FakeLevelOptions<Itf>: the six options MS and MS/MS scans share (half width, points per Da
// of un-centroiding and re-gridding, aggregation, minimum peak count, maximum peak charge), with
// the engine's limits, over one FakeLevel of the state. `Itf` is the sub-object's interface
// (IMSProcessingOptions, or IMSMSProcessingOptions2 whose base holds the six).

#include "fake_sub_options.h"

namespace propstest {

template <class Itf>
class FakeLevelOptions : public FakeSubOptions, public Itf {
 public:
  // `level` is &FakeOptionsState::ms or &FakeOptionsState::msms in the two derived classes;
  // `refused` is the aggregation method that level rejects.
  FakeLevelOptions(std::shared_ptr<FakeOptionsState> state, std::vector<IID> errorInterfaces, REFIID iid,
                   FakeLevel FakeOptionsState::*level, raxoAggregationMethod_e refused)
      : FakeSubOptions(std::move(state), std::move(errorInterfaces)), m_iid(iid), m_level(level), m_refused(refused) {}
  COM_OBJECT_UNKNOWN()
  FAKE_OPTIONS_NO_DISPATCH()

  HRESULT get_UncentroidingHalfWidth(double* p) override {
    return read("UncentroidingHalfWidth", p, level().halfWidth);
  }
  HRESULT put_UncentroidingHalfWidth(double v) override {
    return write("UncentroidingHalfWidth", m_iid, [&] {
      // The check has to come before the assignment: when it throws, the lambda ends and the old
      // value stays.
      checkRange("UncentroidingHalfWidth", v, 0.000001, 20.0);
      level().halfWidth = v;
    }, v);
  }
  HRESULT get_UncentroidingPointsPerDa(LONG* p) override {
    return read("UncentroidingPointsPerDa", p, level().uncentroidingPoints);
  }
  HRESULT put_UncentroidingPointsPerDa(LONG v) override {
    return write("UncentroidingPointsPerDa", m_iid, [&] {
      // long{v} gives the value the same type as the two bounds.
      checkRange("UncentroidingPointsPerDa", long{v}, 1L, 1000L);
      level().uncentroidingPoints = v;
    }, v);
  }
  HRESULT get_RegriddingPointsPerDa(LONG* p) override {
    return read("RegriddingPointsPerDa", p, level().regriddingPoints);
  }
  HRESULT put_RegriddingPointsPerDa(LONG v) override {
    return write("RegriddingPointsPerDa", m_iid, [&] {
      checkRange("RegriddingPointsPerDa", long{v}, 1L, 1000L);
      level().regriddingPoints = v;
    }, v);
  }
  HRESULT get_AggregationMethod(raxoAggregationMethod_e* p) override {
    return read("AggregationMethod", p, level().aggregation);
  }
  HRESULT put_AggregationMethod(raxoAggregationMethod_e v) override {
    return write("AggregationMethod", m_iid, [&] {
      // The refused method differs by level: time domain for MS, sum for MS/MS.
      checkAggregation(v, m_refused);
      level().aggregation = v;
    }, v);
  }
  HRESULT get_MinPeakCount(LONG* p) override { return read("MinPeakCount", p, level().minPeakCount); }
  HRESULT put_MinPeakCount(LONG v) override {
    return write("MinPeakCount", m_iid, [&] {
      checkRange("MinPeakCount", long{v}, 1L, 10000L);
      level().minPeakCount = v;
    }, v);
  }
  HRESULT get_MaxPeakCharge(SHORT* p) override { return read("MaxPeakCharge", p, level().maxPeakCharge); }
  HRESULT put_MaxPeakCharge(SHORT v) override {
    return write("MaxPeakCharge", m_iid, [&] {
      checkRange("MaxPeakCharge", long{v}, 1L, 40L);
      level().maxPeakCharge = v;
    }, v);
  }

 protected:
  // Resolved through the state on each call, so the object keeps no copy of the level.
  FakeLevel& level() { return state().*m_level; }
  REFIID iid() const { return m_iid; }

 private:
  // The interface handed to `write`; for MS/MS it is IMSMSProcessingOptions, although Itf is
  // IMSMSProcessingOptions2.
  IID m_iid;
  FakeLevel FakeOptionsState::*m_level;
  raxoAggregationMethod_e m_refused;
};

}  // namespace propstest
