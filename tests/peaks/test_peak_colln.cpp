// Peak collections: the peak vector and the retained fit data.
#include <gtest/gtest.h>

#include "eng/peak_colln.h"
#include "pal/app_error.h"

using raxoeng::PeakColln;
using raxoeng::PeakFitData;

// Checks that a peak collection starts empty from either constructor, and that asking for fit data
// that was never given throws instead of returning null.
TEST(PeakColln, NewCollectionHoldsNoPeaksAndFitDataOnlyWhenGiven)
{
  PeakColln plain;
  EXPECT_TRUE(plain.empty());
  EXPECT_FALSE(plain.hasFitData());
  try {
    plain.fitData();
    FAIL() << "no fit data expected";
  } catch (const PAL::AppError& e) {
    EXPECT_EQ(e.hresult(), int32_t(0x80040850));
  }

  PAL::SmartPtr<PeakFitData> data(new PeakFitData(0, {}));
  PeakColln withData(data);
  EXPECT_TRUE(withData.empty());
  // Raw pointers are compared: the collection must hand back the very object it was given.
  EXPECT_EQ(withData.fitData().get(), data.get());
  withData.peaks().push_back(raxoeng::Peak());
  EXPECT_EQ(withData.size(), 1u);
}
