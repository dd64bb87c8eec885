#pragma once
// raxoeng::SignalPeak: one fitted peak of a signal with the point range its model covers
// and, when fit data are retained, its fitted model values.

#include <cstdint>
#include <vector>

#include "eng/peak.h"
#include "pal/assert_failure.h"

namespace raxoeng {

struct SignalPeak {
  // first_idx and last_idx of a record that holds no peak.
  static constexpr uint32_t kNoIndex = 4294967295u;

  Peak peak;
  uint32_t first_idx = kNoIndex;
  uint32_t last_idx = kNoIndex;
  std::vector<double> fit;  // model values for first_idx..last_idx in intensity units

  SignalPeak() = default;
  // last < first: AssertFailure "Invalid peak range".
  SignalPeak(uint32_t first, uint32_t last) : first_idx(first), last_idx(last)
  {
    if (last < first) throw PAL::AssertFailure(L"Invalid peak range", __LINE__, "signal_peak");
  }

  bool holdsPeak() const { return first_idx != kNoIndex; }
};

}  // namespace raxoeng
