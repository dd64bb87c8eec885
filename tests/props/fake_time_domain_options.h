/*
 * Stores the time domain values in the shared FakeOptionsState rather than in the object, so a
 * test can preset them or inspect them there. Getters go through read() and setters through
 * write() of the base class. Each setter checks inside the body it passes and assigns last, so a
 * refused value leaves the old one in place.
 */
#pragma once
// FakeTimeDomainOptions: ITimeDomainOptions of the fake options object, with the engine's
// limits; the precursor mass range is set only as a pair.

#include "fake_sub_options.h"

namespace propstest {

class FakeTimeDomainOptions final : public FakeSubOptions, public ITimeDomainOptions {
 public:
  explicit FakeTimeDomainOptions(std::shared_ptr<FakeOptionsState> state)
      : FakeSubOptions(std::move(state), {IID_ITimeDomainOptions}) {}
  COM_OBJECT_UNKNOWN()
  FAKE_OPTIONS_NO_DISPATCH()

  void* findInterface(REFIID iid) override {
    // IDispatch is answered through ITimeDomainOptions, which derives from it.
    if (iid == IID_ITimeDomainOptions || iid == IID_IDispatch) return static_cast<ITimeDomainOptions*>(this);
    return findErrorInterface(iid);
  }

  HRESULT get_MinPrecursorMass(double* p) override { return read("MinPrecursorMass", p, state().minPrecursorMass); }
  HRESULT get_MaxPrecursorMass(double* p) override { return read("MaxPrecursorMass", p, state().maxPrecursorMass); }
  HRESULT get_PrecursorGroupingTolerance(double* p) override {
    return read("PrecursorGroupingTolerance", p, state().groupingTolerance);
  }
  HRESULT put_PrecursorGroupingTolerance(double v) override {
    return write("PrecursorGroupingTolerance", IID_ITimeDomainOptions, [&] {
      // Zero is refused, while 0.000001 and 20 themselves are accepted.
      checkRange("PrecursorGroupingTolerance", v, 0.000001, 20.0);
      state().groupingTolerance = v;
    }, v);
  }
  HRESULT get_MaxIntermediateScans(LONG* p) override {
    return read("MaxIntermediateScans", p, state().maxIntermediateScans);
  }
  HRESULT put_MaxIntermediateScans(LONG v) override {
    return write("MaxIntermediateScans", IID_ITimeDomainOptions, [&] {
      // Zero is a valid count here, whereas MinScansInGroup starts at 1.
      checkRange("MaxIntermediateScans", long{v}, 0L, 100L);
      state().maxIntermediateScans = v;
    }, v);
  }
  HRESULT get_MinScansInGroup(LONG* p) override { return read("MinScansInGroup", p, state().minScansInGroup); }
  HRESULT put_MinScansInGroup(LONG v) override {
    return write("MinScansInGroup", IID_ITimeDomainOptions, [&] {
      checkRange("MinScansInGroup", long{v}, 1L, 100L);
      state().minScansInGroup = v;
    }, v);
  }
  HRESULT SetPrecursorMassRange(double minimum, double maximum) override {
    // The name starts with "Set", so the hook receives it without "put_", with both masses in one
    // text such as "200 3000".
    return write("SetPrecursorMassRange", IID_ITimeDomainOptions, [&] {
      // The order is tested first: 200000 with 5 gives 0x80040419, not the range error. Equal
      // masses pass.
      checkOrder(minimum, maximum);
      // Both masses are checked under the one name before either is stored, so a refused maximum
      // does not leave half a pair behind.
      checkRange("PrecursorMass", minimum, 1.0, 100000.0);
      checkRange("PrecursorMass", maximum, 1.0, 100000.0);
      state().minPrecursorMass = minimum;
      state().maxPrecursorMass = maximum;
    }, minimum, maximum);
  }
};

}  // namespace propstest
