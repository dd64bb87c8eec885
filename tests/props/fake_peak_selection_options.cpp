#include "fake_peak_selection_options.h"

#include "pal/app_error.h"
#include "pal/message.h"

namespace propstest {

HRESULT FakePeakSelectionOptions::SetPeakWidthRange(double minimum, double expected, double maximum) {
  return write("SetPeakWidthRange", IID_IPeakSelectionOptions, [&] {
    checkOrder(minimum, maximum);
    checkRange(minimum, 0.000001, 1000.0);
    checkRange(maximum, 0.000001, 1000.0);
    if (expected < minimum || expected > maximum) {
      throw PAL::AppError(int32_t(0x80040811), PAL::Message(0xC8020011), __LINE__, "fake_options");
    }
    state().minPeakWidth = minimum;
    state().expectedPeakWidth = expected;
    state().maxPeakWidth = maximum;
  });
}

}  // namespace propstest
