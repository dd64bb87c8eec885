/*
 * Hands out numeric ids and takes them back for reuse, with one process-wide state behind a mutex.
 */
#include "eng/peak_detector_id_pool.h"

#include <vector>

#include "pal/assert_failure.h"
#include "pal/mutex.h"

namespace raxoeng {

namespace {

struct IdPoolState {
  PAL::Mutex lock;
  std::vector<uint32_t> freed;
  uint32_t highest = 0;
};

// Never destroyed: detectors may be released while the process exits.
IdPoolState& poolState()
{
  static IdPoolState* state = new IdPoolState();
  return *state;
}

}  // namespace

uint32_t PeakDetectorIdPool::take()
{
  IdPoolState& state = poolState();
  PAL::Mutex::ScopedLock guard(state.lock);
  if (!state.freed.empty()) {
    const uint32_t id = state.freed.back();
    // The id returned last is reused first: after taking 1 and 2 and giving back 1, the next take
    // yields 1.
    state.freed.pop_back();
    return id;
  }
  // Ids start at 1, and this check keeps the increment from wrapping to 0.
  if (state.highest == UINT32_MAX) throw PAL::AssertFailure(L"Peak detector id's exhausted", __LINE__, "peak_detector");
  return ++state.highest;
}

void PeakDetectorIdPool::give(uint32_t id)
{
  IdPoolState& state = poolState();
  PAL::Mutex::ScopedLock guard(state.lock);
  state.freed.push_back(id);
}

}  // namespace raxoeng
