/*
 * Sets the three peak widths as one step: all checks run before the first assignment, so a refused
 * call changes none of them.
 */
#include "fake_peak_selection_options.h"

namespace propstest {

HRESULT FakePeakSelectionOptions::SetPeakWidthRange(double minimum, double expected, double maximum) {
  return write("SetPeakWidthRange", IID_IPeakSelectionOptions, [&] {
    checkOrder(minimum, maximum);
    checkRange("PeakWidth", minimum, 0.000001, 1000.0);
    checkRange("PeakWidth", maximum, 0.000001, 1000.0);
    // Equality with either bound is accepted: 0.01, 0.1, 1 passes, while 0.01, 2, 1 is refused.
    if (expected < minimum || expected > maximum) refuse(static_cast<HRESULT>(0x80040811u), 0xC8020011);
    state().minPeakWidth = minimum;
    state().expectedPeakWidth = expected;
    state().maxPeakWidth = maximum;
  }, minimum, expected, maximum);
}

}  // namespace propstest
