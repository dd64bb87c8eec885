#pragma once
// FakeMSOptions: IMSProcessingOptions of the fake options object (MS level 1 scans): the
// level's six options; time-domain aggregation is refused (0x80040810).

#include "fake_level_options.h"

namespace propstest {

class FakeMSOptions final : public FakeLevelOptions<IMSProcessingOptions> {
 public:
  explicit FakeMSOptions(std::shared_ptr<FakeOptionsState> state)
      : FakeLevelOptions(std::move(state), {IID_IMSProcessingOptions}, IID_IMSProcessingOptions,
                         &FakeOptionsState::ms, raxoAggregationMethodTimeDomain) {}

  void* findInterface(REFIID iid) override {
    if (iid == IID_IMSProcessingOptions || iid == IID_IDispatch) return static_cast<IMSProcessingOptions*>(this);
    return findErrorInterface(iid);
  }
};

}  // namespace propstest
