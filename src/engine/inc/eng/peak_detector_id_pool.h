#pragma once
// raxoeng::PeakDetectorIdPool: the ids of the peak detectors of the process. take returns
// the most recently given-back id, or the next new id (1, 2, ...); when 4294967295 ids are
// in use it is PAL::AssertFailure "Peak detector id's exhausted" (source "peak_detector").
// give returns an id. Both lock one process-wide mutex.

#include <cstdint>

namespace raxoeng {

class PeakDetectorIdPool {
public:
  static uint32_t take();
  static void give(uint32_t id);
};

}  // namespace raxoeng
